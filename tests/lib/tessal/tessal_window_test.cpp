/*
 * Drives the show, hide, collapse and toggle operations on a headless shell and checks what they
 * leave behind: window operations in order, page events, trace entries, desktop calls and the
 * stored mode. A test usually brings the window into a starting state, calls clear() to forget how
 * it got there, performs one operation and compares the records. The mode and the remembered
 * foreground window live in the program's state, so they survive clear() and steer the next
 * operation. Later tests make locks, queries or the main window itself fail, and run an operation
 * from a second thread.
 */
#include "lib/tessal/tessal_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lib/tessal_fixture.hpp"

namespace zorvane::lib {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TessalFixture;

// Size and position are set both before and after the window is shown and unminimised. The numbers
// follow from the scripted 1920x1040 work area: (1920 - 520) / 2 = 700 and (1040 - 520) / 2 = 260.
const std::vector<std::string> kOrbitShown{"set_size 520x520", "set_position 700,260", "show",
                                           "unminimize",       "set_size 520x520",     "set_position 700,260",
                                           "set_focus"};
// The trigger is placed twice like the launcher but takes no focus. Its y is 1040 - 56 - 12 = 972,
// the last 12 being the edge margin.
const std::vector<std::string> kTriggerShown{"set_size 56x56", "set_position 932,972", "show", "unminimize",
                                             "set_size 56x56", "set_position 932,972"};
// Hiding moves the window far off the screen and then shows it, so a hidden Tessal is still a
// visible window to the shell.
const std::vector<std::string> kParked{"set_size 120x120", "set_position -32000,-32000", "unminimize",
                                       "show"};

class TessalWindow : public ::testing::Test {
 protected:
  // start() installs the scripted desktop and ends with clear(), so what the program did while
  // starting is not in the records a test reads.
  void SetUp() override { tessal.start(); }
  TessalFixture tessal;
};

TEST_F(TessalWindow, ShowTessalFromCompactOpensTheLauncherAndRemembersTheForeground) {
  show_tessal(tessal.app());
  EXPECT_EQ(tessal.operations(), kOrbitShown);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));
  EXPECT_THAT(tessal.trace(), ElementsAre("show_mode orbit show-mode"));
  EXPECT_THAT(tessal.desktop->calls,
              ElementsAre("previews-cleared", "activate " + std::to_string(tessal.own_handle())));
  // The launcher is activated by its own handle, while the window remembered is the scripted
  // foreground, 0x500, which was in front before the launcher opened.
  EXPECT_EQ(tessal.mode(), "orbit");
  EXPECT_EQ(remembered_window(tessal.app()), WindowHandle{0x500});
  EXPECT_TRUE(tessal.app().state<PerformanceState>().open_requested_at.read()->has_value());
}

TEST_F(TessalWindow, ShowTessalInAnOpenModeKeepsThatModeWithoutTessalOpen) {
  show_mode(tessal.app(), TessalMode::panel, false);
  // Without this the events and trace of the first show_mode would be compared too.
  tessal.clear();
  show_tessal(tessal.app());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));
  EXPECT_THAT(tessal.trace(), ElementsAre("show_mode panel show-mode"));
  EXPECT_EQ(tessal.mode(), "panel");
}

TEST_F(TessalWindow, OnlyTheTessalModeKeepsTheLivePreviews) {
  show_mode(tessal.app(), TessalMode::tessal, false);
  // Going to tessal leaves the previews alone; the clearing seen further down comes from the
  // change to orbit.
  EXPECT_THAT(tessal.desktop->calls, IsEmpty());
  show_mode(tessal.app(), TessalMode::orbit, false);
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared"));
}

TEST_F(TessalWindow, EveryFailingWindowOperationIsIgnoredAndTheLaterStepsRun) {
  // With scale_factor refused the size is still 520x520, the size at scale 1. The fixture leaves
  // that query out of operations(), so it does not appear among the failed entries.
  for (const char* op : {"show", "unminimize", "set_size", "set_position", "set_focus", "scale_factor"}) {
    tessal.backend().fail_operation("main", op, "refused");
  }
  show_tessal(tessal.app());
  EXPECT_EQ(tessal.operations(),
            (std::vector<std::string>{"set_size 520x520 (failed)", "set_position 700,260 (failed)",
                                      "show (failed)", "unminimize (failed)", "set_size 520x520 (failed)",
                                      "set_position 700,260 (failed)", "set_focus (failed)"}));
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));
  EXPECT_EQ(tessal.mode(), "orbit");
}

TEST_F(TessalWindow, WithoutANativeHandleNothingIsRememberedOrActivated) {
  // Both remembering and activating depend on the window's own handle. The launcher still opens
  // and its events are still sent.
  tessal.backend().fail_operation("main", "native_handle", "gone");
  show_tessal(tessal.app());
  EXPECT_FALSE(remembered_window(tessal.app()).has_value());
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared"));
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));
}

TEST_F(TessalWindow, HideParksTheWindowShownAndGivesTheForegroundBack) {
  show_tessal(tessal.app());
  tessal.clear();
  hide_tessal(tessal.app(), true);
  EXPECT_EQ(tessal.operations(), kParked);
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
  EXPECT_THAT(tessal.trace(), ElementsAre("hide_tessal hidden hide-and-restore"));
  // 1280 is 0x500 in decimal, the window remembered when the launcher opened.
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared", "activate 1280"));
  EXPECT_EQ(tessal.mode(), "compact");
  // The mode says compact although the window is visible and not minimised, since parking only
  // moves it away. Visibility alone therefore does not tell an open Tessal from a hidden one.
  EXPECT_TRUE(tessal.window().visible);
  EXPECT_FALSE(tessal.window().minimized);

  // Parked reads as compact, so a toggle opens the launcher again.
  tessal.clear();
  toggle_tessal(tessal.app());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));
}

TEST_F(TessalWindow, HideWithoutRestoreLeavesTheForegroundAlone) {
  show_tessal(tessal.app());
  tessal.clear();
  hide_tessal(tessal.app(), false);
  EXPECT_THAT(tessal.trace(), ElementsAre("hide_tessal hidden hide"));
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared"));
}

// Giving the foreground back is followed by one more size and position, after the two placements
// that showing the trigger makes. The collapse writes its trace entry first and the show_mode it
// calls adds the second.
TEST_F(TessalWindow, CollapseWithRestorePlacesTheTriggerAThirdTime) {
  show_tessal(tessal.app());
  tessal.clear();
  collapse_dock_internal(tessal.app(), true);
  auto expected = kTriggerShown;
  expected.insert(expected.end(), {"set_size 56x56", "set_position 932,972"});
  EXPECT_EQ(tessal.operations(), expected);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));
  EXPECT_THAT(tessal.trace(), ElementsAre("collapse_dock_internal compact collapse-and-restore",
                                          "show_mode compact show-mode"));
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared", "activate 1280"));
}

// The restore flag is set, but no launcher was opened first, so there is no window to activate and
// the extra placement falls away.
TEST_F(TessalWindow, CollapseWithNothingRememberedPlacesTheTriggerOnlyTwice) {
  collapse_dock_internal(tessal.app(), true);
  EXPECT_EQ(tessal.operations(), kTriggerShown);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared"));
}

TEST_F(TessalWindow, CollapseWithTheTriggerHiddenIsAHide) {
  // The collapse still records its own entry, with compact as the next mode, before it hands over
  // to hide_tessal. The window is parked and no dock-compact event is sent.
  tessal.change_settings([](settings::AppSettings& s) { s.trigger_hidden = true; });
  show_tessal(tessal.app());
  tessal.clear();
  collapse_dock_internal(tessal.app(), true);
  EXPECT_EQ(tessal.operations(), kParked);
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
  EXPECT_THAT(tessal.trace(), ElementsAre("collapse_dock_internal compact collapse-and-restore",
                                          "hide_tessal hidden hide-and-restore"));
}

TEST_F(TessalWindow, AtRestAsTriggerOrHiddenThePageProcessesReleaseMemoryUnlessItOpensFirst) {
  const std::pair<const char*, void (*)(const shell::App&)> rests[] = {
      {"collapse", [](const shell::App& app) { collapse_dock_internal(app, false); }},
      {"hide", [](const shell::App& app) { hide_tessal(app, false); }},
  };
  // memory_releases() is not reset by clear(), so the expected count runs on across both rounds: 1
  // after the collapse, 2 after the hide.
  int expected = 0;
  for (const auto& [name, rest] : rests) {
    SCOPED_TRACE(name);
    show_tessal(tessal.app());
    tessal.clear();
    rest(tessal.app());
    // The release waits in the loop's queue, so it is counted only once pending work has run.
    tessal.backend().run_pending();
    EXPECT_EQ(tessal.backend().memory_releases(), ++expected);
    // Opened again before the page settled: its memory is in use again.
    rest(tessal.app());
    show_tessal(tessal.app());
    tessal.backend().run_pending();
    EXPECT_EQ(tessal.backend().memory_releases(), expected);
  }
}

TEST_F(TessalWindow, ToggleCollapsesAnOpenTessalAndReopensAMinimisedOne) {
  show_tessal(tessal.app());
  tessal.clear();
  toggle_tessal(tessal.app());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));
  EXPECT_EQ(tessal.mode(), "compact");

  show_mode(tessal.app(), TessalMode::panel, false);
  // Set on the headless window directly, so the stored mode stays panel. The toggle reopens in
  // that mode, and tessal-open is not sent because the mode was not compact.
  tessal.window().minimized = true;
  tessal.clear();
  toggle_tessal(tessal.app());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));
  EXPECT_FALSE(tessal.window().minimized);
}

TEST_F(TessalWindow, ToggleTreatsFailedQueriesAsHiddenAndNotMinimised) {
  show_mode(tessal.app(), TessalMode::panel, false);
  // The window is in fact visible in panel mode, so a working query would make the toggle collapse
  // it. The failed one counts as hidden, and the panel is shown again.
  tessal.backend().fail_operation("main", "is_visible", "no answer");
  tessal.clear();
  toggle_tessal(tessal.app());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));
}

TEST_F(TessalWindow, RememberingSkipsTheTessalItselfAndAnEmptyHandle) {
  auto& app = tessal.app();
  tessal.desktop->foreground = 0x500;
  remember_foreground_window(app, tessal.own_handle());
  // Seeing the same window twice leaves 0x500 in both slots, which gives the steps below a known
  // previous window.
  remember_foreground_window(app, tessal.own_handle());
  EXPECT_EQ(remembered_window(app), WindowHandle{0x500});
  EXPECT_EQ(previous_remembered_window(app), WindowHandle{0x500});

  tessal.desktop->foreground = 0x600;
  remember_foreground_window(app, tessal.own_handle());
  // Had the own handle been stored, 0x600 would have moved to the previous slot and 0x500 would be
  // lost. The zero handle below is held to the same rule.
  tessal.desktop->foreground = tessal.own_handle();
  remember_foreground_window(app, tessal.own_handle());
  tessal.desktop->foreground = WindowHandle{0};
  remember_foreground_window(app, tessal.own_handle());
  EXPECT_EQ(remembered_window(app), WindowHandle{0x600});
  EXPECT_EQ(previous_remembered_window(app), WindowHandle{0x500});
}

TEST_F(TessalWindow, PoisonedLocksNeverStopAnOperation) {
  auto& app = tessal.app();
  // poison() throws while it holds the write guard, which leaves the lock marked as failed for
  // later users.
  TessalFixture::poison(app.state<WindowModeState>().mode);
  EXPECT_EQ(current_window_mode(app), TessalMode::unknown);
  show_tessal(app);
  // "unknown" is shown at the fallback size, 760 square.
  EXPECT_EQ(tessal.operations().front(), "set_size 760x760");
  // No tessal-open here: that event goes with opening from compact, and this mode reads as
  // unknown.
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:unknown"));
  ASSERT_EQ(visibility_trace_snapshot(app).back().previous_mode, "unknown");

  // The toggle reads a poisoned mode as compact and so opens.
  tessal.clear();
  toggle_tessal(app);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:unknown"));

  TessalFixture::poison(app.state<WindowRuntime>().last_foreground);
  TessalFixture::poison(app.state<WindowRuntime>().previous_foreground);
  remember_foreground_window(app, tessal.own_handle());
  EXPECT_FALSE(remembered_window(app).has_value());
  EXPECT_FALSE(previous_remembered_window(app).has_value());
  tessal.clear();
  // Restore is asked for, but with both foreground slots unreadable there is no window to
  // activate, so parking and clearing the previews are the only effects.
  hide_tessal(app, true);
  EXPECT_EQ(tessal.operations(), kParked);
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared"));
}

TEST_F(TessalWindow, OperationsPostedFromAnotherThreadRunInOrderOnTheMainLoop) {
  // The thread still waits for the loop's answers after its last operation
  // (the native handle for the focus), so the loop runs until it has returned.
  std::atomic<bool> returned{false};
  std::thread controller([&] {
    toggle_tessal(tessal.app());
    returned = true;
  });
  // The loop has to run before the join: the controller waits for answers from this thread, so
  // joining first would leave each waiting for the other.
  EXPECT_TRUE(tessal.backend().run_until([&] { return returned.load(); }));
  controller.join();
  // Runs what the controller posted without waiting for an answer.
  tessal.backend().run_pending();
  EXPECT_EQ(tessal.operations(), kOrbitShown);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));
}

class TessalWithoutMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    tessal.start([this](RunOptions& options) {
      options.make_backend = [this]() -> Result<std::unique_ptr<shell::Backend>> {
        shell::headless::HeadlessBackend::Options backend;
        backend.windows_not_created = {"main"};
        auto made = std::make_unique<shell::headless::HeadlessBackend>(backend);
        // The raw pointer is taken before the move empties made. Ownership goes to the program,
        // and the fixture's backend() uses this pointer from then on.
        tessal.own_backend = made.get();
        return std::unique_ptr<shell::Backend>(std::move(made));
      };
    });
  }
  // window() and own_handle() dereference the main window's state, so tests on this fixture must
  // not call them.
  TessalFixture tessal;
};

TEST_F(TessalWithoutMainWindow, OnlyHideAndCollapseActAndTheyStillTraceAndWriteTheMode) {
  auto& app = tessal.app();
  show_mode(app, TessalMode::panel, true);
  toggle_tessal(app);
  // With no window, show_mode and toggle_tessal return without a trace entry and leave the mode at
  // compact, even though panel was asked for.
  EXPECT_THAT(tessal.trace(), IsEmpty());
  EXPECT_EQ(tessal.mode(), "compact");

  show_tessal(app);
  EXPECT_FALSE(remembered_window(app).has_value());
  // The time of the request is stamped even though no window can open and no foreground is
  // remembered.
  EXPECT_TRUE(app.state<PerformanceState>().open_requested_at.read()->has_value());

  collapse_dock_internal(app, false);
  hide_tessal(app, true);
  // The collapse leaves a single entry here, without the show_mode entry that follows it when
  // there is a window.
  EXPECT_THAT(tessal.trace(),
              ElementsAre("collapse_dock_internal compact collapse", "hide_tessal hidden hide-and-restore"));
  const auto entry = visibility_trace_snapshot(app).back();
  // Without a window to ask, the entry reports it as hidden and as neither minimised nor focused.
  EXPECT_FALSE(entry.visible);
  EXPECT_TRUE(entry.hidden);
  EXPECT_FALSE(entry.minimized);
  EXPECT_FALSE(entry.focused);
}

}  // namespace
}  // namespace zorvane::lib
