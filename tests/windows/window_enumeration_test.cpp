/*
 * Runs the window enumeration and the game check against simulated desktops, and checks which
 * windows are listed, in what order and with which fields. A test takes the base scenario, adds
 * windows, processes, monitors or icons, builds a desktop from it and enumerates. Changes to the
 * scenario must come before the desktop is built, while faults are injected into the finished
 * desktop before the call. The icon cache lives in the fixture, so repeated enumerations in one
 * test share it.
 */
#include "windows/window_enumeration.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop_fixture.hpp"
#include "enumeration_style_cases.hpp"

namespace zorvane::windows {
namespace {

using namespace testing;

// Keeps the order of the entries, so comparing the result checks the z-order as well as the
// selection.
std::vector<std::string> titles(const std::vector<WindowEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.title);
  return out;
}

class EnumerationTest : public ::testing::Test {
 protected:
  // The one simulated desktop fills four service roles. `excluded` is the window to leave out;
  // tests with nothing to exclude pass no_window.
  std::vector<WindowEntry> enumerate(platform::sim::SimulatedDesktop& desktop, WindowHandle excluded) {
    return enumerate_windows(EnumerationServices{desktop, desktop, desktop, desktop, cache_}, excluded);
  }
  // GoogleTest builds a new fixture for each test, so the cache starts empty and lasts over the
  // enumerations of that test.
  ShellIconCache cache_;
};

TEST_F(EnumerationTest, ListsExactlyTheEligibleWindowsInZOrder) {
  Scenario s = base_scenario();
  auto tool = app_window(2, 100, u"Tool palette");
  tool.ex_style = platform::ex_style::tool_window;
  auto tool_app = app_window(3, 100, u"Tool with taskbar entry");
  // The app_window style outweighs tool_window: this window is listed, while window 2 with
  // tool_window alone is not.
  tool_app.ex_style = platform::ex_style::tool_window | platform::ex_style::app_window;
  auto no_activate = app_window(4, 100, u"Notification");
  no_activate.ex_style = platform::ex_style::no_activate;
  auto hidden = app_window(5, 100, u"Hidden");
  hidden.visible = false;
  auto cloaked = app_window(6, 100, u"Other desktop");
  cloaked.cloaked = 2;
  auto cloak_unknown = app_window(7, 100, u"Cloak query fails");
  // A failed cloak query counts as not cloaked, so a window is not lost just because its state
  // could not be read.
  cloak_unknown.cloak_query_fails = true;
  auto own = app_window(8, 4000, u"Zorvane settings");
  // The smallest listed size is 80 by 60: width 79 and height 59 are refused, and window 12 sits
  // exactly on the limit. A minimised window is exempt, so window 10 is listed at width 79.
  auto narrow = app_window(9, 100, u"Narrow", Rect{0, 0, 79, 600});
  auto narrow_minimised = app_window(10, 200, u"Narrow minimised", Rect{0, 0, 79, 600});
  narrow_minimised.minimised = true;
  auto low = app_window(11, 100, u"Low", Rect{0, 0, 600, 59});
  auto just_big = app_window(12, 100, u"Just big enough", Rect{0, 0, 80, 60});
  auto shell = app_window(13, 100, u"Program Manager");
  shell.class_name = u"Progman";
  auto shell_other_case = app_window(14, 100, u"Not the shell");
  // The class name is compared with case, so "progman" is an ordinary window.
  shell_other_case.class_name = u"progman";
  // One unit over the limit. A title of 32768 units is listed whole, while this one drops the
  // window and is not cut short.
  const std::u16string long_title(32769, u'a');
  // Titles are trimmed before they are judged, the ideographic space U+3000 included. Window 15
  // has nothing left after that and is dropped.
  s.windows = {app_window(1, 100, u"  Report.txt - Editor \u3000"),
               tool,
               tool_app,
               no_activate,
               hidden,
               cloaked,
               cloak_unknown,
               own,
               narrow,
               narrow_minimised,
               low,
               just_big,
               shell,
               shell_other_case,
               app_window(15, 100, u" \t "),
               app_window(16, 100, long_title),
               app_window(17, 100, std::u16string(32768, u'b')),
               app_window(18, 100, u"report.TXT - editor"),  // duplicate of 1 in another case
               app_window(19, 200, u"Report.txt - Editor"),  // same title, other process
               app_window(20, 0, u"No process")};
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = enumerate(desktop, desktop.tessal_window());
  EXPECT_EQ(titles(listed),
            (std::vector<std::string>{"Report.txt - Editor", "Tool with taskbar entry", "Cloak query fails",
                                      "Narrow minimised", "Just big enough", "Not the shell",
                                      std::string(32768, 'b'), "Report.txt - Editor"}));
  // zOrder counts listed entries, not windows walked: window 3 is third in the scenario but gets
  // 1, because window 2 was skipped.
  for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].zOrder, i);
  EXPECT_EQ(listed[0].hwnd, "1");
  // Entry 7 is window 19. The same title survives because duplicates are judged per process, which
  // is why window 18 is dropped and this one stays.
  EXPECT_EQ(listed[7].processId, 200u);
}

// The table the real desktop's test opens as windows of a helper process.
TEST_F(EnumerationTest, StyleTableGivesTheEntriesItNames) {
  Scenario s = base_scenario();
  platform::WindowHandle handle = 1;
  for (const auto& c : enumeration_style_cases()) {
    // Handles count up from 1 in table order, and the offset of 100 is added to both edges so that
    // the size is exactly the one in the table.
    auto w = app_window(handle++, 100, c.title, Rect{100, 100, 100 + c.width, 100 + c.height});
    w.ex_style = c.ex_style;
    w.visible = c.visible;
    w.minimised = c.minimised;
    w.maximised = c.maximised;
    w.class_name = c.class_name;
    s.windows.push_back(w);
  }
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = enumerate(desktop, desktop.tessal_window());
  EXPECT_EQ(titles(listed), listed_style_titles());
  for (const auto& e : listed) EXPECT_EQ(e.maximized, e.title == "Maximised") << e.title;
}

TEST_F(EnumerationTest, FillsEveryFieldOfAnEntry) {
  Scenario s = base_scenario();
  s.monitors.push_back(monitor(2, Rect{-1920, 0, 0, 1080}, false, u"\\\\.\\DISPLAY2"));
  s.icons = {solid_icon(u"C:\\Apps\\Editor.exe", 2, 2)};
  // The negative handle must keep its sign in the text, and the unpaired surrogate 0xD800 must
  // come out as U+FFFD, the bytes EF BF BD.
  auto maximised = app_window(-77, 100, {u'T', 0xD800, u'x'}, Rect{-1900, 10, -100, 900});
  maximised.maximised = true;
  s.windows = {maximised};
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = enumerate(desktop, platform::no_window);
  ASSERT_EQ(listed.size(), 1u);
  const auto& e = listed[0];
  EXPECT_EQ(e.hwnd, "-77");
  EXPECT_EQ(e.title, "T\xEF\xBF\xBDx");
  EXPECT_EQ(e.executable, "Editor.exe");
  EXPECT_EQ(e.processPath, "C:\\Apps\\Editor.exe");
  EXPECT_EQ(e.processId, 100u);
  // The centre is x = (-1900 - 100) / 2 = -1000, inside the second monitor's range from -1920 to
  // 0. monitorIndex counts from 0, while the display name counts from 1.
  EXPECT_EQ(e.monitorId, "\\\\.\\DISPLAY2");
  EXPECT_EQ(e.monitorName, "Display 2");
  EXPECT_EQ(e.monitorIndex, 1u);
  EXPECT_FALSE(e.minimized);
  EXPECT_TRUE(e.maximized);
  ASSERT_TRUE(e.iconDataUrl.has_value());
  EXPECT_TRUE(decode_data_url(*e.iconDataUrl).has_value());

  WindowList list{listed, true, 1.5};
  const auto json = nlohmann::json::parse(window_list_to_json(list));
  EXPECT_EQ(json.at("windows").at(0).at("title"), "T\xEF\xBF\xBDx");
  EXPECT_EQ(json.at("fortniteRunning"), true);
  EXPECT_EQ(json.at("enumerationMs"), 1.5);
  // Compared as text to fix the key order and the form 0.0, which a parsed comparison would not
  // notice.
  EXPECT_EQ(window_list_to_json(WindowList{}),
            "{\"windows\":[],\"fortniteRunning\":false,\"enumerationMs\":0.0}");
}

TEST_F(EnumerationTest, CentreOnAnEdgeGoesToTheMonitorBeyondOrThePrimary) {
  Scenario s = base_scenario();
  s.monitors.push_back(monitor(2, Rect{1920, 0, 3840, 1080}, false, u"RIGHT"));
  // Left and top edges belong to a monitor, right and bottom edges do not. Window 1 has its centre
  // at x = 1920, where RIGHT begins. Window 2 has it at 3840, where RIGHT ends, and window 3 at y
  // = 1080, so neither is on a monitor and both fall back to DISPLAY1.
  s.windows = {app_window(1, 100, u"Left edge of right", Rect{1820, 100, 2020, 300}),
               app_window(2, 100, u"Right edge of right", Rect{3740, 100, 3940, 300}),
               app_window(3, 100, u"Below all", Rect{0, 1000, 200, 1160})};
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = enumerate(desktop, platform::no_window);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].monitorId, "RIGHT");
  EXPECT_EQ(listed[1].monitorId, "\\\\.\\DISPLAY1");
  EXPECT_EQ(listed[2].monitorId, "\\\\.\\DISPLAY1");

  Scenario none = base_scenario();
  none.monitors.clear();
  none.windows = {app_window(1, 100, u"Anywhere")};
  platform::sim::SimulatedDesktop no_monitors(none);
  const auto unassigned = enumerate(no_monitors, platform::no_window);
  ASSERT_EQ(unassigned.size(), 1u);
  // Without monitors the window is still listed. Index 0 is also the first monitor's index, so the
  // empty id is what tells the two cases apart.
  EXPECT_EQ(unassigned[0].monitorId, "");
  EXPECT_EQ(unassigned[0].monitorName, "Unknown display");
  EXPECT_EQ(unassigned[0].monitorIndex, 0u);
}

TEST_F(EnumerationTest, EntriesOfOneProgramBorrowTheLastIcon) {
  Scenario s = base_scenario();
  // Another path with the same file name in another case, and no icon of its own. The icon is
  // borrowed by executable name, so the second entry gets the first one's.
  s.processes.push_back({101, u"C:\\Other\\EDITOR.EXE"});
  s.processes.push_back({301, std::nullopt});
  s.icons = {solid_icon(u"C:\\Apps\\Editor.exe", 2, 2)};
  s.windows = {app_window(1, 100, u"With icon"), app_window(2, 101, u"Borrows"),
               app_window(3, 300, u"Unreadable"), app_window(4, 301, u"Unreadable too")};
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = enumerate(desktop, platform::no_window);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[1].executable, "EDITOR.EXE");
  EXPECT_EQ(listed[1].iconDataUrl, listed[0].iconDataUrl);
  EXPECT_EQ(listed[2].processPath, "");
  // With no readable path the entry gets this general name and an empty path, and it borrows no
  // icon from the editor entries before it.
  EXPECT_EQ(listed[2].executable, "Application");
  EXPECT_FALSE(listed[2].iconDataUrl.has_value());
  // Both unreadable processes give one key per process, so both are listed.
  EXPECT_EQ(listed[3].executable, "Application");
}

TEST_F(EnumerationTest, DuplicatesCostNoIconLookupAndTheWarmCacheNoShellCall) {
  Scenario s = base_scenario();
  s.windows = {app_window(1, 100, u"Same"), app_window(2, 100, u"SAME"), app_window(3, 100, u"Other")};
  platform::sim::SimulatedDesktop desktop(s);
  (void)enumerate(desktop, platform::no_window);
  // Windows 1 and 3 are listed and share one executable, so one load serves both. The counter runs
  // on, so 1 again after the second pass means that pass loaded nothing.
  EXPECT_EQ(desktop.call_count("load_file_icon"), 1u);
  (void)enumerate(desktop, platform::no_window);
  EXPECT_EQ(desktop.call_count("load_file_icon"), 1u);
}

TEST_F(EnumerationTest, AWalkThatFailsPartWayListsWhatCameBefore) {
  Scenario s = base_scenario();
  s.windows = {app_window(1, 100, u"First"), app_window(2, 200, u"Second"), app_window(3, 300, u"Third")};
  platform::sim::SimulatedDesktop desktop(s);
  // The walk hands over the Tessal (topmost, never listed) and two windows, then fails.
  desktop.inject_fault(
      {"top_level_windows", std::nullopt, platform::win_error(platform::win_code::access_denied), -1, 3});
  const auto listed = enumerate(desktop, desktop.tessal_window());
  std::vector<std::string> titles;
  for (const auto& window : listed) titles.push_back(window.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second"}));
}

// The whole last path component must match, after either kind of slash: an added prefix, an added
// suffix or a missing .exe all fail. Case is ignored.
TEST(GameCheck, MatchesTheExactFileNameInAnyCase) {
  struct Case {
    std::u16string path;
    bool running;
  };
  const Case cases[] = {
      {u"D:\\Games\\FortniteClient-Win64-Shipping.exe", true},
      {u"D:\\Games\\FORTNITECLIENT-win64-shipping.EXE", true},
      {u"D:/Games/fortniteclient-win64-shipping.exe", true},
      {u"D:\\Games\\FortniteClient-Win64-Shipping.exe.bak", false},
      {u"D:\\Games\\FortniteClient-Win64-Shipping", false},
      {u"D:\\Games\\MyFortniteClient-Win64-Shipping.exe", false},
  };
  for (const auto& c : cases) {
    // A fresh scenario per case, so a matching process from an earlier case cannot make a later
    // one pass.
    Scenario s = base_scenario();
    s.processes.push_back({555, c.path});
    platform::sim::SimulatedDesktop desktop(s);
    EXPECT_EQ(is_fortnite_running(desktop), c.running);
  }
  // If the processes cannot be listed, the answer is "not running", not an error.
  platform::sim::SimulatedDesktop failing(base_scenario());
  failing.inject_fault({"process_ids", std::nullopt, platform::win_error(platform::win_code::access_denied)});
  EXPECT_FALSE(is_fortnite_running(failing));
}

}  // namespace
}  // namespace zorvane::windows
