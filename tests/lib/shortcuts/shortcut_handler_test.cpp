// What presses and releases of the program's shortcuts do, on the manual
// monotonic clock: toggle, show, double tap, hold-to-switch releases, and
// the dedicated shortcuts' switch, launch and repeat guard.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lib/shortcut_fixture.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/tessal/tessal_window.hpp"

namespace zorvane::lib::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Starts from the defaults and changes two settings, so a difference between two cases can be
// traced to those two.
settings::AppSettings with(bool double_tap, bool hold) {
  settings::AppSettings s = settings::default_settings();
  s.double_tap_previous = double_tap;
  s.hold_to_switch = hold;
  return s;
}

// What one press did: "toggle", "show", "double" (went back to a window) or "nothing".
std::string press_outcome(ShortcutFixture& f, const std::string& text) {
  // Drops what earlier presses left, which would otherwise be read as the outcome of this one.
  f.clear();
  f.press(text);
  for (const auto& entry : f.trace()) {
    // The held marker contains the plain one as its beginning, so it has to be looked for first;
    // in the other order a show would be reported as a toggle.
    if (entry.find("configured-hotkey-held") != std::string::npos) return "show";
    if (entry.find("configured-hotkey") != std::string::npos) return "toggle";
  }
  // Reached when no trace entry names the hotkey. A double tap shows itself by that silence
  // together with a desktop call that begins with "activate"; rfind from position 0 tests just the
  // beginning.
  for (const auto& call : f.desktop->calls) {
    if (call.rfind("activate", 0) == 0) return "double";
  }
  // "other" is expected by no case, so trace entries of an unforeseen kind fail the comparison
  // instead of passing as "nothing".
  return f.trace().empty() ? "nothing" : "other";
}

// steps and outcomes run in parallel: the clock moves by steps[i], the shortcut is pressed, and
// outcomes[i] is what that press must have done.
struct PressCase {
  const char* name;
  bool double_tap;
  bool hold;
  std::vector<nanoseconds> steps;  // the clock's move before each press
  std::vector<std::string> outcomes;
  // Last and with a default, so the case without a window is the one that has to spell it out.
  bool foreground = true;  // a window to remember when the Tessal opens
};

TEST(ShortcutHandler, PrimaryPressesFollowTheTwoSettings) {
  // The longest gap that still makes a double tap, 320 ms, held in nanoseconds so that the limit
  // and the first value past it can both be tested.
  const nanoseconds window{320'000'000};
  // A double tap uses up its pair: with presses at 0, 200 and 400 ms the third toggles, although
  // it comes 200 ms after the second. A press that is too late does begin a pair: at 0, 321 and
  // 421 ms the second toggles and the third, 100 ms after it, is the double tap.
  const std::vector<PressCase> cases{
      {"plain toggle", false, false, {nanoseconds{0}, milliseconds(100)}, {"toggle", "toggle"}},
      {"hold to switch shows", false, true, {nanoseconds{0}, milliseconds(100)}, {"show", "show"}},
      {"toggle, double tap, toggle",
       true,
       false,
       {nanoseconds{0}, milliseconds(200), milliseconds(200)},
       {"toggle", "double", "toggle"}},
      {"double tap wins over hold", true, true, {nanoseconds{0}, milliseconds(200)}, {"show", "double"}},
      {"exactly the window", true, false, {nanoseconds{0}, window}, {"toggle", "double"}},
      {"one nanosecond more", true, false, {nanoseconds{0}, window + nanoseconds{1}}, {"toggle", "toggle"}},
      {"a slow press starts the next pair",
       true,
       false,
       {nanoseconds{0}, milliseconds(321), milliseconds(100)},
       {"toggle", "toggle", "double"}},
      {"a clock stepping back counts as zero",
       true,
       false,
       {nanoseconds{0}, -std::chrono::seconds(5)},
       {"toggle", "double"}},
      {"no window to go back to",
       true,
       false,
       {nanoseconds{0}, milliseconds(100)},
       {"toggle", "nothing"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new program for each case, since the time of the last press is state that would carry over
    // into the next one.
    ShortcutFixture f;
    f.start_with(with(c.double_tap, c.hold));
    // Done after the start and before the first press, so the opening finds no foreground window
    // and the second press has nothing to activate.
    if (!c.foreground) f.desktop->foreground.reset();
    // Starts the clock an hour in, so the case that steps back 5 s still ends at a positive time,
    // 3595 s.
    f.clock->set_steady(std::chrono::steady_clock::time_point(std::chrono::hours(1)));
    std::vector<std::string> outcomes;
    for (const auto step : c.steps) {
      f.clock->advance_steady(step);
      outcomes.push_back(press_outcome(f, "Ctrl+Alt+Space"));
    }
    // Compares the whole sequence at once, so a failure shows at which press it went astray.
    EXPECT_EQ(outcomes, c.outcomes);
  }
}

// The second press goes to the previous window if one is remembered and otherwise to the last one.
// The handles are set in hex but appear in decimal in the calls: 0x22 is 34 and 0x11 is 17. The
// dock setting decides which event accompanies the way back.
TEST(ShortcutHandler, ADoubleTapCollapsesOrHidesThenGoesToTheWindowBeforeTheLast) {
  struct Case {
    bool dock_persistent;
    std::optional<WindowHandle> previous;
    std::string event;
    std::string activated;
  };
  for (const auto& c : std::vector<Case>{{true, WindowHandle{0x22}, "dock-compact", "activate 34"},
                                         {false, WindowHandle{0x22}, "tessal-hidden", "activate 34"},
                                         {true, std::nullopt, "dock-compact", "activate 17"}}) {
    SCOPED_TRACE(c.activated + " " + c.event);
    ShortcutFixture f;
    auto s = with(true, false);
    s.dock_persistent = c.dock_persistent;
    f.start_with(s);
    // Nothing to remember at opening: the slots stay as set here.
    f.desktop->foreground.reset();
    *f.app().state<WindowRuntime>().last_foreground.write() = WindowHandle{0x11};
    *f.app().state<WindowRuntime>().previous_foreground.write() = c.previous;
    // This press opens the Tessal and counts as the first tap. Its events and calls are cleared,
    // so the checks below see those of the second press alone.
    f.press("Ctrl+Alt+Space");
    f.clear();
    f.clock->advance_steady(milliseconds(100));
    f.press("Ctrl+Alt+Space");
    const auto events = f.events();
    EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
    // back() also checks the order: activating the window has to be the last thing asked of the
    // desktop, after the collapse or the hiding.
    EXPECT_EQ(f.desktop->calls.back(), c.activated);
    EXPECT_EQ(f.mode(), "compact");
    // The handler's own trace entry is written only for a toggle or a show.
    for (const auto& entry : f.trace())
      EXPECT_EQ(entry.find("configured-hotkey"), std::string::npos) << entry;
  }
}

// Double tap is on in both runs, so the middle press is a double tap with and without
// hold-to-switch. The expected number of release events for the three presses is 1, 0, 1 with hold
// and 0, 0, 0 without it.
TEST(ShortcutHandler, ReleasesTellThePageOnlyWithHoldToSwitchAndNeverAfterADoubleTap) {
  for (const bool hold : {false, true}) {
    SCOPED_TRACE(hold);
    ShortcutFixture f;
    f.start_with(with(true, hold));
    // Watch on which thread each event reaches the handler.
    std::mutex mutex;
    // Filled from the thread that delivers the release and read by the test, hence the mutex.
    std::vector<bool> released_on_main;
    const auto main = std::this_thread::get_id();
    // Weak, as the program's own handler: the desktop that stores it lives in the program.
    f.sim->set_handler(
        [&, app = f.app().weak()](std::uint32_t id, platform::ShortcutEvent event) {
          // Noted before the event is passed on, so releases that tell the page nothing are
          // recorded too.
          if (event == platform::ShortcutEvent::released) {
            std::lock_guard lock(mutex);
            released_on_main.push_back(std::this_thread::get_id() == main);
          }
          // lock() gives null once the program is gone, and the event is then dropped.
          if (auto running = app.lock()) on_global_shortcut(*running, id, event);
        },
        [app = f.app().weak()](std::function<void()> task) {
          return app.run_on_main_thread(std::move(task));
        });
    const auto released = [&] {
      const auto events = f.events();
      return std::count(events.begin(), events.end(), "hotkey-released");
    };
    f.press("Ctrl+Alt+Space");
    EXPECT_EQ(released(), hold ? 1 : 0);
    f.clear();
    f.clock->advance_steady(milliseconds(100));
    f.press("Ctrl+Alt+Space");  // a double tap
    EXPECT_EQ(released(), 0);
    f.clear();
    // One second is far beyond the 320 ms window, so this press begins afresh and its release
    // counts again.
    f.clock->advance_steady(std::chrono::seconds(1));
    f.press("Ctrl+Alt+Space");
    EXPECT_EQ(released(), hold ? 1 : 0);
    std::lock_guard lock(mutex);
    // Three entries for three presses, the double tap among them, and none on the main thread. The
    // missing event after the double tap is therefore the handler's decision and not a release
    // that failed to arrive.
    EXPECT_EQ(released_on_main, (std::vector<bool>{false, false, false}));
  }
}

// Shared by the test and the launcher: the test sets failures before a press and reads launched
// after it.
struct LaunchLog {
  std::vector<std::vector<settings::WorkspaceApp>> launched;
  std::vector<std::string> failures;
};

// Needs a started program, because the launcher is put into the running app. The lambda keeps its
// own shared_ptr, so the log lives as long as the launcher does, whatever the test's scope.
void fake_launcher(ShortcutFixture& f, const std::shared_ptr<LaunchLog>& log) {
  f.app().manage(WorkspaceLauncher{[log](const shell::App&, const std::vector<settings::WorkspaceApp>& apps) {
    log->launched.push_back(apps);
    // The same answer for each launch, whichever apps were asked for.
    return log->failures;
  }});
}

// An open window whose path or executable name matches is activated and nothing is launched;
// without a match the target itself is launched.
TEST(ShortcutHandler, ADedicatedShortcutSwitchesToAnOpenFavouriteOrLaunchesIt) {
  struct Case {
    const char* name;
    std::string target;
    Status activation;
    std::vector<std::string> failures;
    std::vector<std::string> calls;
    std::size_t launches;
    std::vector<std::string> events;
  };
  // In the refusing case the activation fails, yet launches stays 0 and no event follows: a
  // refusal is not a reason to start a second copy. The launcher's prepared "not started" would
  // show up as a notice if it were called after all.
  const std::vector<Case> cases{
      {"by its path in another case", "c:\\apps\\tool.exe", {}, {}, {"activate 768"}, 0, {}},
      {"by its executable name", "TOOL.EXE", {}, {}, {"activate 768"}, 0, {}},
      {"letters beyond ASCII are not folded", "C:\\Apps\\Tööl.exe", {}, {}, {}, 1, {}},
      {"an open window that refuses",
       "C:\\Apps\\Tool.exe",
       make_error("refused"),
       {"not started"},
       {"activate 768"},
       0,
       {}},
      {"not open and not startable",
       "C:\\Gone\\Gone.exe",
       {},
       {"Gone.exe could not be started."},
       {},
       1,
       {"zorvane-notification:Gone.exe could not be started."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    f.start_with(with(true, false));
    auto log = std::make_shared<LaunchLog>();
    log->failures = c.failures;
    fake_launcher(f, log);
    ASSERT_TRUE(apply_secondary_hotkey(f.app(), "favorite", c.target, "Ctrl+Alt+K").ok());
    f.desktop->activation = c.activation;
    // Taken before the press, because a dedicated shortcut must leave the Tessal in whichever mode
    // it was.
    const std::string mode = f.mode();
    f.clear();
    f.press("Ctrl+Alt+K");
    EXPECT_EQ(f.desktop->calls, c.calls);
    ASSERT_EQ(log->launched.size(), c.launches);
    // launched[0] exists just when a launch was expected. A favourite is launched as a list of one
    // app without arguments.
    if (c.launches) {
      EXPECT_EQ(log->launched[0], (std::vector<settings::WorkspaceApp>{{c.target, {}}}));
    }
    EXPECT_EQ(f.events(), c.events);
    EXPECT_EQ(f.mode(), mode);
    // Neither switching nor launching writes a trace entry, which sets these presses apart from
    // the primary's toggle and show.
    EXPECT_TRUE(f.trace().empty());
  }
}

TEST(ShortcutHandler, AWorkspaceShortcutLaunchesItsAppsAndReportsFailuresAsOneNotice) {
  ShortcutFixture f;
  auto s = with(true, false);
  const std::vector<settings::WorkspaceApp> apps{{"a.exe", {}}, {"b.exe", {"--x"}}, {"c.exe", {}}};
  // Two ids that differ in case alone. Pressing the shortcut for "Work" must launch the first list
  // and not d.exe, so ids are compared exactly.
  s.workspaces = {{"Work", "Work", apps, std::nullopt}, {"work", "Other", {{"d.exe", {}}}, std::nullopt}};
  f.start_with(s);
  auto log = std::make_shared<LaunchLog>();
  log->failures = {"a failed.", "b failed.", "c failed."};
  fake_launcher(f, log);
  ASSERT_TRUE(apply_secondary_hotkey(f.app(), "workspace", "Work", "Ctrl+Alt+W").ok());
  // Registering succeeds although no workspace has this id; the press then finds nothing and
  // launches nothing, which keeps the log at one entry below.
  ASSERT_TRUE(apply_secondary_hotkey(f.app(), "workspace", "WORK", "Ctrl+Alt+Q").ok());  // no such id
  f.clear();
  f.press("Ctrl+Alt+W");
  f.press("Ctrl+Alt+Q");
  ASSERT_EQ(log->launched.size(), 1u);
  EXPECT_EQ(log->launched[0], apps);
  // The three failures are joined with spaces into one event instead of three.
  EXPECT_EQ(f.events(), (std::vector<std::string>{"zorvane-notification:a failed. b failed. c failed."}));
}

// The guard lasts 550 ms and runs from the last accepted press, per shortcut id. An ignored press
// does not extend it: the one at 300 ms is ignored, and the one at 600 ms is accepted though just
// 300 ms have passed since.
TEST(ShortcutHandler, ADedicatedShortcutPressedAgainWithinTheGuardIsIgnored) {
  ShortcutFixture f;
  f.start_with(with(true, false));
  auto log = std::make_shared<LaunchLog>();
  fake_launcher(f, log);
  ASSERT_TRUE(apply_secondary_hotkey(f.app(), "favorite", "x.exe", "Ctrl+Alt+1").ok());
  ASSERT_TRUE(apply_secondary_hotkey(f.app(), "favorite", "y.exe", "Ctrl+Alt+2").ok());
  // Moves the clock, presses, and takes a longer launch log as the sign that the press was
  // accepted; neither target is an open window, so an accepted press launches.
  const auto accepted = [&](const std::string& text, nanoseconds step) {
    f.clock->advance_steady(step);
    const auto before = log->launched.size();
    f.press(text);
    return log->launched.size() > before;
  };
  EXPECT_TRUE(accepted("Ctrl+Alt+1", nanoseconds{0}));
  EXPECT_FALSE(accepted("Ctrl+Alt+1", milliseconds(300)));
  EXPECT_TRUE(accepted("Ctrl+Alt+1", milliseconds(300)));   // 600 ms after the accepted one
  EXPECT_TRUE(accepted("Ctrl+Alt+2", milliseconds(1)));     // another id has its own guard
  EXPECT_FALSE(accepted("Ctrl+Alt+1", milliseconds(299)));  // 900 ms
  // Now at 1149.999999 ms, which is 549.999999 ms after the press accepted at 600 ms and so one
  // nanosecond short.
  EXPECT_FALSE(accepted("Ctrl+Alt+1", milliseconds(249) + nanoseconds(999'999)));
  EXPECT_TRUE(accepted("Ctrl+Alt+1", nanoseconds(1)));  // 550 ms exactly
}

TEST(ShortcutHandler, UnknownIdsAndAnIdBothPrimaryAndDedicatedGoThePrimaryWay) {
  ShortcutFixture f;
  // Both settings are off: the two events below come at the same clock time and would otherwise
  // pair up as a double tap.
  f.start_with(with(false, false));
  auto log = std::make_shared<LaunchLog>();
  fake_launcher(f, log);
  on_global_shortcut(f.app(), 12345, platform::ShortcutEvent::pressed);
  // The same id in both maps: the primary's.
  const auto id = f.id("Ctrl+Alt+Space");
  (*f.app().state<SecondaryHotkeys>().bindings.write())[id] =
      SecondaryBinding{"Ctrl+Alt+Space", ShortcutTargetKind::favorite, "x.exe"};
  // The id now also has a dedicated binding for x.exe; the empty launch log shows that this
  // binding was not followed.
  on_global_shortcut(f.app(), id, platform::ShortcutEvent::pressed);
  EXPECT_TRUE(log->launched.empty());
  EXPECT_EQ(f.trace().front(), "toggle_tessal toggle configured-hotkey");
}

// The settings are written while the registration still holds the shortcut state. The release is
// sent in that moment, has to wait, and is then judged against Ctrl+Shift+K.
TEST(ShortcutHandler, AReleaseDuringARegistrationWaitsForItAndSeesTheNewBinding) {
  ShortcutFixture f;
  f.start_with(with(true, true));
  // Pressed without a release, so that the release can be sent later from another thread.
  f.press("Ctrl+Alt+Space", false);
  std::mutex mutex;
  std::condition_variable changed;
  bool writing = false;
  f.files->on_call([&](const platform::testing::FileCall& call) {
    if (call.operation != platform::testing::FileOperation::write) return;
    {
      // The lock ends with this block, before the notice and the sleep. Held through the sleep, it
      // would keep the release thread from waking until the write was over, and the two would not
      // overlap.
      std::lock_guard lock(mutex);
      writing = true;
    }
    changed.notify_all();
    // Held back long enough for the release to run into the held state.
    std::this_thread::sleep_for(milliseconds(50));
  });
  std::thread release([&] {
    std::unique_lock lock(mutex);
    // The predicate also covers a write that happens before this thread gets to wait, when the
    // notice alone would be missed.
    changed.wait(lock, [&] { return writing; });
    lock.unlock();
    ASSERT_TRUE(f.sim->release_shortcut("Ctrl+Alt+Space").ok());
  });
  auto applied = register_primary_hotkey(f.app(), "Ctrl+Shift+K");
  release.join();
  // Releases are delivered on another thread. Without this wait a count of zero could just mean
  // that the event had not come yet.
  f.sim->wait_for_shortcut_deliveries();
  // The hook refers to the mutex, flag and condition above, which are destroyed before f. Left in
  // place, a write during the program's end would use them after their life.
  f.files->on_call({});
  ASSERT_TRUE(applied.ok()) << applied.error();
  // The old combination is no longer the primary: its release tells the page nothing.
  const auto events = f.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "hotkey-released"), 0);
  EXPECT_EQ(f.primary()->shortcut, "Ctrl+Shift+K");
}

// saved edits the default settings and prepare arranges the desktop before the program starts; the
// other fields are what must hold afterwards. An empty primary means that no primary shortcut is
// held.
struct StartCase {
  const char* name;
  std::function<void(settings::AppSettings&)> saved;
  std::function<void(platform::sim::SimulatedDesktop&)> prepare;
  std::vector<std::string> registered;
  std::optional<std::string> primary;
  std::size_t dedicated;
  bool logs_skip;
};

TEST(ShortcutStartUp, SavedShortcutsAreRegisteredWithoutWritingTheSettings) {
  const auto none = [](platform::sim::SimulatedDesktop&) {};
  // Makes reading the id of this one combination fail, while the registration itself works. Other
  // combinations are untouched, so a dedicated shortcut can fail beside a working primary.
  const auto fail_parse = [](const char* text) {
    return [text](platform::sim::SimulatedDesktop& d) {
      d.inject_fault({"shortcut_id", text, platform::win_error(87), 1});
    };
  };
  // When two want one combination, the primary goes before a dedicated one and the first dedicated
  // before the second; the loser is skipped with a line in the log. A shortcut whose id cannot be
  // read is registered no longer and leaves no such line. A workspace without apps still gets its
  // shortcut.
  const std::vector<StartCase> cases{
      {"disabled",
       [](settings::AppSettings& s) { s.hotkey_enabled = false; },
       none,
       {},
       std::nullopt,
       0,
       false},
      {"enabled", [](settings::AppSettings&) {}, none, {"Ctrl+Alt+Space"}, "Ctrl+Alt+Space", 0, false},
      {"held by another application",
       [](settings::AppSettings&) {},
       [](platform::sim::SimulatedDesktop& d) {
         ASSERT_TRUE(d.take_shortcut_elsewhere("Ctrl+Alt+Space").ok());
       },
       {},
       std::nullopt,
       0,
       false},
      {"registered but not parsed",
       [](settings::AppSettings&) {},
       fail_parse("Ctrl+Alt+Space"),
       {},
       std::nullopt,
       0,
       false},
      {"two dedicated with one combination",
       [](settings::AppSettings& s) {
         s.favorite_shortcuts = {{"a.exe", "Ctrl+Alt+K"}, {"b.exe", "Ctrl+Alt+K"}};
       },
       none,
       {"Ctrl+Alt+K", "Ctrl+Alt+Space"},
       "Ctrl+Alt+Space",
       1,
       true},
      {"a dedicated one equal to the primary",
       [](settings::AppSettings& s) {
         s.favorite_shortcuts = {{"a.exe", "Ctrl+Alt+Space"}};
       },
       none,
       {"Ctrl+Alt+Space"},
       "Ctrl+Alt+Space",
       0,
       true},
      {"a workspace without apps",
       [](settings::AppSettings& s) {
         s.workspaces = {{"w", "W", {}, "Ctrl+Alt+W"}, {"v", "V", {}, std::nullopt}};
       },
       none,
       {"Ctrl+Alt+Space", "Ctrl+Alt+W"},
       "Ctrl+Alt+Space",
       1,
       false},
      {"a dedicated one registered but not parsed",
       [](settings::AppSettings& s) {
         s.favorite_shortcuts = {{"a.exe", "Ctrl+Alt+K"}};
       },
       fail_parse("Ctrl+Alt+K"),
       {"Ctrl+Alt+Space"},
       "Ctrl+Alt+Space",
       0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    auto s = settings::default_settings();
    c.saved(s);
    f.start_with(s, shortcut_desktop(), c.prepare);
    // Byte for byte what was saved: a shortcut that fails at start must not be switched off or
    // removed in the user's file.
    EXPECT_EQ(f.file_bytes(), settings::app_settings_to_pretty_json(s).value());
    EXPECT_EQ(f.sim->registered_shortcuts(), c.registered);
    const auto held = f.primary();
    EXPECT_EQ(held ? std::optional(held->shortcut) : std::nullopt, c.primary);
    EXPECT_EQ(f.dedicated().size(), c.dedicated);
    std::ifstream log(f.program.log_file());
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    // Checked in both directions, so the line must also be absent where nothing was skipped.
    EXPECT_EQ(logged.find("Secondary shortcut registration skipped: ") != std::string::npos, c.logs_skip)
        << logged;
  }
}

// A failed start must give the combination back. If it stayed registered without a record,
// enabling it later would collide with the program's own leftover.
TEST(ShortcutStartUp, AShortcutThatCouldNotBeRecordedCanBeEnabledLater) {
  ShortcutFixture f;
  f.start_with(settings::default_settings(), shortcut_desktop(), [](platform::sim::SimulatedDesktop& d) {
    d.inject_fault({"shortcut_id", "Ctrl+Alt+Space", platform::win_error(87), 1});
  });
  EXPECT_TRUE(f.sim->registered_shortcuts().empty());
  const auto enabled = f.program.call("set_hotkey_enabled", nlohmann::json{{"enabled", true}});
  ASSERT_TRUE(enabled.ok) << enabled.body;
  EXPECT_EQ(f.primary()->shortcut, "Ctrl+Alt+Space");
}

}  // namespace
}  // namespace zorvane::lib::testing
