/*
 * Drives the commands that act on another program's window: activate, minimise, close, move to a
 * monitor and minimise if in front. Apart from activation, which takes a number, a command
 * receives the window handle as text, parses it, looks the window up and then acts on the
 * simulated desktop. The tests check the resulting window state and the exact message of each
 * refusal. Several pass the same desktop twice, because it fills two interface roles at once.
 */
#include "windows/window_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop_fixture.hpp"

namespace zorvane::windows {
namespace {

using namespace testing;

// Keeps the order in which the calls were made. The bracket added to each name makes the match
// exact, so "show" finds "show(7,restore)" but not a longer name that merely begins the same way.
std::vector<std::string> calls_named(const platform::sim::SimulatedDesktop& desktop,
                                     std::initializer_list<std::string_view> names) {
  std::vector<std::string> out;
  for (const auto& call : desktop.calls()) {
    for (const auto name : names) {
      if (call.rfind(std::string(name) + "(", 0) == 0) out.push_back(call);
    }
  }
  return out;
}

// Window 5 is in front and window 7 is minimised, so a test has one of each at hand. Window 5 is
// `windows[0]`, which the tests change by index.
Scenario two_windows() {
  Scenario s = base_scenario();
  auto minimised = app_window(7, 100, u"Minimised");
  minimised.minimised = true;
  s.windows = {app_window(5, 200, u"Top"), minimised};
  s.foreground = 5;
  return s;
}

TEST(ActivateTargetWindow, RestoresThenRaisesThenTakesTheForeground) {
  platform::sim::SimulatedDesktop desktop(two_windows());
  ASSERT_TRUE(activate_target_window(desktop, 7).ok());
  // Only these three calls are compared, so other queries made on the way do not matter, but their
  // order does: the window is restored before it is raised, and raised before it asks for the
  // foreground.
  EXPECT_EQ(calls_named(desktop, {"show", "bring_to_top", "set_foreground"}),
            (std::vector<std::string>{"show(7,restore)", "bring_to_top(7)", "set_foreground(7)"}));
  EXPECT_FALSE(desktop.window_state(7)->minimised);
  EXPECT_EQ(desktop.foreground_window(), 7);
  EXPECT_EQ(desktop.z_order().front(), 7);
}

TEST(ActivateTargetWindow, RefusalsGiveTheirMessages) {
  Scenario s = two_windows();
  s.windows[0].refuses_focus = true;
  platform::sim::SimulatedDesktop desktop(s);
  auto refused = activate_target_window(desktop, 5);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Windows blocked focus for this elevated or protected application.");
  // Handle 0 belongs to no window here and stands for one that has closed.
  auto gone = activate_target_window(desktop, 0);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "That window closed before it could be activated.");
}

TEST(WindowActions, UnparsableHandleAndGoneWindowsAnswerEachCommandsMessage) {
  platform::sim::SimulatedDesktop desktop(two_windows());
  // None of these parses as a handle: nothing at all, a sign without digits, a leading blank and a
  // hexadecimal prefix. "0" does parse, so below it gets each command's own answer for a window
  // that is gone.
  for (const char* bad : {"", "+", " 5", "0x5"}) {
    EXPECT_EQ(minimize_target(desktop, bad).error(), "The selected window is no longer valid.");
    EXPECT_EQ(close_target(desktop, bad).error(), "The selected window is no longer valid.");
    EXPECT_EQ(move_target_to_monitor(desktop, desktop, bad, 0).error(),
              "The selected window is no longer valid.");
    EXPECT_EQ(minimize_target_if_foreground(desktop, desktop, bad).error(),
              "The selected window is no longer valid.");
  }
  EXPECT_EQ(minimize_target(desktop, "0").error(), "That window is no longer open.");
  EXPECT_EQ(close_target(desktop, "0").error(), "That window is already closed.");
  EXPECT_EQ(move_target_to_monitor(desktop, desktop, "0", 0).error(), "That window is no longer open.");
  // For this command a window that is gone is no error: it succeeds with false, meaning that
  // nothing was minimised.
  EXPECT_FALSE(minimize_target_if_foreground(desktop, desktop, "0").value());
  // The monitor is looked up before the window.
  EXPECT_EQ(move_target_to_monitor(desktop, desktop, "0", 3).error(), "That monitor is no longer connected.");
}

TEST(WindowActions, MinimiseAndCloseActOnTheWindow) {
  platform::sim::SimulatedDesktop desktop(two_windows());
  // A plus sign and leading zeros are accepted, so this is window 5.
  ASSERT_TRUE(minimize_target(desktop, "+005").ok());
  EXPECT_TRUE(desktop.window_state(5)->minimised);
  ASSERT_TRUE(close_target(desktop, "7").ok());
  EXPECT_FALSE(desktop.window_state(7).has_value());
}

TEST(WindowActions, ARefusedCloseOrMoveFailsWhateverTheErrorCode) {
  Scenario s = two_windows();
  // The simulated desktop turns down both closing and moving an elevated window, each with its own
  // message.
  s.windows[0].elevated = true;
  platform::sim::SimulatedDesktop desktop(s);
  EXPECT_EQ(close_target(desktop, "5").error(), "Windows refused the close request.");
  EXPECT_EQ(move_target_to_monitor(desktop, desktop, "5", 0).error(),
            "Windows refused to move that protected window.");
  // A refusal that carries error code 0 is still a refusal.
  desktop.inject_fault(
      {"post_close", std::string("7"), platform::WinError{0, "The operation completed successfully."}});
  EXPECT_EQ(close_target(desktop, "7").error(), "Windows refused the close request.");
  // Window 7 is still open because the close above was refused. The fault applies to that handle
  // and makes reading its bounds fail, so the move stops before it has a size to work with.
  desktop.inject_fault(
      {"window_rect", std::string("7"), platform::win_error(platform::win_code::access_denied)});
  EXPECT_EQ(move_target_to_monitor(desktop, desktop, "7", 0).error(), "The window bounds could not be read.");
}

TEST(WindowActions, MoveCentresTheClampedWindowInTheWorkArea) {
  struct Case {
    Rect window;
    Rect work;
    PlacedRect expected;
  };
  // The size is clamped first and then centred. 200 by 100 grows to 320 by 240, and (1920 - 320) /
  // 2 = 800, (1040 - 240) / 2 = 400. In the third row the spare space is odd: (1921 - 1000) / 2
  // rounds down to 460, and 1920 + 460 = 2380; likewise (1040 - 601) / 2 gives 219.
  const Case cases[] = {
      {{0, 0, 200, 100}, {0, 0, 1920, 1040}, {800, 400, 320, 240}},
      {{0, 0, 3000, 2000}, {0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
      {{5, 5, 1005, 606}, {1920, 0, 3841, 1040}, {2380, 219, 1000, 601}},
      // A work area smaller than the lower bound wins: the window stays inside it.
      {{0, 0, 200, 100}, {100, 50, 300, 250}, {100, 50, 200, 200}},
  };
  for (const auto& c : cases) {
    // The function takes the work area as an origin and a size, so the right and bottom edges are
    // converted here.
    EXPECT_EQ(centre_in_work_area(c.window, c.work.left, c.work.top, c.work.right - c.work.left,
                                  c.work.bottom - c.work.top),
              c.expected);
  }
  Scenario s = two_windows();
  s.monitors.push_back(monitor(2, Rect{1920, 0, 3840, 1080}, false, u"RIGHT", Rect{1920, 0, 3841, 1040}));
  s.windows[0].bounds = Rect{5, 5, 1005, 606};
  platform::sim::SimulatedDesktop desktop(s);
  ASSERT_TRUE(move_target_to_monitor(desktop, desktop, "5", 1).ok());
  // The third case again, this time through the whole command. The placed rectangle has a width
  // and height, the window has edges: 2380 + 1000 = 3380 and 219 + 601 = 820.
  EXPECT_EQ(desktop.window_state(5)->bounds, (Rect{2380, 219, 3380, 820}));
  EXPECT_EQ(desktop.foreground_window(), 5);
  EXPECT_EQ(desktop.z_order().front(), 5);
}

TEST(WindowActions, MinimiseIfForegroundSparesTheGameClient) {
  Scenario s = two_windows();
  // The capitals in the file name check that the client is recognised whatever the letter case.
  s.processes.push_back({900, u"D:\\Games\\FORTNITECLIENT-Win64-Shipping.exe"});
  s.windows.push_back(app_window(9, 900, u"Game"));
  platform::sim::SimulatedDesktop desktop(s);
  EXPECT_FALSE(minimize_target_if_foreground(desktop, desktop, "7").value());
  EXPECT_TRUE(desktop.window_state(7)->minimised);  // unchanged: it was minimised already
  EXPECT_TRUE(minimize_target_if_foreground(desktop, desktop, "5").value());
  EXPECT_TRUE(desktop.window_state(5)->minimised);

  // The game must be in front first. Otherwise false would only mean that it was not the
  // foreground window, and the exception for it would go untested.
  ASSERT_TRUE(desktop.focus_window(9).ok());
  EXPECT_FALSE(minimize_target_if_foreground(desktop, desktop, "9").value());
  EXPECT_FALSE(desktop.window_state(9)->minimised);

  Scenario unreadable = two_windows();
  // An unreadable image cannot be matched to the game client, so the window is treated like any
  // other and minimised.
  unreadable.windows[0].process_id = 300;  // its image cannot be read
  platform::sim::SimulatedDesktop other(unreadable);
  EXPECT_TRUE(minimize_target_if_foreground(other, other, "5").value());
}

}  // namespace
}  // namespace zorvane::windows
