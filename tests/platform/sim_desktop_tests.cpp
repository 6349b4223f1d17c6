// The simulated desktop's rules: real state changes, the foreground and
// rights rules, scripted failures and the call log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/scenario.hpp"
#include "platform/sim/simulated_desktop.hpp"
#include "platform/unicode_units.hpp"

#ifndef _WIN32
#include "temp_folder.hpp"
#endif

namespace zorvane::platform::sim {
namespace {

// Checks the simulated desktop both through the interfaces it implements and through the calls
// that seed, break and inspect it. A test takes a scenario, often small_desktop with a field or
// two altered, hands it to a SimulatedDesktop and from then on works on that object. A reference
// such as Windows& is the same object under another type, so a change made through one shows
// through the other. Order matters inside a test: window order, partly used faults, registrations
// and the call log carry over from one step to the next.
SimWindow app_window(WindowHandle handle, std::uint32_t process, std::u16string title) {
  SimWindow window;
  window.handle = handle;
  window.process_id = process;
  window.title = std::move(title);
  window.bounds = Rect{100, 100, 900, 700};
  return window;
}

// The pushes set the front-to-back order, so the editor starts on top. Tests reach in by index
// before they build the desktop: windows[0] is the editor, windows[1] the browser, windows[2] the
// admin console. A further window therefore belongs at the end. Two windows carry a rule of their
// own: 300 has higher rights and 400 will not take focus.
Scenario small_desktop() {
  Scenario s;
  s.current_process_id = 10;
  s.tessal.handle = 5;
  s.tessal.process_id = 10;
  SimMonitor primary;
  primary.handle = 1;
  // The work area ends 40 units above the bottom of the monitor, 1040 against 1080, so a check can
  // tell a window that fills the work area from one that fills the whole monitor.
  primary.info = MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true, u"\\\\.\\DISPLAY1"};
  s.monitors.push_back(primary);
  s.windows.push_back(app_window(-7, 20, u"Editor"));
  // Fifteen below the largest signed 64-bit value: a handle cut to 32 bits anywhere on its way
  // would no longer match.
  s.windows.push_back(app_window(0x7FFFFFFFFFFFFFF0, 21, u"Browser"));
  s.windows.push_back(app_window(300, 22, u"Admin console"));
  // back() is the window pushed just before, so its flag has to be set ahead of the next
  // push_back.
  s.windows.back().elevated = true;
  s.windows.push_back(app_window(400, 23, u"Kiosk"));
  s.windows.back().refuses_focus = true;
  s.foreground = -7;
  // Three cases for the path query: 20 and 21 have a path, 22 is listed without one, and 23, the
  // kiosk's process, has no entry at all.
  s.processes = {{20, u"C:\\Apps\\editor.exe"}, {21, u"C:\\Apps\\browser.exe"}, {22, std::nullopt}};
  return s;
}

// Takes one window down and up again, because the desktop has to remember what minimising hides:
// the old rectangle and, in the second half, the maximised state.
TEST(SimulatedWindows, MinimiseAndRestoreChangeStateAndReportedRectangle) {
  SimulatedDesktop desktop(small_desktop());
  Windows& windows = desktop;
  ASSERT_TRUE(windows.window_rect(-7).ok());
  EXPECT_EQ(windows.window_rect(-7).value(), (Rect{100, 100, 900, 700}));

  EXPECT_TRUE(windows.show(-7, ShowCommand::minimise));  // it was visible
  EXPECT_TRUE(windows.is_minimised(-7));
  // While minimised, the window reports a parking place of 160 by 28 units at -32000 instead of
  // its bounds. The bounds are kept aside, as the restore below shows by bringing them back
  // unchanged.
  EXPECT_EQ(windows.window_rect(-7).value(), (Rect{-32000, -32000, -31840, -31972}));
  // A minimised window gives up the foreground to the next one in z-order.
  EXPECT_EQ(windows.foreground_window(), 0x7FFFFFFFFFFFFFF0);

  windows.show(-7, ShowCommand::restore);
  EXPECT_FALSE(windows.is_minimised(-7));
  EXPECT_EQ(windows.window_rect(-7).value(), (Rect{100, 100, 900, 700}));

  // A maximised window that is minimised comes back maximised, filling the work area.
  Scenario maximised = small_desktop();
  // Set before the move below: the second desktop starts from this state, and the first one is not
  // touched.
  maximised.windows[0].maximised = true;
  SimulatedDesktop second(std::move(maximised));
  Windows& other = second;
  EXPECT_TRUE(other.is_maximised(-7));
  other.show(-7, ShowCommand::minimise);
  // Minimised wins over maximised in what is reported, yet the maximised state is not lost; the
  // next restore returns to it.
  EXPECT_FALSE(other.is_maximised(-7));
  other.show(-7, ShowCommand::restore);
  EXPECT_TRUE(other.is_maximised(-7));
  EXPECT_EQ(other.window_rect(-7).value(), (Rect{0, 0, 1920, 1040}));
  // Restore undoes one step per call. The first call ended the minimised state, so this second one
  // ends the maximised state.
  other.show(-7, ShowCommand::restore);
  EXPECT_FALSE(other.is_maximised(-7));
}

// Walks through what each kind of window refuses. Every refusal has to leave the earlier state
// alone, so the checks read the state as well as the error code.
TEST(SimulatedWindows, ForegroundAndRightsRules) {
  SimulatedDesktop desktop(small_desktop());
  Windows& windows = desktop;

  // Focus goes to an ordinary window and raises it.
  ASSERT_TRUE(windows.set_foreground(0x7FFFFFFFFFFFFFF0).ok());
  EXPECT_EQ(windows.foreground_window(), 0x7FFFFFFFFFFFFFF0);
  // The foreground and the z-order are separate pieces of state. Focusing has to change both, so
  // both are read.
  EXPECT_EQ(desktop.z_order().front(), 0x7FFFFFFFFFFFFFF0);

  struct Refusal {
    WindowHandle window;
    std::uint32_t code;
  };
  // 400 and 300 give the same code for different reasons, one refusing focus and the other having
  // higher rights, while 999 names no window and gets a code of its own.
  for (const Refusal& refusal : {Refusal{400, win_code::access_denied}, Refusal{300, win_code::access_denied},
                                 Refusal{999, win_code::invalid_window_handle}}) {
    // The loop runs the same lines for each handle, so a failure message needs the handle to tell
    // which round it came from.
    SCOPED_TRACE(refusal.window);
    auto focused = windows.set_foreground(refusal.window);
    ASSERT_FALSE(focused.ok());
    EXPECT_EQ(focused.error().code, refusal.code);
    EXPECT_EQ(windows.foreground_window(), 0x7FFFFFFFFFFFFFF0);
  }

  // The elevated window refuses close, move and raise; its state stays as it was.
  EXPECT_EQ(windows.post_close(300).error().code, win_code::access_denied);
  EXPECT_EQ(windows.set_position(300, 0, 0, 500, 500, {}).error().code, win_code::access_denied);
  EXPECT_EQ(windows.bring_to_top(300).error().code, win_code::access_denied);
  // The result of show says nothing about a refusal, so the refusal can be seen only in the state
  // that follows.
  windows.show(300, ShowCommand::minimise);
  EXPECT_FALSE(windows.is_minimised(300));
  EXPECT_TRUE(windows.is_window(300));
  EXPECT_EQ(windows.window_rect(300).value(), (Rect{100, 100, 900, 700}));
}

// Separates a close request that was delivered from a window that has gone: post_close succeeds in
// both cases, and is_window tells them apart.
TEST(SimulatedWindows, CloseRequestsAndMoves) {
  SimulatedDesktop desktop(small_desktop());
  Windows& windows = desktop;
  SimWindow stubborn = app_window(77, 24, u"Unsaved work");
  stubborn.close_behaviour = CloseBehaviour::ignores;
  ASSERT_TRUE(desktop.open_window(stubborn).ok());
  // Handles are unique on the desktop, so opening the same window twice fails instead of replacing
  // the first one.
  EXPECT_FALSE(desktop.open_window(stubborn).ok());  // the handle is taken

  ASSERT_TRUE(windows.post_close(77).ok());
  EXPECT_TRUE(windows.is_window(77));  // delivered, and ignored by the application

  ASSERT_TRUE(windows.post_close(-7).ok());
  EXPECT_FALSE(windows.is_window(-7));
  EXPECT_EQ(windows.foreground_window(), 77);  // handed on to the topmost window left
  // A closed handle is treated like one that never existed, so closing twice is an error and not a
  // silent success.
  EXPECT_EQ(windows.post_close(-7).error().code, win_code::invalid_window_handle);

  // With both flags set, only the rectangle may change. The foreground and the front of the
  // z-order are checked afterwards and must still be 77.
  PositionFlags flags;
  flags.keep_z_order = true;
  flags.no_activate = true;
  ASSERT_TRUE(windows.set_position(0x7FFFFFFFFFFFFFF0, -1500, 40, 320, 240, flags).ok());
  // The call takes a position and a size, the result holds edges: -1500 + 320 = -1180 and 40 + 240
  // = 280. A negative left edge is valid, as on a monitor to the left of the primary one.
  EXPECT_EQ(windows.window_rect(0x7FFFFFFFFFFFFFF0).value(), (Rect{-1500, 40, -1180, 280}));
  EXPECT_EQ(windows.foreground_window(), 77);
  EXPECT_EQ(desktop.z_order().front(), 77);
}

TEST(SimulatedWindows, AMoveThatRaisesGivesFocusByTheMovedWindowsOwnRule) {
  // Raising reorders the list, so the focus rule must be read off the moved
  // window, not off whichever window now holds its old place.
  Scenario s = small_desktop();
  // Index 4, behind the kiosk at 3. Once 500 is raised, the kiosk slides into index 4, so a focus
  // rule looked up by the old index would find the kiosk's refusal and leave 500 without focus.
  s.windows.push_back(app_window(500, 25, u"Notes"));  // just behind the kiosk, which refuses focus
  SimulatedDesktop desktop(s);
  Windows& windows = desktop;
  ASSERT_TRUE(windows.set_position(500, 0, 0, 400, 300, {}).ok());
  EXPECT_EQ(desktop.z_order().front(), 500);
  EXPECT_EQ(windows.foreground_window(), 500);
  ASSERT_TRUE(windows.set_position(400, 0, 0, 400, 300, {}).ok());
  EXPECT_EQ(desktop.z_order().front(), 400);
  // Raised but not focused: the kiosk is now at the front while the foreground stays with 500. The
  // top window is thus not necessarily the foreground window.
  EXPECT_EQ(windows.foreground_window(), 500);
}

// Lengths and cuts count UTF-16 units, not characters. The lone surrogate 0xD800 is not valid
// text, and it has to pass through unchanged.
TEST(SimulatedWindows, TitlesAreRawUnitsCutToTheBuffer) {
  Scenario s = small_desktop();
  s.windows[0].title = std::u16string{u'A', static_cast<char16_t>(0xD800), u'B'};
  s.windows[1].title = std::u16string(40000, u'x');
  SimulatedDesktop desktop(std::move(s));
  Windows& windows = desktop;
  EXPECT_EQ(windows.title_length(-7), 3);
  EXPECT_EQ(windows.title(-7, 4), (std::u16string{u'A', static_cast<char16_t>(0xD800), u'B'}));
  // The capacity includes room for a terminator: 4 gives all three units, 2 leaves room for one,
  // and 0 gives empty text.
  EXPECT_EQ(windows.title(-7, 2), u"A");
  EXPECT_EQ(windows.title(-7, 0), u"");
  // The length comes from the whole title and does not depend on a buffer, so a caller can ask for
  // it first and then size the buffer one larger.
  EXPECT_EQ(windows.title_length(0x7FFFFFFFFFFFFFF0), 40000);
  EXPECT_EQ(windows.class_name(-7, 256), u"ApplicationFrame");
  // An unknown window has length 0, the same answer as an empty title, so the length alone does
  // not prove that a window exists.
  EXPECT_EQ(windows.title_length(12345), 0);
}

// A fault names a call, a target or none for every target, the error, and optionally how many
// calls it spoils and how far a walk gets first. Faults stay armed across the steps below, so the
// order of the blocks matters.
TEST(SimulatedFaults, HitTheirTargetForTheirCountWithTheirCode) {
  SimulatedDesktop desktop(small_desktop());
  Windows& windows = desktop;
  // The final 2 is the number of calls to spoil. Only matching calls use it up: the query for the
  // other window in between succeeds and leaves one failure for -7.
  desktop.inject_fault(Fault{"window_rect", "-7", win_error(win_code::access_denied), 2});
  auto first = windows.window_rect(-7);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().code, win_code::access_denied);
  EXPECT_EQ(first.error().message, "Access is denied. (os error 5)");
  EXPECT_TRUE(windows.window_rect(0x7FFFFFFFFFFFFFF0).ok());  // other targets untouched
  EXPECT_FALSE(windows.window_rect(-7).ok());
  EXPECT_TRUE(windows.window_rect(-7).ok());  // used up

  // A failing call that has no error result answers its failure value.
  desktop.inject_fault(Fault{"owning_process", std::nullopt, win_error(win_code::invalid_handle)});
  EXPECT_EQ(windows.owning_process(-7), 0u);
  EXPECT_EQ(windows.owning_process(300), 0u);

  // A scripted show does nothing; a target names the first argument or all of them.
  desktop.inject_fault(Fault{"show", "-7", win_error(win_code::access_denied)});
  windows.show(-7, ShowCommand::minimise);
  EXPECT_FALSE(windows.is_minimised(-7));
  // A target that lists all arguments spoils just that exact call. The width of 600 further down
  // differs in one argument and goes through, although the fault is still armed.
  desktop.inject_fault(Fault{"set_position", "400,0,0,500,500", win_error(win_code::access_denied)});
  PositionFlags in_place;
  in_place.keep_z_order = true;
  EXPECT_FALSE(windows.set_position(400, 0, 0, 500, 500, in_place).ok());
  EXPECT_TRUE(windows.set_position(400, 0, 0, 600, 500, in_place).ok());
  // An unknown handle still gets its own error while the set_position fault for 400 is armed.
  EXPECT_EQ(windows.set_position(-70, 0, 0, 500, 500, in_place).error().code,
            win_code::invalid_window_handle);

  // A walk that fails part-way keeps what came before, the Tessal first.
  desktop.inject_fault(
      Fault{"top_level_windows", std::nullopt, win_error(win_code::not_enough_memory), 1, 2});
  // Failure and handles come back together, so a walk cut short still delivers what it found. With
  // 2 as the last fault field, that is 5 and -7 out of five handles.
  TopLevelWindows walk = windows.top_level_windows();
  ASSERT_TRUE(walk.failure.has_value());
  EXPECT_EQ(walk.failure->code, win_code::not_enough_memory);
  EXPECT_EQ(walk.handles, (std::vector<WindowHandle>{5, -7}));
  // The fault was good for one walk, so the second is complete. Its order also shows that the
  // scripted show and the in-place moves above left the z-order alone.
  walk = windows.top_level_windows();
  EXPECT_FALSE(walk.failure.has_value());
  EXPECT_EQ(walk.handles, (std::vector<WindowHandle>{5, -7, 0x7FFFFFFFFFFFFFF0, 300, 400}));

  desktop.clear_faults();
  EXPECT_EQ(windows.owning_process(-7), 20u);
}

// These failures come from fields of the scenario instead of inject_fault, so they belong to a
// window or a monitor from the start.
TEST(SimulatedFaults, CloakQueryAndMonitorInfoCanFail) {
  Scenario s = small_desktop();
  s.windows[0].cloak_query_fails = true;
  s.windows[1].cloaked = 2;
  SimMonitor broken;
  broken.handle = 2;
  broken.info_fails = true;
  s.monitors.push_back(broken);
  SimulatedDesktop desktop(std::move(s));
  EXPECT_FALSE(desktop.cloaked(-7).ok());
  EXPECT_EQ(desktop.cloaked(0x7FFFFFFFFFFFFFF0).value(), 2u);
  // The broken monitor is still listed; only the query for its details fails. Code that walks the
  // handles has to cope with one that yields no information.
  EXPECT_EQ(desktop.monitors().handles, (std::vector<MonitorHandle>{1, 2}));
  EXPECT_TRUE(desktop.monitor_info(1).ok());
  EXPECT_FALSE(desktop.monitor_info(2).ok());
}

// Each entry is the call's name with its arguments in brackets. Tests compare whole lists, so an
// extra or reordered call fails them.
TEST(SimulatedCallLog, RecordsEveryCallInOrder) {
  SimulatedDesktop desktop(small_desktop());
  Windows& windows = desktop;
  windows.show(-7, ShowCommand::minimise);
  // Drops the entry of the minimise above, so that the list compared below starts with the
  // activation itself.
  desktop.clear_calls();

  // What an activation does, as the log shows it.
  if (windows.is_minimised(-7)) windows.show(-7, ShowCommand::restore);
  (void)windows.bring_to_top(-7);
  (void)windows.set_foreground(-7);
  EXPECT_EQ(desktop.calls(), (std::vector<std::string>{"is_minimised(-7)", "show(-7,restore)",
                                                       "bring_to_top(-7)", "set_foreground(-7)"}));
  EXPECT_EQ(desktop.call_count("show"), 1u);
  EXPECT_EQ(desktop.call_count("post_close"), 0u);

  // Failed calls are logged too.
  desktop.clear_calls();
  desktop.inject_fault(Fault{"post_close", std::nullopt, win_error(win_code::access_denied)});
  // The call is logged although the fault stops it from doing anything, and the window is still
  // there afterwards.
  EXPECT_FALSE(windows.post_close(-7).ok());
  EXPECT_EQ(desktop.calls(), (std::vector<std::string>{"post_close(-7)"}));
  EXPECT_TRUE(windows.is_window(-7));
}

TEST(SimulatedCallLog, KeepsOnlyTheLatestCalls) {
  SimulatedDesktop desktop(small_desktop());
  Windows& windows = desktop;
  desktop.clear_calls();
  // A long run's scans: the log holds the newest calls and no more.
  const std::size_t limit = SimulatedDesktop::call_log_limit;
  // The loop and the raise after it make limit + 11 calls. The oldest 11, is_window(0) to
  // is_window(10), fall out, which leaves is_window(11) at the front.
  for (std::size_t i = 0; i < limit + 10; ++i) (void)windows.is_window(static_cast<WindowHandle>(i));
  (void)windows.bring_to_top(-7);
  const auto calls = desktop.calls();
  ASSERT_EQ(calls.size(), limit);
  EXPECT_EQ(calls.front(), "is_window(11)");
  EXPECT_EQ(calls.back(), "bring_to_top(-7)");
  // One place in the full log is taken by bring_to_top, and call_count sees only what the log
  // still holds. It is no total over the desktop's lifetime.
  EXPECT_EQ(desktop.call_count("is_window"), limit - 1);
  // The calls' threads are kept beside them, for as long as the calls are.
  EXPECT_EQ(desktop.call_threads().size(), limit);
}

// Follows one thumbnail from registration to removal, with 5, the scenario's own Tessal window, as
// the destination and other windows as sources.
TEST(SimulatedThumbnails, RegisterUpdateUnregister) {
  Scenario s = small_desktop();
  s.windows[1].refuses_thumbnail = true;
  // The process id keeps test processes that run side by side from sharing a log.
  const auto log = std::filesystem::temp_directory_path() /
                   ("zorvane-thumbnails-" + std::to_string(::getpid()) + ".jsonl");
  // The whole file is compared at the end, so nothing from an earlier run may be left in it.
  std::filesystem::remove(log);
  s.thumbnail_log = log.string();
  SimulatedDesktop desktop(std::move(s));
  Thumbnails& thumbnails = desktop;
  auto thumb = thumbnails.register_thumbnail(5, -7);
  ASSERT_TRUE(thumb.ok());
  EXPECT_FALSE(thumbnails.register_thumbnail(5, 0x7FFFFFFFFFFFFFF0).ok());
  EXPECT_FALSE(thumbnails.register_thumbnail(5, 300).ok());  // higher rights
  EXPECT_FALSE(thumbnails.register_thumbnail(5, 999).ok());

  ThumbnailProperties properties{Rect{10, 20, 210, 170}, 200, true, true};
  ASSERT_TRUE(thumbnails.update_thumbnail(*thumb, properties).ok());
  ASSERT_EQ(desktop.live_thumbnails().size(), 1u);
  EXPECT_EQ(desktop.live_thumbnails()[0].source, -7);
  EXPECT_EQ(desktop.live_thumbnails()[0].properties, properties);

  // Once the source has gone, updates fail until the thumbnail is dropped.
  ASSERT_TRUE(desktop.close_window(-7).ok());
  EXPECT_FALSE(thumbnails.update_thumbnail(*thumb, properties).ok());
  EXPECT_TRUE(thumbnails.unregister_thumbnail(*thumb).ok());
  EXPECT_FALSE(thumbnails.unregister_thumbnail(*thumb).ok());
  EXPECT_TRUE(desktop.live_thumbnails().empty());

  // The log holds what happened, failed calls left out. The stream closes
  // before the file goes: Windows removes no file that is open.
  std::string text;
  {
    std::ifstream file(log);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const std::string handle = std::to_string(*thumb);
  // Two lines are expected although an update succeeded in between, so updates leave no line in
  // this log. Three refused registrations, a failed update and a failed second unregister leave
  // none either.
  EXPECT_EQ(text, R"({"operation":"register","thumbnail":)" + handle + "}\n" +
                      R"({"operation":"unregister","thumbnail":)" + handle + "}\n");
  std::filesystem::remove(log);
}

// Loading an icon, asking for its size and reading its pixels can each fail separately. Every icon
// that loads has to be released, and open_icon_count shows whether one was forgotten.
TEST(SimulatedIcons, StagesAndTheirFailures) {
  Scenario s = small_desktop();
  SimIcon colour;
  colour.path = u"C:\\Apps\\Editor.exe";
  colour.width = 2;
  colour.height = -2;  // a description may report a negative height
  // Four bytes per pixel, so 2 by 2 takes 16 bytes. The bytes all differ except the fourth of each
  // pixel, so swapped channels or rows would show.
  colour.bgra = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  SimIcon mono;
  mono.path = u"C:\\Apps\\mono.exe";
  mono.has_colour = false;
  SimIcon short_read;
  short_read.path = u"C:\\Apps\\short.exe";
  short_read.width = 4;
  short_read.height = 4;
  // 4 * 3 * 4 = 48 bytes where 4 by 4 pixels need 64. The icon loads normally, and only the pixel
  // read notices the shortage.
  short_read.bgra.assign(4 * 3 * 4, 0xFF);  // a row short
  s.icons = {colour, mono, short_read};
  SimulatedDesktop desktop(std::move(s));
  ShellIcons& icons = desktop;

  // Paths match without regard to ASCII case, as the shell does.
  auto loaded = icons.load_file_icon(u"c:\\apps\\EDITOR.EXE");
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded->has_colour);
  auto size = icons.colour_bitmap_size(loaded->icon);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->width, 2);
  EXPECT_EQ(size->height, -2);
  // The size query passes the sign of the height through, but the read is given the plain height
  // of 2, so a caller has to drop the sign first.
  auto pixels = icons.read_colour_pixels(loaded->icon, 2, 2);
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ(pixels.value(), colour.bgra);
  EXPECT_EQ(desktop.open_icon_count(), 1u);
  icons.release_icon(loaded->icon);
  EXPECT_EQ(desktop.open_icon_count(), 0u);

  EXPECT_EQ(icons.load_file_icon(u"C:\\nothing.exe").error().code, win_code::file_not_found);
  auto monochrome = icons.load_file_icon(u"C:\\Apps\\mono.exe");
  ASSERT_TRUE(monochrome.ok());
  EXPECT_FALSE(monochrome->has_colour);
  icons.release_icon(monochrome->icon);
  auto partial = icons.load_file_icon(u"C:\\Apps\\short.exe");
  ASSERT_TRUE(partial.ok());
  EXPECT_FALSE(icons.read_colour_pixels(partial->icon, 4, 4).ok());
  // A failed read does not release the icon; the caller still owes the release.
  icons.release_icon(partial->icon);

  desktop.inject_fault(Fault{"colour_bitmap_size", std::nullopt, win_error(win_code::invalid_handle), 1});
  auto again = icons.load_file_icon(u"C:\\Apps\\Editor.exe");
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(icons.colour_bitmap_size(again->icon).ok());
  icons.release_icon(again->icon);
  // Five loads, counting the one for nothing.exe that failed.
  EXPECT_EQ(desktop.call_count("load_file_icon"), 5u);
  EXPECT_EQ(desktop.open_icon_count(), 0u);
}

TEST(SimulatedDisplay, ProvidersReplaceScenarioMonitorsAndCursor) {
  Scenario scenario = small_desktop();
  SimMonitor second;
  second.handle = 2;
  second.info = MonitorInfo{Rect{1920, 0, 3200, 1024}, Rect{1920, 0, 3200, 1024}, false, u"\\\\.\\DISPLAY2"};
  scenario.monitors.push_back(second);
  scenario.windows[2].bounds = Rect{2000, 100, 2600, 600};
  // A second desktop from the same scenario, so that the single-monitor case below starts from the
  // original positions and not from windows that have already moved.
  SimulatedDesktop single(scenario);
  SimulatedDesktop desktop(scenario);
  // An empty list counts as no monitors to move to: the windows stay put. Passing nullptr
  // afterwards brings the scenario's own monitors back.
  desktop.set_monitor_provider([] { return std::vector<SimMonitor>{}; });
  EXPECT_EQ(desktop.window_rect(-7).value(), (Rect{100, 100, 900, 700}));  // nowhere to go
  desktop.set_monitor_provider(nullptr);
  EXPECT_EQ(desktop.monitors().handles, (std::vector<MonitorHandle>{1, 2}));

  SimMonitor left;
  left.handle = 31;
  left.info = MonitorInfo{Rect{-1280, 0, 0, 1024}, Rect{-1280, 0, 0, 984}, false, u"DP-1"};
  SimMonitor right;
  right.handle = 32;
  right.info = MonitorInfo{Rect{0, 0, 2560, 1440}, Rect{0, 32, 2560, 1440}, true, u"HDMI-1"};
  // The left monitor is listed first but the right one is primary, so matching by list position
  // would send the editor to the wrong screen.
  desktop.set_monitor_provider([=] { return std::vector<SimMonitor>{left, right}; });
  desktop.set_cursor_provider([] { return std::optional<Point>(Point{-10, 20}); });
  EXPECT_EQ(desktop.monitors().handles, (std::vector<MonitorHandle>{31, 32}));
  EXPECT_EQ(desktop.monitor_info(32).value().device_name, u"HDMI-1");
  EXPECT_EQ(desktop.cursor_position().value(), (Point{-10, 20}));
  // The windows moved with their monitors: primary to primary, the second
  // monitor's window to the other one, each keeping its share of the work area.
  EXPECT_EQ(desktop.window_rect(-7).value(), (Rect{133, 167, 1200, 980}));
  // Offsets count from the work area's own corner: 2000 is 80 right of 1920, so it becomes -1280 +
  // 80 = -1200. Bottom: 600 * 984 / 1024 = 577.
  EXPECT_EQ(desktop.window_rect(300).value(), (Rect{-1200, 96, -600, 577}));
  // One real monitor takes them all.
  single.set_monitor_provider([=] { return std::vector<SimMonitor>{right}; });
  // A half rounds up: 32 + 100 * 1408 / 1024 = 169.5 becomes 170.
  EXPECT_EQ(single.window_rect(300).value(), (Rect{160, 170, 1360, 857}));

  // A provider that has no position makes the query fail; it does not fall back to the scenario's
  // cursor.
  desktop.set_cursor_provider([] { return std::optional<Point>(); });
  EXPECT_FALSE(desktop.cursor_position().ok());
}

TEST(SimulatedServices, ProcessesPadsAndShortcuts) {
  SimulatedDesktop desktop(small_desktop());
  EXPECT_EQ(desktop.current_process_id(), 10u);
  // The argument caps the list: of the three processes in the scenario, the first two come back.
  EXPECT_EQ(desktop.process_ids(2).value(), (std::vector<std::uint32_t>{20, 21}));
  EXPECT_EQ(desktop.image_path(20).value(), u"C:\\Apps\\editor.exe");
  EXPECT_EQ(desktop.image_path(22).error().code, win_code::access_denied);  // protected
  EXPECT_EQ(desktop.image_path(99).error().code, win_code::invalid_parameter);

  // A process id listed twice answers with its first entry, also when a walk in
  // list order reaches the second one next.
  Scenario twice = small_desktop();
  // After 31 is answered at index 1, a search that goes on from there would meet the second 30 at
  // index 2 and return Second.exe. The first entry has to win all the same.
  twice.processes = {{30, u"C:\\First.exe"}, {31, u"C:\\Other.exe"}, {30, u"C:\\Second.exe"}};
  SimulatedDesktop repeated(twice);
  EXPECT_EQ(repeated.image_path(31).value(), u"C:\\Other.exe");
  EXPECT_EQ(repeated.image_path(30).value(), u"C:\\First.exe");

  // A pad that was never set answers as not connected, which is an error and not a state without
  // buttons.
  EXPECT_EQ(desktop.pad_state(0).error().code, win_code::device_not_connected);
  SimPad pad;
  pad.connected = true;
  pad.state.buttons = pad_button::menu | pad_button::view;
  desktop.set_pad(0, pad);
  EXPECT_EQ(desktop.pad_state(0).value().buttons, pad_button::menu | pad_button::view);
  EXPECT_FALSE(desktop.pad_state(4).ok());
}

// A combination is compared by what it means: the order of modifiers, upper or lower case and a
// leading zero as in F05 make no difference. Two spellings must not give two registrations.
TEST(SimulatedShortcuts, IdsAndRefusalsFollowTheCombinationNotTheSpelling) {
  Scenario scenario = small_desktop();
  scenario.shortcuts_held_elsewhere = {"alt+shift+ctrl+k"};
  SimulatedDesktop desktop(std::move(scenario));
  EXPECT_EQ(desktop.shortcut_id("Alt+Ctrl+K").value(), desktop.shortcut_id("Ctrl+Alt+K").value());
  EXPECT_EQ(desktop.shortcut_id("Ctrl+F05").value(), desktop.shortcut_id("Ctrl+F5").value());
  EXPECT_NE(desktop.shortcut_id("Ctrl+F5").value(), desktop.shortcut_id("Ctrl+F6").value());
  EXPECT_FALSE(desktop.shortcut_id("Ctrl+").ok());

  const std::uint32_t held = win_code::hotkey_already_registered;
  EXPECT_EQ(desktop.register_shortcut("Ctrl+Alt+Shift+K").error().code, held);  // held elsewhere
  ASSERT_TRUE(desktop.register_shortcut("Ctrl+F5").ok());
  // The refused second spelling leaves no trace: the list further down holds Ctrl+F5 just once.
  EXPECT_EQ(desktop.register_shortcut("Ctrl+F05").error().code, held);  // by this program
  ASSERT_TRUE(desktop.take_shortcut_elsewhere("Ctrl+Shift+J").ok());
  EXPECT_EQ(desktop.register_shortcut("shift+ctrl+j").error().code, held);
  // The exclusion works both ways: another program cannot take a combination that this one has
  // registered.
  EXPECT_FALSE(desktop.take_shortcut_elsewhere("Ctrl+F5").ok());
  ASSERT_TRUE(desktop.free_shortcut_elsewhere("Ctrl+Shift+J").ok());
  EXPECT_TRUE(desktop.register_shortcut("Ctrl+Shift+J").ok());
  EXPECT_EQ(desktop.registered_shortcuts(), (std::vector<std::string>{"Ctrl+F5", "Ctrl+Shift+J"}));
  EXPECT_TRUE(desktop.unregister_shortcut("Ctrl+F05").ok());  // the same combination
  EXPECT_EQ(desktop.registered_shortcuts(), (std::vector<std::string>{"Ctrl+Shift+J"}));

  // The fault names the text as it is passed in. It spoils one call, and the next one with the
  // same text succeeds.
  desktop.inject_fault({"shortcut_id", "Ctrl+Alt+Space", win_error(win_code::access_denied), 1});
  EXPECT_FALSE(desktop.shortcut_id("Ctrl+Alt+Space").ok());
  EXPECT_TRUE(desktop.shortcut_id("Ctrl+Alt+Space").ok());
}

// The test plays the main loop itself: posted tasks wait in main_loop until it runs them. That
// lets it release the shortcut before the press has been handled and check that the order still
// holds.
TEST(SimulatedShortcuts, APressReachesTheMainLoopAndItsReleaseFollowsOnAnotherThread) {
  SimulatedDesktop desktop(small_desktop());
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::function<void()>> main_loop;
  const auto caller = std::this_thread::get_id();
  bool released_off_caller = false;
  desktop.set_handler(
      [&](std::uint32_t, ShortcutEvent event) {
        // The service holds no lock of its own meanwhile: registering works.
        if (event == ShortcutEvent::pressed) {
          // If the service held its own lock while calling the handler, registering from inside it
          // would block.
          EXPECT_TRUE(desktop.register_shortcut("Ctrl+Alt+J").ok());
        }
        // The release arrives on another thread, so the events and the flag are shared and need
        // the lock.
        std::lock_guard lock(mutex);
        events.push_back(event == ShortcutEvent::pressed ? "pressed" : "released");
        if (event == ShortcutEvent::released) released_off_caller = std::this_thread::get_id() != caller;
      },
      [&](std::function<void()> task) {
        // Only stores the task. Running it at once would deliver the press inside press_shortcut
        // and remove the gap that the test is about.
        main_loop.push_back(std::move(task));
        return true;
      });
  ASSERT_TRUE(desktop.register_shortcut("Ctrl+Alt+Space").ok());
  EXPECT_FALSE(desktop.release_shortcut("Ctrl+Alt+Space").ok());  // not held

  ASSERT_TRUE(desktop.press_shortcut("Ctrl+Alt+Space").ok());
  ASSERT_TRUE(desktop.press_shortcut("Ctrl+Alt+Space").ok());  // held: nothing more
  ASSERT_EQ(main_loop.size(), 1u);
  // Let go before the main loop has run the press, and unregister meanwhile:
  // the release still comes, and only after the press.
  ASSERT_TRUE(desktop.release_shortcut("Ctrl+Alt+Space").ok());
  ASSERT_TRUE(desktop.unregister_shortcut("Ctrl+Alt+Space").ok());
  // Gives the delivering thread time to send the release too early, if it were going to. The check
  // after it would then find an event.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    // The inner block gives the mutex back before the press runs below, because the handler takes
    // the same mutex and it cannot be locked twice by one thread.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(events.empty());
  }
  main_loop[0]();
  // Has to come before the lock is taken: the release handler needs the mutex, so waiting while
  // holding it would never end.
  desktop.wait_for_shortcut_deliveries();
  std::lock_guard lock(mutex);
  EXPECT_EQ(events, (std::vector<std::string>{"pressed", "released"}));
  EXPECT_TRUE(released_off_caller);
  EXPECT_FALSE(desktop.press_shortcut("Ctrl+Alt+Space").ok());  // no longer registered
}

}  // namespace
}  // namespace zorvane::platform::sim

namespace zorvane::platform::sim {
namespace {

constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes go through the opened key and reads through the desktop, which shows that both work on
// one store. An empty scenario already has the Run key for the current user, since it opens
// without being created.
TEST(SimulatedRegistry, KeysHoldTextAndBinaryValuesIgnoringAsciiCase) {
  SimulatedDesktop desktop{Scenario{}};
  auto key =
      desktop.open_key(RegistryRoot::current_user, u"software\\microsoft\\windows\\currentversion\\run");
  ASSERT_TRUE(key.ok());
  ASSERT_TRUE(key.value()->set_text(u"Zorvane", u"\"C:\\Z.exe\" --hidden").ok());
  ASSERT_TRUE(key.value()->set_binary(u"Blob", {2, 0, 0}).ok());

  const auto text = desktop.registry_value(RegistryRoot::current_user, kRunKey, u"ZORVANE");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::get<std::u16string>(text->data), u"\"C:\\Z.exe\" --hidden");
  const auto binary = desktop.registry_value(RegistryRoot::current_user, kRunKey, u"blob");
  ASSERT_TRUE(binary.has_value());
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(binary->data), (std::vector<std::uint8_t>{2, 0, 0}));
  // The other root and a missing value.
  EXPECT_FALSE(desktop.registry_value(RegistryRoot::local_machine, kRunKey, u"Zorvane").has_value());
  EXPECT_FALSE(desktop.registry_value(RegistryRoot::current_user, kRunKey, u"Other").has_value());

  EXPECT_TRUE(key.value()->delete_value(u"zorvane").ok());
  // The first delete used another spelling of the name and still removed the value, so the second
  // finds nothing.
  EXPECT_EQ(key.value()->delete_value(u"Zorvane").error().code, win_code::file_not_found);
}

// Opening never creates a key: a missing path is an error. A key that is already open does not
// keep a removed one alive either.
TEST(SimulatedRegistry, MissingAndRemovedKeysAndFaults) {
  SimulatedDesktop desktop{Scenario{}};
  EXPECT_EQ(desktop.open_key(RegistryRoot::current_user, u"SOFTWARE\\Nowhere").error().code,
            win_code::file_not_found);

  auto key = desktop.open_key(RegistryRoot::current_user, kRunKey);
  ASSERT_TRUE(key.ok());
  desktop.remove_registry_key(RegistryRoot::current_user, kRunKey);
  // The write through the stale key fails and does not bring the key back, as the next check
  // confirms.
  EXPECT_FALSE(key.value()->set_text(u"Zorvane", u"x").ok());
  EXPECT_FALSE(desktop.registry_key_exists(RegistryRoot::current_user, kRunKey));

  // Setting a value straight on the desktop creates the removed key again, so it can be opened
  // below.
  desktop.set_registry_value(RegistryRoot::current_user, kRunKey, {u"Zorvane", std::u16string(u"x")});
  // For registry writes the target is the key's path and the value's name with a comma between
  // them. The data to be written is not part of it.
  desktop.inject_fault({"set_text", std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,Zorvane"),
                        win_error(win_code::access_denied), 1});
  auto reopened = desktop.open_key(RegistryRoot::current_user, kRunKey);
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(reopened.value()->set_text(u"Zorvane", u"y").error().message, "Access is denied. (os error 5)");
  // The failed write must leave the old data in place. The fault covers one call, so the same
  // write succeeds afterwards.
  EXPECT_EQ(
      std::get<std::u16string>(desktop.registry_value(RegistryRoot::current_user, kRunKey, u"Zorvane")->data),
      u"x");
  EXPECT_TRUE(reopened.value()->set_text(u"Zorvane", u"y").ok());
}

#ifndef _WIN32
// A Linux run lists real folders, whose file names are bytes: each byte that is
// not part of a well-formed sequence reaches the program as U+FFFD, and the
// bytes after it stay what they are.
TEST(SimDesktop, RealFileNamesThatAreNotUtf8ArriveWithReplacementCharacters) {
  struct Case {
    const char* name;
    std::u16string expected;
  };
  // In the third name the literal is split after \xC3 because a hex escape takes every hex digit
  // that follows, and A is one. Expected texts count UTF-16 units, so U+1F600 arrives as two of
  // them.
  const Case cases[] = {
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"caf\xE9", u"caf\uFFFD"},  // a Latin-1 byte, not a three-byte lead
      {"\xC3"
       "A",
       u"\uFFFD"
       "A"},                                    // a lead without its continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // the overlong form of '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written as UTF-8
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  testing::TempFolder temp;
  // Each stream is a temporary that closes at the end of its round, so the files are complete
  // before the folder is listed.
  for (const auto& c : cases) std::ofstream(temp.path() / c.name).put('x');
  SimulatedDesktop desktop(small_desktop());
  auto listed = desktop.list_folder(platform::units_from_utf8(temp.path().string()));
  ASSERT_TRUE(listed) << listed.error().message;
  for (const auto& c : cases)
    EXPECT_NE(std::find(listed->begin(), listed->end(), c.expected), listed->end()) << c.name;
  // Finding every name is not enough: the equal count rules out extra entries.
  EXPECT_EQ(listed->size(), std::size(cases));
}
#endif

}  // namespace
}  // namespace zorvane::platform::sim
