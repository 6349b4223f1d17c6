// The scenario file: what it seeds, and the clear errors of a bad one.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/sim/scenario.hpp"

namespace zorvane::platform::sim {
namespace {

// One document carries each group of keys, so the checks below can tell a value that was read from
// a default that was left standing.
TEST(ScenarioFile, SeedsEveryKindOfState) {
  const auto parsed = parse_scenario(R"({
    "currentProcessId": 77,
    "tessal": {"handle": 9001, "bounds": [10, 10, 610, 610]},
    "monitors": [
      {"handle": 2, "device": "\\\\.\\DISPLAY2", "bounds": [-1280, 0, 0, 1024], "work": [-1280, 0, 0, 984]},
      {"handle": 1, "device": "\\\\.\\DISPLAY1", "bounds": [0, 0, 1920, 1080], "primary": true, "infoFails": false}
    ],
    "cursor": [-5, 7],
    "processes": [{"id": 100, "image": "C:\\Apps\\a.exe"}, {"id": 4, "image": null}],
    "windows": [
      {"handle": -9223372036854775808, "process": 100, "title": "Caf\u00e9 \ud83d\ude00", "class": "Cls",
       "bounds": [-100, -50, 700, 550], "exStyle": ["toolWindow", "appWindow"], "minimized": true,
       "maximized": true, "dpi": 144, "cloaked": 1, "cloakQueryFails": true, "visible": false,
       "refusesFocus": true, "elevated": true, "ignoresClose": true, "refusesThumbnail": true},
      {"handle": 9223372036854775807, "process": 100, "titleUnits": [65, 55296, 66], "exStyle": 134217728}
    ],
    "foreground": 9223372036854775807,
    "icons": [{"path": "C:\\Apps\\a.exe", "width": 1, "height": 2, "pixels": [1,2,3,4, 5,6,7,8]},
              {"path": "C:\\Apps\\b.exe", "width": 2, "height": 1, "fill": [9, 8, 7, 0]},
              {"path": "C:\\Apps\\m.exe", "monochrome": true}],
    "pads": [{"index": 3}],
    "shortcutsHeldElsewhere": ["Ctrl+Alt+Space"]
  })");
  // An assertion rather than an expectation, because the next line dereferences the result, which
  // holds a scenario only on success.
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const Scenario& s = *parsed;
  EXPECT_EQ(s.current_process_id, 77u);
  EXPECT_EQ(s.tessal.handle, 9001);
  EXPECT_EQ(s.tessal.process_id, 77u);  // the Tessal always belongs to this program
  ASSERT_EQ(s.monitors.size(), 2u);
  // Monitors keep the order of the file: handle 2 stays first although handle 1 is the primary
  // one.
  EXPECT_EQ(s.monitors[0].info.device_name, u"\\\\.\\DISPLAY2");
  EXPECT_EQ(s.monitors[0].info.work_area, (Rect{-1280, 0, 0, 984}));
  EXPECT_EQ(s.monitors[1].info.work_area, s.monitors[1].info.bounds);  // work defaults to the bounds
  EXPECT_TRUE(s.monitors[1].info.primary);
  EXPECT_EQ(s.cursor, (Point{-5, 7}));
  ASSERT_EQ(s.processes.size(), 2u);
  // A null image gives an empty optional, and the process still takes its place in the list.
  EXPECT_FALSE(s.processes[1].image_path.has_value());

  ASSERT_EQ(s.windows.size(), 2u);
  const SimWindow& w = s.windows[0];
  EXPECT_EQ(w.handle, INT64_MIN);
  // Titles are held as UTF-16 units: the six characters become seven units, since the emoji needs
  // the surrogate pair D83D DE00.
  EXPECT_EQ(w.title, (std::u16string{u'C', u'a', u'f', 0x00E9, u' ', 0xD83D, 0xDE00}));
  // The style names are combined by OR into one bit mask.
  EXPECT_EQ(w.ex_style, ex_style::tool_window | ex_style::app_window);
  EXPECT_EQ(w.bounds, (Rect{-100, -50, 700, 550}));
  // The file spells these keys "minimized" and "maximized", the struct's fields "minimised" and
  // "maximised"; a rename on either side must keep the mapping.
  EXPECT_TRUE(w.minimised && w.maximised && w.cloak_query_fails && w.refuses_focus && w.elevated &&
              w.refuses_thumbnail && !w.visible);
  EXPECT_EQ(w.close_behaviour, CloseBehaviour::ignores);
  EXPECT_EQ(w.dpi, 144u);
  // "titleUnits" gives raw units, here 55296 = 0xD800, a high surrogate with no partner. It must
  // come through unchanged, neither replaced nor dropped.
  EXPECT_EQ(s.windows[1].title, (std::u16string{u'A', static_cast<char16_t>(0xD800), u'B'}));
  // The style may also be a plain number: 134217728 is 0x08000000, the single bit of no_activate.
  EXPECT_EQ(s.windows[1].ex_style, ex_style::no_activate);
  // The largest 64-bit value shows that handles are read as integers: a double has 53 bits of
  // precision and would round it up to 2^63, which no longer fits.
  EXPECT_EQ(s.foreground, INT64_MAX);

  ASSERT_EQ(s.icons.size(), 3u);
  // Explicit pixels are kept byte for byte: 1 x 2 pixels of four bytes make the eight given.
  EXPECT_EQ(s.icons[0].bgra, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // A fill is repeated for each pixel: 2 x 1 pixels turn its four bytes into eight.
  EXPECT_EQ(s.icons[1].bgra, (std::vector<std::uint8_t>{9, 8, 7, 0, 9, 8, 7, 0}));
  // A monochrome icon needs neither a size nor pixels.
  EXPECT_FALSE(s.icons[2].has_colour);
  // Listing a pad is enough to connect it, as the entry gives only its index; pads that are not
  // listed stay disconnected.
  EXPECT_TRUE(s.pads[3].connected);
  EXPECT_FALSE(s.pads[0].connected);
  EXPECT_EQ(s.shortcuts_held_elsewhere.count("Ctrl+Alt+Space"), 1u);
}

TEST(ScenarioFile, BadInputGivesAClearError) {
  // The message is only the expected beginning of the error, so some entries stop before the full
  // text ends.
  struct Case {
    const char* json;
    const char* message;
  };
  // Each message names the path to the offending value, down to the array index. The range cases
  // sit just past the limit: 9223372036854775808 is INT64_MAX + 1, 2147483648 is INT32_MAX + 1,
  // 65536 and 256 are one more than a UTF-16 unit and a byte can hold, and the device name has 33
  // units where 32 are allowed.
  const Case cases[] = {
      {"{", "Scenario: not valid JSON"},
      {"[]", "Scenario file: expected an object."},
      {R"({"windowz": []})", "Scenario file: unknown key \"windowz\"."},
      {R"({"windows": {}})", "Scenario windows: expected an array."},
      {R"({"windows": [{"title": "x"}]})", "Scenario windows[0]: the key \"handle\" is required."},
      {R"({"windows": [{"handle": 0}]})", "Scenario windows[0].handle: 0 is not a window handle."},
      {R"({"windows": [{"handle": 9223372036854775808}]})",
       "Scenario windows[0].handle: number out of range."},
      {R"({"windows": [{"handle": 1.5}]})", "Scenario windows[0].handle: expected an integer."},
      {R"({"windows": [{"handle": 1}, {"handle": 1}]})",
       "Scenario windows[1].handle: the handle is used twice."},
      {R"({"windows": [{"handle": 1, "bounds": [0, 0, 10]}]})",
       "Scenario windows[0].bounds: expected an array of four integers"},
      {R"({"windows": [{"handle": 1, "bounds": [10, 0, 0, 10]}]})",
       "Scenario windows[0].bounds: right and bottom must not lie before"},
      {R"({"windows": [{"handle": 1, "bounds": [0, 0, 2147483648, 10]}]})",
       "Scenario windows[0].bounds[2]: number out of range."},
      {R"({"windows": [{"handle": 1, "exStyle": ["sticky"]}]})",
       "Scenario windows[0].exStyle[0]: unknown style \"sticky\""},
      {R"({"windows": [{"handle": 1, "titleUnits": [65536]}]})",
       "Scenario windows[0].titleUnits[0]: number out of range."},
      {R"({"windows": [{"handle": 1, "title": "a", "titleUnits": [65]}]})",
       "Scenario windows[0]: give \"title\" or \"titleUnits\", not both."},
      {R"({"windows": [{"handle": 1, "visible": "yes"}]})",
       "Scenario windows[0].visible: expected true or false."},
      {R"({"foreground": 5})", "Scenario foreground: no window has that handle."},
      {R"({"shellLog": "shell.jsonl"})", "Scenario shellLog: expected an absolute path."},
      {R"({"shellLog": 1})", "Scenario shellLog: expected an absolute path."},
      {R"({"thumbnailLog": "thumbnails.jsonl"})", "Scenario thumbnailLog: expected an absolute path."},
      {R"({"monitors": [{"handle": 1}]})",
       "Scenario monitors[0]: the keys \"handle\" and \"bounds\" are required."},
      {R"({"monitors": [{"handle": 1, "bounds": [0,0,1,1], "device": "123456789012345678901234567890123"}]})",
       "Scenario monitors[0].device: a device name has at most 32 units."},
      {R"({"pads": [{"index": 4}]})", "Scenario pads[0].index: number out of range."},
      {R"({"icons": [{"path": "a", "width": 2, "height": 2, "fill": [1, 2, 3]}]})",
       "Scenario icons[0].fill: expected four bytes"},
      {R"({"icons": [{"path": "a", "pixels": [256]}]})", "Scenario icons[0].pixels[0]: number out of range."},
  };
  for (const Case& c : cases) {
    // The trace adds the JSON to a failure's output; otherwise the failures of all cases would
    // look alike.
    SCOPED_TRACE(c.json);
    const auto parsed = parse_scenario(c.json);
    // error() is meaningful only on a failed parse, so a case that parses ends the whole test here
    // and the cases after it do not run.
    ASSERT_FALSE(parsed.ok());
    // rfind with position 0 can match only at the start, so it returns 0 exactly when the error
    // begins with the message, and npos otherwise.
    EXPECT_EQ(parsed.error().rfind(c.message, 0), 0u) << parsed.error();
  }
}

TEST(DefaultScenario, IsASmallBelievableDesktop) {
  const Scenario s = default_scenario();
  ASSERT_EQ(s.monitors.size(), 2u);
  EXPECT_EQ(
      std::count_if(s.monitors.begin(), s.monitors.end(), [](const SimMonitor& m) { return m.info.primary; }),
      1);
  // Lower bounds here and for the minimised windows let the default desktop grow, while the tool
  // window and the cloaked window are counted exactly.
  EXPECT_GE(s.windows.size(), 6u);
  EXPECT_GE(std::count_if(s.windows.begin(), s.windows.end(), [](const SimWindow& w) { return w.minimised; }),
            2);
  // The bit is tested with a mask because a window may carry other extended styles beside it.
  EXPECT_EQ(std::count_if(s.windows.begin(), s.windows.end(),
                          [](const SimWindow& w) { return (w.ex_style & ex_style::tool_window) != 0; }),
            1);
  EXPECT_EQ(
      std::count_if(s.windows.begin(), s.windows.end(), [](const SimWindow& w) { return w.cloaked != 0; }),
      1);
  // Windows stand on both monitors.
  for (const auto& monitor : s.monitors) {
    const Rect& b = monitor.info.bounds;
    // A window counts for the monitor that holds its horizontal centre; top and bottom are not
    // looked at. Bounds of -1200 to -400 give -1200 + 400 = -800, which lies on a monitor spanning
    // -1280 to 0. The range is half open, so a centre on a shared edge belongs to one monitor
    // only. Progman, the shell's desktop window, is left out so that it cannot satisfy the check
    // by itself.
    EXPECT_TRUE(std::any_of(s.windows.begin(), s.windows.end(), [&](const SimWindow& w) {
      const int cx = w.bounds.left + (w.bounds.right - w.bounds.left) / 2;
      return cx >= b.left && cx < b.right && w.class_name != u"Progman";
    }));
  }
  EXPECT_NE(s.tessal.handle, no_window);
  EXPECT_EQ(s.tessal.process_id, s.current_process_id);
  // Every window's process is in the table, so its image can be looked up.
  for (const auto& w : s.windows)
    EXPECT_TRUE(std::any_of(s.processes.begin(), s.processes.end(),
                            [&](const SimProcess& p) { return p.id == w.process_id; }));
  // No live thumbnails: a real display has nobody to paint them.
  EXPECT_TRUE(std::all_of(s.windows.begin(), s.windows.end(),
                          [](const SimWindow& w) { return w.refuses_thumbnail; }));
}

}  // namespace
}  // namespace zorvane::platform::sim
