/*
 * Runs the whole lock-screen change against a simulated desktop: the picture is checked and
 * decoded, staged as a 1920x1080 JPEG and handed to Windows personalisation, with an approval step
 * through PowerShell and a second attempt when a policy enforces the image. LockScreenFixture
 * holds the scenario and the clock; build turns the scenario into a desktop, and run does so
 * itself if no desktop exists yet. So scenario changes must come before build and faults after it.
 * The tests then compare the reply with the files, program starts and calls the desktop recorded.
 */
#include "system/lock_screen_image.hpp"

#include <gtest/gtest.h>

#include "platform/base64.hpp"
#include "platform/sim/simulated_desktop.hpp"
#include "platform/testing/manual_clock.hpp"
#include "platform/unicode_units.hpp"
#include "system/lock_screen_helper.hpp"
#include "system/picture_fixture.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {
namespace {

using platform::sim::Fault;
using platform::sim::SimFile;
using platform::sim::SimProgram;
using platform::sim::SimulatedDesktop;

constexpr const char16_t* kStaging =
    u"C:\\Users\\Ada\\AppData\\Local\\Halvorn\\Zorvane\\data\\lock-screen-images";
constexpr const char16_t* kPowerShell = u"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
constexpr const char16_t* kRegExe = u"C:\\Windows\\System32\\reg.exe";
// 2025-12-18 01:00:00.1234567 UTC in 100-ns intervals since 1601.
constexpr std::uint64_t kFileTime = 134'104'932'001'234'567ull;
// kFileTime less 116444736000000000, the start of 1970, is 17660196001234567 intervals; times 100
// that is 1766019600123456700 nanoseconds, the number in the name.
constexpr const char16_t* kStagedName = u"zorvane-lock-screen-1766019600123456700.jpg";

std::u16string staged_path() { return std::u16string(kStaging) + u"\\" + kStagedName; }

// A desktop with one small picture, reg.exe, PowerShell answering with the
// given exit code, and optionally the enforcing policy.
struct LockScreenFixture {
  platform::sim::Scenario scenario;
  platform::testing::ManualClock clock;
  std::unique_ptr<SimulatedDesktop> desktop;

  explicit LockScreenFixture(bool policy = false, std::uint32_t powershell_exit = 0) {
    scenario.known_folders = {{platform::KnownFolder::local_app_data, u"C:\\Users\\Ada\\AppData\\Local"},
                              {platform::KnownFolder::windows, u"C:\\Windows"},
                              {platform::KnownFolder::system, u"C:\\Windows\\System32"}};
    // Differs from the known Windows folder above: a path built from this variable would lead
    // elsewhere and fail the exact path comparisons in the tests.
    scenario.environment = {{u"WINDIR", u"D:\\Elsewhere"}};
    add(u"C:\\Users\\Ada\\Pictures\\Dune.png", testing::encode_png(testing::pattern_picture(64, 36, 4, 8)));
    add(u"C:\\Users\\Ada\\Pictures\\Fake.jpg", testing::encode_png(testing::pattern_picture(8, 8, 3, 8)));
    add(kRegExe, "MZ");
    add(kPowerShell, "MZ");
    SimProgram powershell;
    powershell.path = kPowerShell;
    powershell.exit_code = powershell_exit;
    // The last program in the list, which ElevationStepsFailWithTheirMessages relies on when it
    // changes back().
    scenario.programs.push_back(powershell);
    if (policy)
      // A binary value: its presence counts, whatever its type.
      scenario.registry.push_back({platform::RegistryRoot::local_machine,
                                   u"SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization",
                                   {{u"LockScreenImage", std::vector<std::uint8_t>{1, 2}}}});
    clock.set_file_time(kFileTime);
  }
  void add(std::u16string path, std::string content) {
    SimFile file;
    file.path = std::move(path);
    file.content = std::move(content);
    scenario.files.push_back(std::move(file));
  }
  // Makes a new desktop each time and drops the earlier one together with the faults injected into
  // it, so a second call would undo a test's preparation.
  SimulatedDesktop& build() {
    desktop = std::make_unique<SimulatedDesktop>(scenario);
    return *desktop;
  }
  Result<std::string> run(const char* path = "C:\\Users\\Ada\\Pictures\\Dune.png") {
    // Keeps a desktop the test has already built, and with it the injected faults and planted
    // files.
    if (!desktop) build();
    LockScreenServices services{*desktop, *desktop, *desktop, *desktop, clock, std::chrono::milliseconds(50)};
    return apply_lock_screen_image(services, path);
  }
  std::vector<platform::sim::SimStart> starts_of(const std::u16string& executable) const {
    std::vector<platform::sim::SimStart> found;
    // Compares the full path, so a program of the same name started from another folder is not
    // counted.
    for (const auto& start : desktop->starts())
      if (start.executable == executable) found.push_back(start);
    return found;
  }
};

TEST(StagedName, NanosecondsSince1970InDecimal) {
  EXPECT_EQ(staged_image_name(kFileTime).value(), platform::utf8_from_units(kStagedName));
  // This reading is 1970-01-01 itself, the earliest one accepted, and gives 0; one interval less
  // is refused below.
  EXPECT_EQ(staged_image_name(116'444'736'000'000'000ull).value(), "zorvane-lock-screen-0.jpg");
  // The largest reading: 100 times it needs more than 64 bits.
  EXPECT_EQ(staged_image_name(UINT64_MAX).value(), "zorvane-lock-screen-1833029933770955161500.jpg");
  auto early = staged_image_name(116'444'735'999'999'999ull);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(),
            "Could not create a unique lock-screen image name: the system clock is set before 1970-01-01 "
            "00:00:00 UTC.");
}

TEST(LockScreen, WithoutThePolicyTheStagedJpegBecomesTheLockScreen) {
  LockScreenFixture f;
  auto reply = f.run("  C:\\Users\\Ada\\Pictures\\Dune.png ");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), "\\\\?\\C:\\Users\\Ada\\Pictures\\Dune.png");
  EXPECT_EQ(f.desktop->lock_screen_image(), staged_path());
  auto staged = f.desktop->read_file(staged_path(), 1 << 24);
  ASSERT_TRUE(staged);
  auto decoded = decode_picture(staged.value(), ImageFormat::jpeg);
  ASSERT_TRUE(decoded) << decoded.error();
  // The 64x36 source has been enlarged 30 times each way to the fixed staging size.
  EXPECT_EQ(decoded->width, 1920u);
  EXPECT_EQ(decoded->height, 1080u);
  EXPECT_EQ(decoded->channels, 3u);
  // The probe ran reg.exe from the system folder; PowerShell never started.
  const auto probes = f.starts_of(kRegExe);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(
      probes[0].command_line,
      u"C:\\Windows\\System32\\reg.exe query HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization "
      u"/v LockScreenImage");
  EXPECT_TRUE(f.starts_of(kPowerShell).empty());
  // The helper script belongs to the elevation step, which must not begin without the policy, so
  // the file must be absent.
  EXPECT_FALSE(f.desktop->read_file(std::u16string(kStaging) + u"\\apply-lock-screen.ps1", 10));
  EXPECT_EQ(f.desktop->live_objects(), 0u);
}

TEST(LockScreen, TheSameInstantTwiceRewritesTheSameFile) {
  LockScreenFixture f;
  f.build();
  ASSERT_TRUE(f.desktop->create_folders(kStaging));
  // The clock stands at the same reading, so the run picks this same name. The planted 5,000,000
  // bytes are more than the new JPEG needs; a write that did not cut the old file short would keep
  // its tail and fail the size check.
  ASSERT_TRUE(f.desktop->write_file(staged_path(), std::string(5'000'000, 'x')));
  ASSERT_TRUE(f.run());
  auto staged = f.desktop->read_file(staged_path(), 1 << 24);
  ASSERT_TRUE(staged);
  EXPECT_LT(staged->size(), 5'000'000u);
  EXPECT_EQ(staged->substr(0, 2), "\xFF\xD8");
}

TEST(LockScreen, EachStepsFailureAnswersItsMessage) {
  struct Case {
    const char* name;
    // May be empty, for rows that need no change to the fixture; a null path likewise means run's
    // default picture.
    std::function<void(LockScreenFixture&)> arrange;
    const char* path;
    std::string message;
  };
  const std::string denied = "Access is denied. (os error 5)";
  // In the row with the blocked folder, an ordinary file sits where a parent folder is needed,
  // hence error 183.
  const Case cases[] = {
      {"image check", nullptr, "C:\\Users\\Ada\\Pictures\\none.png",
       "Choose an existing PNG, JPG, JPEG, or BMP image."},
      {"no local folder",
       [](LockScreenFixture& f) { f.scenario.known_folders.erase(platform::KnownFolder::local_app_data); },
       nullptr, "Windows could not resolve the local Zorvane personalization folder."},
      {"folder not made",
       [](LockScreenFixture& f) {
         f.build().inject_fault(Fault{"create_folders", std::nullopt, platform::win_error(5), -1, 0});
       },
       nullptr, "Could not prepare the lock-screen image folder: " + denied},
      {"folder blocked by a file",
       [](LockScreenFixture& f) { f.add(u"C:\\Users\\Ada\\AppData\\Local\\Halvorn", "x"); }, nullptr,
       "Could not prepare the lock-screen image folder: Cannot create a file when that file already exists. "
       "(os error 183)"},
      {"clock before 1970", [](LockScreenFixture& f) { f.clock.set_file_time(5); }, nullptr,
       "Could not create a unique lock-screen image name: the system clock is set before 1970-01-01 00:00:00 "
       "UTC."},
      {"not inspected",
       [](LockScreenFixture& f) {
         f.build().inject_fault(Fault{"read_file", std::nullopt, platform::win_error(5), -1, 0});
       },
       nullptr, "Could not inspect that image: " + denied},
      {"not opened",
       [](LockScreenFixture& f) {
         // The trailing 1 lets the first read through. The picture is read once to inspect it and
         // again to open it, so this fault hits the second read, where the row before already
         // fails the first.
         f.build().inject_fault(Fault{"read_file", std::nullopt, platform::win_error(5), -1, 0, 1});
       },
       nullptr, "Could not open that lock-screen image: " + denied},
      {"png named jpg", nullptr, "C:\\Users\\Ada\\Pictures\\Fake.jpg",
       "Could not decode that lock-screen image: Not a JPEG file: starts with 0x89 0x50"},
      {"not staged",
       [](LockScreenFixture& f) {
         f.build().inject_fault(Fault{"write_file", std::nullopt, platform::win_error(5), 1, 0});
       },
       nullptr, "Could not stage the Zorvane lock-screen image: " + denied},
      {"jpeg not written",
       [](LockScreenFixture& f) {
         // The first write_file call succeeds and the second fails: staging the file and writing
         // the JPEG into it are separate steps with separate messages.
         f.build().inject_fault(Fault{"write_file", std::nullopt, platform::win_error(112), 1, 0, 1});
       },
       nullptr, "Could not create the 1920x1080 lock-screen image: Unknown error (os error 112)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LockScreenFixture f;
    if (c.arrange) c.arrange(f);
    auto reply = c.path != nullptr ? f.run(c.path) : f.run();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
    EXPECT_EQ(f.desktop->lock_screen_image(), u"C:\\Windows\\Web\\Screen\\img100.jpg");
  }
}

TEST(LockScreen, EachPersonalisationStageFailsWithItsOwnMessage) {
  struct Case {
    const char* call;
    std::string description;
    std::string message;
  };
  // With an empty description the text comes from the code: 0x80070005 carries Win32 error 5 in
  // its low 16 bits, "Access is denied." A description, as in the second row, takes its place.
  const Case cases[] = {
      {"ro_initialize", "", "Windows personalization could not initialize: Access is denied. (0x80070005)"},
      {"storage_file_from_path", "The path is odd.",
       "Windows could not open that lock-screen image: The path is odd. (0x80070005)"},
      {"await_storage_file", "",
       "Windows could not load that lock-screen image: Access is denied. (0x80070005)"},
      {"set_lock_screen_image_file", "",
       "Windows refused that lock-screen image: Access is denied. (0x80070005)"},
      {"await_lock_screen_action", "",
       "Windows could not apply that lock-screen image: Access is denied. (0x80070005)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    LockScreenFixture f;
    f.build().inject_fault(
        Fault{c.call, std::nullopt, platform::WinError{0x80070005u, c.description}, -1, 0});
    auto reply = f.run();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
    EXPECT_EQ(f.desktop->live_objects(), 0u);
    // The runtime is left after every stage but a failed join.
    EXPECT_EQ(f.desktop->call_count("ro_uninitialize"), std::string(c.call) == "ro_initialize" ? 0u : 1u);
    const auto threads = f.desktop->call_threads();
    // The last recorded call must come from another thread than the test's, since the
    // personalisation work runs on a worker.
    EXPECT_NE(threads.back(), std::this_thread::get_id());
  }
}

TEST(LockScreen, UnderThePolicyTheExitCodeAndTheSecondRunDecide) {
  struct Case {
    const char* name;
    std::uint32_t exit_code;
    std::optional<std::string> first_fault;   // the first worker run fails at this stage
    std::optional<std::string> second_fault;  // the second one does
    std::optional<std::string> message;       // none: the canonical path
    int worker_runs;
  };
  // Under the policy the first attempt does not decide: even when it is refused, PowerShell is
  // still started. Exit code 0 leads to a second attempt whose result is the reply; 1223 means
  // declined and 1 means failed, and both stop after one attempt.
  const Case cases[] = {
      {"approved", 0, std::nullopt, std::nullopt, std::nullopt, 2},
      {"approved after a refused first run", 0, "set_lock_screen_image_file", std::nullopt, std::nullopt, 2},
      {"declined", 1223, std::nullopt, std::nullopt, std::string(kApprovalCancelledText), 1},
      {"helper failed", 1, std::nullopt, std::nullopt, std::string(kPolicyUpdateFailedText), 1},
      {"approved, second run fails", 0, std::nullopt, "set_lock_screen_image_file",
       "Windows refused that lock-screen image: Access is denied. (0x80070005)", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LockScreenFixture f(true, c.exit_code);
    f.build();
    const platform::WinError denied{0x80070005u, {}};
    if (c.first_fault) f.desktop->inject_fault(Fault{*c.first_fault, std::nullopt, denied, 1, 0});
    // Both faults strike once. The trailing 1 here spares the first attempt's call, so the second
    // attempt is the one that fails; with first_fault the first attempt fails and the second goes
    // through.
    if (c.second_fault) f.desktop->inject_fault(Fault{*c.second_fault, std::nullopt, denied, 1, 0, 1});
    auto reply = f.run();
    if (c.message) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), *c.message);
    } else {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(reply.value(), "\\\\?\\C:\\Users\\Ada\\Pictures\\Dune.png");
    }
    // Each attempt initialises the runtime once, so this counts the attempts.
    EXPECT_EQ(f.desktop->call_count("ro_initialize"), static_cast<std::size_t>(c.worker_runs));
    // The desktop sees one start per run; the elevated second start exists only inside the
    // bootstrap text.
    EXPECT_EQ(f.starts_of(kPowerShell).size(), 1u);
  }
}

TEST(LockScreen, TheElevatedStartCarriesTheProgramsOwnTextsAndDigests) {
  LockScreenFixture f(true, 0);
  ASSERT_TRUE(f.run());
  const auto runs = f.starts_of(kPowerShell);
  ASSERT_EQ(runs.size(), 1u);  // from the system folder, whatever WINDIR holds
  const auto& start = runs[0];
  const std::u16string helper = std::u16string(kStaging) + u"\\apply-lock-screen.ps1";
  // The paths travel as environment variables; the bootstrap names the last one,
  // ZORVANE_POWERSHELL, as the program to elevate.
  EXPECT_EQ(start.extra_environment,
            (std::vector<std::pair<std::u16string, std::u16string>>{{u"ZORVANE_LOCK_HELPER", helper},
                                                                    {u"ZORVANE_LOCK_SOURCE", staged_path()},
                                                                    {u"ZORVANE_POWERSHELL", kPowerShell}}));
  EXPECT_TRUE(start.command_line.starts_with(std::u16string(kPowerShell) +
                                             u" -NoLogo -NoProfile -NonInteractive -EncodedCommand "));
  ASSERT_TRUE(start.decoded_command);

  // The helper written is exactly the program's text; the digests in the
  // elevated command are those of the bytes written.
  auto written_helper = f.desktop->read_file(helper, 1 << 20);
  ASSERT_TRUE(written_helper);
  EXPECT_EQ(written_helper.value(), lock_screen_helper_script());
  auto staged = f.desktop->read_file(staged_path(), 1 << 24);
  ASSERT_TRUE(staged);
  // Built again from the files read back, so the digests are those of the bytes on the desktop.
  // One differing character anywhere changes the encoded command and fails the comparison.
  ElevatedCommandInputs inputs;
  inputs.staged_helper = helper;
  inputs.staged_image = staged_path();
  inputs.admin_folder = u"C:\\Windows\\Web\\Screen\\ZORVANE\\Staging";
  inputs.system_folder = u"C:\\Windows\\System32";
  inputs.powershell = kPowerShell;
  inputs.helper_sha256 = sha256_hex(written_helper.value());
  inputs.image_sha256 = sha256_hex(staged.value());
  const std::u16string elevated = elevated_command(inputs);
  EXPECT_EQ(*start.decoded_command, lock_screen_bootstrap(elevated));

  // Inside the bootstrap: the elevated command, decodable in turn.
  const std::string bootstrap = platform::utf8_from_units(*start.decoded_command);
  const std::string marker = "-EncodedCommand ";
  // Base64 has no single quote, so everything up to the next one is the whole encoded argument.
  const std::size_t from = bootstrap.find(marker) + marker.size();
  const std::string inner = bootstrap.substr(from, bootstrap.find('\'', from) - from);
  auto bytes = platform::base64_decode(inner);
  ASSERT_TRUE(bytes);
  std::u16string decoded;
  // Pairs are joined low byte first, so 64 00 becomes U+0064. The unsigned casts stop bytes from
  // 0x80 up from being sign-extended into the other half.
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
    decoded.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                            (static_cast<unsigned char>((*bytes)[i + 1]) << 8)));
  EXPECT_EQ(decoded, elevated);
}

TEST(LockScreen, AProbeThatCannotAnswerCountsAsNoPolicy) {
  struct Case {
    const char* name;
    std::function<void(SimProgram&)> reg;
  };
  const Case cases[] = {
      {"hangs past the limit", [](SimProgram& p) { p.hangs = true; }},
      {"cannot start", [](SimProgram& p) { p.start_error = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The policy is present in the registry, yet the run goes the plain way: what counts is the
    // answer of reg.exe, and a hang or failed start is no answer.
    LockScreenFixture f(true, 0);
    SimProgram reg;
    reg.path = kRegExe;
    c.reg(reg);
    f.scenario.programs.push_back(reg);
    auto reply = f.run();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(f.starts_of(kPowerShell).empty());
  }
}

TEST(LockScreen, ElevationStepsFailWithTheirMessages) {
  {
    LockScreenFixture f(true, 0);
    // The path limits the fault to the helper script; staging the image also calls write_file and
    // has to succeed first.
    f.build().inject_fault(Fault{
        "write_file",
        "C:\\Users\\Ada\\AppData\\Local\\Halvorn\\Zorvane\\data\\lock-screen-images\\apply-lock-screen.ps1",
        platform::win_error(5), -1, 0});
    auto reply = f.run();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(),
              "Could not prepare the Zorvane lock-screen helper: Access is denied. (os error 5)");
  }
  {
    LockScreenFixture f(true, 0);
    // back() is the PowerShell entry from the constructor.
    f.scenario.programs.back().start_error = 2;
    auto reply = f.run();
    ASSERT_FALSE(reply);
    EXPECT_EQ(
        reply.error(),
        "Could not request administrator approval: The system cannot find the file specified. (os error 2)");
  }
}

}  // namespace
}  // namespace zorvane::system
