/*
 * Starts the whole program under a fixture's own root folder and checks what a start leaves
 * behind: files, registered states, exit code and the text on stderr. Many tests take the
 * fixture's options, replace one hook such as the context maker, the thread starter or the backend
 * maker, and pass them on to a start. start_program gives back an outcome with an optional program
 * and an exit code, while run_program returns the exit code alone. The second-start tests keep one
 * program running and start another against the same guard folder.
 */
#include "lib/start/startup.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "lib/core/managed_states.hpp"
#include "lib/file_text.hpp"
#include "lib/program_fixture.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/start/start_steps.hpp"
#include "platform/testing/faulty_filesystem.hpp"
#include "settings/settings_store.hpp"
#include "shell/state.hpp"

#if defined(_WIN32)
// After the project's headers: its ShellExecute macro would rename their interface.
#include <windows.h>
// After windows.h, whose types it builds on.
#include <sddl.h>
#endif

namespace zorvane::lib {
namespace {

using zorvane::lib::testing::read_all;

using testing::ProgramFixture;

// A folder anyone may enter: open POSIX modes, or a DACL that grants everyone.
void make_folder_others_can_enter(const std::filesystem::path& folder) {
#if defined(_WIN32)
  PSECURITY_DESCRIPTOR open = nullptr;
  // A fatal assertion needs a function that returns void, and it ends this helper without ending
  // the test that called it.
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     &open, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, open, FALSE};
  // The result is kept and asserted after LocalFree, so the descriptor is released even when the
  // folder could not be made.
  const BOOL made = ::CreateDirectoryW(folder.c_str(), &attributes);
  ::LocalFree(open);
  ASSERT_TRUE(made);
#else
  std::filesystem::create_directories(folder);
  // The umask narrows the modes of a newly created folder, so the open modes are set in a second
  // step.
  std::filesystem::permissions(folder, std::filesystem::perms::all);
#endif
}

// The reserved size of the calling thread's stack.
std::size_t this_thread_stack_bytes() {
#if defined(_WIN32)
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  // The limits span the reserved address range and not the part committed so far, so the
  // difference can be compared with a requested stack size.
  return static_cast<std::size_t>(high - low);
#else
  std::size_t stack = 0;
  pthread_attr_t attributes;
  // The attributes are read back from the running thread, so the figure is the stack it really got
  // and not the one asked for. They hold resources of their own and must be destroyed after use.
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &stack);
  pthread_attr_destroy(&attributes);
  return stack;
#endif
}

TEST(Startup, SettingsFileLandsInTheRoamingFolderWhenBothKnownFoldersExist) {
  ProgramFixture fixture;
  fixture.start();
  // The file on disk shows that the start wrote the settings; the store's path, checked next,
  // shows that later saves go to the same place.
  EXPECT_TRUE(std::filesystem::is_regular_file(fixture.settings_file()));
  EXPECT_EQ(fixture.app().state<settings::SettingsStore>().path(), fixture.settings_file());
}

TEST(Startup, SettingsFallBackToTheTemporaryFolderWithoutALocalFolder) {
  ProgramFixture fixture;
  fixture.environment().erase("XDG_DATA_HOME");
  // HOME has to go too: with XDG_DATA_HOME alone erased, the local folder would be derived as
  // .local/share below HOME and there would be no fallback.
  fixture.environment().erase("HOME");
  StartOutcome outcome = start_program(fixture.options());
  ASSERT_TRUE(outcome.program.has_value());
  const auto expected = fixture.root() / "tmp" / "Zorvane" / "settings.json";
  EXPECT_EQ(outcome.program->app.state<settings::SettingsStore>().path(), expected);
  EXPECT_TRUE(std::filesystem::is_regular_file(expected));
  // Settings must not be split off into the roaming folder when the local one is missing, so
  // nothing may appear there.
  EXPECT_FALSE(std::filesystem::exists(fixture.root() / "config" / "Halvorn"));
}

// The names are compared as one ordered list, so a state that is added, dropped or moved fails
// here and the list has to change with it. The values are those seen once the start has returned,
// which is after the setup step; that is why a hotkey is already registered while the timing and
// preview states are still empty.
TEST(Startup, RegistersTheFourteenStatesInOrderWithTheirInitialValues) {
  ProgramFixture fixture;
  fixture.start();
  const std::vector<std::string> expected = {
      "zorvane::settings::SettingsStore",
      "zorvane::lib::HotkeyState",
      "zorvane::lib::SecondaryHotkeys",
      "zorvane::lib::SecondaryHotkeyTiming",
      "zorvane::lib::PendingUpdate",
      "zorvane::lib::HotkeyTiming",
      "zorvane::lib::ControllerCaptureState",
      "zorvane::lib::ControllerRuntime",
      "zorvane::lib::VisibilityTraceState",
      "zorvane::lib::LaunchMode",
      "zorvane::lib::WindowModeState",
      "zorvane::lib::PreviewManager",
      "zorvane::lib::WindowRuntime",
      "zorvane::lib::PerformanceState",
      // Then the desktop and what the Tessal reaches of it.
      "zorvane::lib::DesktopState",
      "zorvane::lib::AfterActivation",
      "zorvane::lib::TessalDesktop",
  };
  EXPECT_EQ(fixture.app().state_registration_order(), expected);

  auto& app = fixture.app();
  // The setup step has registered the saved hotkey on the desktop.
  const auto hotkey = *app.state<HotkeyState>().registered.read();
  ASSERT_TRUE(hotkey.has_value());
  EXPECT_EQ(hotkey->shortcut, kDefaultPrimaryShortcut);
  EXPECT_TRUE(app.state<SecondaryHotkeys>().bindings.read()->empty());
  EXPECT_TRUE(app.state<SecondaryHotkeyTiming>().last_accepted.read()->empty());
  EXPECT_EQ(*app.state<PendingUpdate>().update.read(), std::nullopt);
  EXPECT_EQ(*app.state<HotkeyTiming>().last_press.read(), std::nullopt);
  EXPECT_FALSE(app.state<ControllerCaptureState>().active.load());
  auto& controller = app.state<ControllerRuntime>();
  EXPECT_EQ(*controller.status.read(), default_controller_status());
  EXPECT_EQ(controller.status.read()->controller_name, "No controller detected");
  EXPECT_EQ(controller.status.read()->backend, "None");
  EXPECT_TRUE(controller.status.read()->neutral);
  EXPECT_FALSE(controller.status.read()->latched);
  EXPECT_EQ(*controller.web_controller_name.read(), std::nullopt);
  EXPECT_EQ(*controller.last_controller_toggle.read(), std::nullopt);
  EXPECT_FALSE(controller.test_armed.load());
  auto& trace = app.state<VisibilityTraceState>();
  EXPECT_TRUE(trace.entries.read()->entries().empty());
  // Checked as a minimum because a container may set aside more room than it was asked for. The
  // ring test below checks that the room then stays the same.
  EXPECT_GE(trace.entries.read()->capacity(), kVisibilityTraceCapacity);
  EXPECT_FALSE(trace.dwm_preview_active.load());
  EXPECT_FALSE(app.state<LaunchMode>().start_hidden);
  EXPECT_EQ(*app.state<WindowModeState>().mode.read(), TessalMode::compact);
  EXPECT_TRUE(app.state<PreviewManager>().thumbnails.read()->empty());
  EXPECT_EQ(*app.state<WindowRuntime>().last_foreground.read(), std::nullopt);
  EXPECT_EQ(*app.state<WindowRuntime>().previous_foreground.read(), std::nullopt);
  auto& performance = app.state<PerformanceState>();
  EXPECT_EQ(*performance.open_requested_at.read(), std::nullopt);
  EXPECT_EQ(*performance.last_open_ms.read(), std::nullopt);
  EXPECT_EQ(*performance.last_enumeration_ms.read(), std::nullopt);
}

TEST(Startup, HiddenSwitchAnywhereSetsTheLaunchMode) {
  // The switch comes after another one and in upper case, so a real start is shown to follow both
  // rules of the scan.
  ProgramFixture fixture({"zorvane", "--verbose", "--HIDDEN"});
  fixture.start();
  EXPECT_TRUE(fixture.app().state<LaunchMode>().start_hidden);
}

TEST(Startup, TheTraceRingKeepsTheNewest256WithoutGrowing) {
  VisibilityTraceRing ring;
  // Taken before the first push, so growth at any point in the loop shows up as a different number
  // at the end.
  const auto capacity = ring.capacity();
  // 300 pushes into room for 256 must drop the 300 - 256 = 44 oldest, numbered 0 to 43. That
  // leaves 44 at the front and 299 at the back.
  for (int i = 0; i < 300; ++i) {
    VisibilityTraceEntry entry;
    entry.timestamp_ms = static_cast<std::uint64_t>(i);
    ring.push(entry);
  }
  ASSERT_EQ(ring.entries().size(), kVisibilityTraceCapacity);
  EXPECT_EQ(ring.entries().front().timestamp_ms, 44u);
  EXPECT_EQ(ring.entries().back().timestamp_ms, 299u);
  EXPECT_EQ(ring.capacity(), capacity);
}

TEST(Startup, TheContextIsMadeOnAThreadWithAnEightMebibyteStack) {
  ProgramFixture fixture;
  auto options = fixture.options();
  std::size_t stack = 0;
  bool other_thread = false;
  // Has to be read out here, since the same call inside the hook names the thread that makes the
  // context.
  const auto main_thread = std::this_thread::get_id();
  // The hook runs on the thread being examined and measures it from within. It writes to locals by
  // reference, and these are read after the start has returned. It still hands back a real
  // context, so the start can go on to its end.
  options.create_context = [&] {
    stack = this_thread_stack_bytes();
    other_thread = main_thread != std::this_thread::get_id();
    return manifest::generate_context(manifest::EmbeddedAssets{});
  };
  fixture.start(std::move(options));
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(stack, kContextThreadStackBytes);
}

TEST(StartupFatal, AContextThreadThatCannotBeCreatedEndsWith101) {
  ProgramFixture fixture;
  auto options = fixture.options();
  // Fails without calling the function it was given, so no context is made and the start has to
  // stop at this point.
  options.run_thread = [](std::size_t, const std::string&, std::function<void()>) -> Status {
    return make_error("Resource temporarily unavailable (os error 11)");
  };
  ::testing::internal::CaptureStderr();
  StartOutcome outcome = start_program(std::move(options));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(outcome.program.has_value());
  EXPECT_EQ(outcome.exit_code, 101);
  // The whole output is compared, final newline included, so nothing else may be printed beside
  // the fixed words and the error's own text.
  EXPECT_EQ(printed,
            "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n");
}

TEST(StartupFatal, ABuildThatFailsEndsWith101) {
#if defined(_WIN32)
  // GTEST_SKIP returns from the test, so nothing below it runs on Windows.
  GTEST_SKIP() << "The Windows guard is named after the user, not kept in a folder.";
#endif
  ProgramFixture fixture;
  auto options = fixture.options();
  // The guard's folder is not private, so the first service refuses to start.
  std::filesystem::create_directories(fixture.root() / "shared");
  std::filesystem::permissions(fixture.root() / "shared", std::filesystem::perms::all);
  options.instance_folder = fixture.root() / "shared";
  ::testing::internal::CaptureStderr();
  StartOutcome outcome = start_program(std::move(options));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.exit_code, 101);
  // rfind with position 0 can match at the very beginning alone, which makes this a prefix check.
  EXPECT_EQ(printed.rfind("Zorvane failed to start: ", 0), 0u) << printed;
  EXPECT_NE(printed.find("is not a private folder of this user"), std::string::npos) << printed;
}

TEST(StartupFatal, AShellWithoutItsDisplayEndsWith101) {
  ProgramFixture fixture;
  auto options = fixture.options();
  options.make_backend = []() -> Result<std::unique_ptr<shell::Backend>> {
    return make_error("cannot open the display (is DISPLAY set?)");
  };
  ::testing::internal::CaptureStderr();
  // Here the failure comes back as a plain exit code, because run_program gives no outcome to look
  // into.
  EXPECT_EQ(run_program(std::move(options)), 101);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Zorvane failed to start: cannot open the display (is DISPLAY set?)\n");
}

TEST(StartupFatal, WhatEscapesTheRunningProgramIsReportedAndEndsWith101) {
  // The first thrower uses a std::exception, whose text goes into the message. The second throws
  // an int, which carries no text, so the fixed sentence is expected.
  const std::vector<std::pair<std::function<void()>, std::string>> throwers{
      {[] { throw std::runtime_error("the loop broke"); }, "Zorvane failed: the loop broke\n"},
      {[] { throw 42; }, "Zorvane failed with an unknown error.\n"}};
  for (const auto& [thrower, printed] : throwers) {
    ProgramFixture fixture;
    auto options = fixture.options();
    // The setup step runs inside the loop and starts the controller's thread.
    options.start_thread = [&thrower](std::function<void()>) -> Status {
      thrower();
      return {};
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_program(std::move(options)), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), printed);
  }
}

TEST(StartupFatalDeathTest, AFailedContextEndsTheProcessWith101) {
  // The threadsafe style runs the test binary again for the dying statement instead of merely
  // forking, which matters because a start creates threads. The child repeats this test from its
  // first line, fixture included.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ProgramFixture fixture;
  // An error result and an exception from the context maker must end the process in the same way,
  // with just the tail of the message differing. The outcome is discarded because the process is
  // expected to exit inside the call.
  auto failing = [&fixture](bool throws) {
    auto options = fixture.options();
    options.create_context = [throws]() -> Result<shell::AppContext> {
      if (throws) throw std::runtime_error("broken manifest data");
      return make_error("the version text does not parse");
    };
    (void)start_program(std::move(options));
  };
  // The text is matched as a regular expression against what the child wrote to stderr, so other
  // output around it does no harm.
  EXPECT_EXIT(failing(false), ::testing::ExitedWithCode(101),
              "creating the generated application context failed: the version text does not parse");
  EXPECT_EXIT(failing(true), ::testing::ExitedWithCode(101),
              "creating the generated application context failed: broken manifest data");
}

TEST(StartupSecondStart, HandsOverEndsWithZeroAndTheFirstRunsItsCallbackOnTheMainThread) {
  ProgramFixture fixture;
  auto options = fixture.options();
  std::atomic<int> calls{0};
  std::atomic<bool> on_main{false};
  std::vector<std::string> arguments;
  options.on_second_instance = [&](shell::App& app, platform::StartRequest request) {
    on_main = app.is_main_thread();
    arguments = request.arguments;
    // Counted last, so whoever sees 1 finds the thread flag and the arguments already filled in.
    ++calls;
  };
  fixture.start(std::move(options));

  ProgramFixture second({"zorvane", "--hidden"});
  auto second_options = second.options();
  // The second fixture contributes its arguments; the environment and the guard folder come from
  // the first. Both starts must use the same guard folder, or the second would become a program of
  // its own and not hand over.
  second_options.environment = fixture.options().environment;
  second_options.instance_folder = fixture.root() / "instance";
  StartOutcome outcome = start_program(std::move(second_options));
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.program.has_value());
  // Drives the first program's loop from here until its callback has run. The second start has
  // already ended by then.
  ASSERT_TRUE(fixture.backend().run_until([&] { return calls.load() == 1; }));
  EXPECT_TRUE(on_main.load());
  EXPECT_EQ(arguments, (std::vector<std::string>{"zorvane", "--hidden"}));
}

TEST(StartupSecondStart, HandsOverWithoutTouchingTheSettingsOrTheDisplay) {
  ProgramFixture fixture;
  std::atomic<int> calls{0};
  auto options = fixture.options();
  options.on_second_instance = [&](shell::App&, platform::StartRequest) { ++calls; };
  fixture.start(std::move(options));
  // Damaged on purpose: a start that read the settings would back it up and rewrite it.
  std::ofstream(fixture.settings_file(), std::ios::trunc) << "{ not json";
  // Taken after the damage, so any later write shows up as a new time, even one that puts back the
  // same bytes.
  const auto written = std::filesystem::last_write_time(fixture.settings_file());
  const auto folder = fixture.settings_file().parent_path();
  // Counts the folder's entries, because a backup beside the settings would leave the file itself
  // unchanged and still add one.
  const auto before = std::distance(std::filesystem::directory_iterator(folder), {});

  // The same fixture's options lead to the same guard, so this start finds the first program
  // running.
  auto second = fixture.options();
  bool display_asked = false;
  // Had the second start asked for a display before handing over, this error would end it with 101
  // and not with 0, and the flag would tell why.
  second.make_backend = [&]() -> Result<std::unique_ptr<shell::Backend>> {
    display_asked = true;
    return make_error("cannot open the display (is DISPLAY set?)");
  };
  EXPECT_EQ(run_program(std::move(second)), 0);
  EXPECT_FALSE(display_asked);
  ASSERT_TRUE(fixture.backend().run_until([&] { return calls.load() == 1; }));
  EXPECT_EQ(read_all(fixture.settings_file()), "{ not json");
  EXPECT_EQ(std::filesystem::last_write_time(fixture.settings_file()), written);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);
}

TEST(StartupSetup, TheSetupStepOpensTheLogInTheLocalFolder) {
  ProgramFixture fixture;
  fixture.start();
  EXPECT_TRUE(std::filesystem::is_regular_file(fixture.log_file()));
  // The call names no app, so finding the text in the fixture's file shows that the setup step
  // connected the process's log to it. The file is read back at once, which needs the line to be
  // written out by the time the call returns.
  log_warning("a warning from the running program");
  EXPECT_NE(read_all(fixture.log_file()).find("a warning from the running program"), std::string::npos);
}

TEST(StartupSetup, WithoutALocalFolderTheLogJoinsTheSettingsInTheFallbackFolderOwnerOnly) {
  ProgramFixture fixture;
  fixture.environment().erase("XDG_DATA_HOME");
  fixture.environment().erase("HOME");
  fixture.start();
  const auto log = fixture.root() / "tmp" / "Zorvane" / "logs" / "Zorvane.log";
  ASSERT_TRUE(std::filesystem::is_regular_file(log));
  // POSIX modes; the Windows folder's owner-only DACL is tested with the Windows services.
#if !defined(_WIN32)
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Two levels up from logs/Zorvane.log is the Zorvane folder, the topmost one the program owns
  // inside the temporary folder; its modes shield everything below it. Masking with perms::all
  // drops special bits such as setgid, which a folder can inherit from its parent.
  EXPECT_EQ(
      std::filesystem::status(log.parent_path().parent_path()).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
#endif
}

TEST(StartupSetup, AFallbackFolderOthersCanEnterIsNeverReadOrWritten) {
  ProgramFixture fixture;
  fixture.environment().erase("XDG_DATA_HOME");
  fixture.environment().erase("HOME");
  const auto folder = fixture.root() / "tmp" / "Zorvane";
  // Made before the start, so the program meets a folder that already exists with open rights and
  // cannot simply create its own.
  make_folder_others_can_enter(folder);
  // Kept as a string so that the end of the test can show the file is still the same byte for
  // byte.
  const std::string planted = R"({"version": 4, "theme": "Neon"})";
  std::ofstream(folder / "settings.json") << planted;
  ::testing::internal::CaptureStderr();
  StartOutcome outcome = start_program(fixture.options());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome.program.has_value());
  auto& store = outcome.program->app.state<settings::SettingsStore>();
  EXPECT_EQ(store.read_settings().value(), settings::default_settings());
  EXPECT_EQ(store.take_recovery_notice(), std::nullopt);
  // The store goes on answering with the defaults, but a save has to report failure, or the caller
  // would believe the settings were kept.
  EXPECT_FALSE(store.store_settings(settings::default_settings()).ok());
  EXPECT_EQ(read_all(folder / "settings.json"), planted);
  // The planted file is the one entry allowed: a log folder, a backup or a leftover temporary file
  // would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  EXPECT_NE(printed.find("is not a private folder of this user"), std::string::npos) << printed;
}

// A full disk on the first start: the start goes on without a settings file,
// and the log, opened only later, still tells the user why once.
TEST(StartupSetup, AFirstStartWhoseSettingsCannotBeWrittenSaysSoInOneLogWarning) {
  ProgramFixture fixture;
  RunOptions options = fixture.options();
  // Keeps the real file system alive: options.files.files is replaced below, and the wrapper is
  // handed the object and not this pointer.
  const auto real = options.files.files;
  auto faulty = std::make_shared<platform::testing::FaultyFileSystem>(*real);
  // Writing fails with ENOSPC, the error for a full disk. The fault must spare the log, since the
  // warning is looked for there.
  faulty->inject({platform::testing::FileOperation::write, ENOSPC, "config", 0, 0});
  options.files.files = faulty;
  fixture.start(std::move(options));
  EXPECT_FALSE(std::filesystem::exists(fixture.settings_file()));
  const std::string log = read_all(fixture.log_file());
  const std::string warning = "[warning] Settings could not be saved atomically: ";
  const auto first = log.find(warning);
  ASSERT_NE(first, std::string::npos) << log;
  // Searching from one past the first hit finds a repeat of the same warning. The next check
  // widens this to a later warning of any kind.
  EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("[warning]", first + 1), std::string::npos) << log;
  // Locals declared after the fixture are destroyed before it. Stopping here ends the program
  // while `real` still holds the file system that the faulty one wraps.
  fixture.stop();
}

// A run that cannot tell whether the shared temporary folder's fallback is its
// own trusts nothing in it: not the file there, not the folder for a log.
TEST(StartupSteps, AFallbackFolderThatCannotBeCheckedIsNeverReadOrWritten) {
  testing::TempDir temp;
  const auto folder = temp.path() / "Zorvane";
  std::filesystem::create_directories(folder);
  const std::string planted = R"({"version": 4, "theme": "reactor"})";
  std::ofstream(folder / "settings.json") << planted;
  FileServices files = testing::real_file_services();
  // With no function to call, the folder's privacy is unknown. In the startup test above the check
  // runs and refuses; here it cannot run at all, and the answer must be just as strict.
  files.ensure_private_folder = nullptr;
  ::testing::internal::CaptureStderr();
  // Neither known folder is given, so settings and log both depend on the Zorvane folder below the
  // temporary one.
  OpenedSettings opened = open_settings_store(files, KnownFolders{std::nullopt, std::nullopt, temp.path()});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened.store->read_settings().value(), settings::default_settings());
  auto saved = opened.store->store_settings(settings::default_settings());
  // Asserted because error() on the next line needs a failed result.
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "The settings folder cannot be checked. Settings are not saved.");
  // There is no second fallback for the log: without a folder that can be checked, the explanation
  // goes to stderr instead.
  EXPECT_EQ(opened.log_folder, std::nullopt);
  EXPECT_EQ(read_all(folder / "settings.json"), planted);
  EXPECT_NE(printed.find("Settings are not read or saved in this run."), std::string::npos) << printed;
}

}  // namespace
}  // namespace zorvane::lib
