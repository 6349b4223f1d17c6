/*
 * Feeds hand-made monitors to `list_monitors` and checks the order, names, indexes and work areas
 * of the result, as well as its JSON form. The displays are given out of order on purpose, so an
 * untouched list would fail. Device names are tested directly through `collect_monitor`, which
 * turns one monitor's raw details and an index into a list entry.
 */
#include "windows/monitor_list.hpp"

#include <gtest/gtest.h>

#include "desktop_fixture.hpp"

namespace zorvane::windows {
namespace {

using namespace testing;

TEST(Monitors, PrimaryFirstThenLeftToRightThenTopToBottom) {
  Scenario s;
  // DISPLAY1 is primary and comes first although DISPLAY2 lies further left at -1280. DISPLAY3 and
  // DISPLAY4 share x = 1920, so the top edge decides: -900 comes before 0.
  s.monitors = {monitor(11, Rect{1920, 0, 3840, 1080}, false, u"\\\\.\\DISPLAY3"),
                monitor(12, Rect{0, 0, 1920, 1080}, true, u"\\\\.\\DISPLAY1", Rect{0, 0, 1920, 1040}),
                monitor(13, Rect{-1280, 0, 0, 1024}, false, u"\\\\.\\DISPLAY2", Rect{-1280, 30, 0, 1024}),
                monitor(14, Rect{1920, -900, 3520, 0}, false, u"\\\\.\\DISPLAY4")};
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = list_monitors(desktop);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].name, "Display 1 \xC2\xB7 Primary");
  EXPECT_EQ(listed[0].id, "\\\\.\\DISPLAY1");
  EXPECT_EQ(listed[1].id, "\\\\.\\DISPLAY2");
  EXPECT_EQ(listed[1].name, "Display 2");
  EXPECT_EQ(listed[1].x, -1280);
  EXPECT_EQ(listed[1].workY, 30);
  // The work area runs from 30 to 1024, which makes 994 rows; the height is a difference, not the
  // bottom edge.
  EXPECT_EQ(listed[1].workHeight, 994);
  EXPECT_EQ(listed[2].id, "\\\\.\\DISPLAY4");  // same x as DISPLAY3, higher up
  EXPECT_EQ(listed[3].id, "\\\\.\\DISPLAY3");
  for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].index, i);

  EXPECT_EQ(
      monitors_to_json({listed[1]}),
      "[{\"id\":\"\\\\\\\\.\\\\DISPLAY2\",\"name\":\"Display 2\",\"index\":1,\"x\":-1280,\"y\":0,"
      "\"width\":1280,\"height\":1024,\"workX\":-1280,\"workY\":30,\"workWidth\":1280,\"workHeight\":994,"
      "\"primary\":false}]");
  EXPECT_EQ(monitors_to_json({}), "[]");
}

TEST(Monitors, EqualPositionsKeepTheDesktopsOrderAndUnreadableOnesLeaveNoGap) {
  Scenario s;
  // The unreadable monitor is the primary one and stands first, so the remaining two must be
  // numbered from the start again.
  auto unreadable = monitor(1, Rect{0, 0, 1920, 1080}, true, u"PRIMARY");
  unreadable.info_fails = true;
  // Both share one position. B stays ahead of A, which a sort that fell back on the name or did
  // not keep equal entries in order could break.
  s.monitors = {unreadable, monitor(2, Rect{500, 0, 900, 400}, false, u"B"),
                monitor(3, Rect{500, 0, 900, 400}, false, u"A")};
  platform::sim::SimulatedDesktop desktop(s);
  const auto listed = list_monitors(desktop);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, "B");
  EXPECT_EQ(listed[0].name, "Display 1");
  EXPECT_EQ(listed[1].id, "A");
  EXPECT_EQ(listed[1].index, 1u);
}

TEST(Monitors, DeviceNameStopsAtNulOrTakesAll32Units) {
  platform::MonitorInfo info;
  // 32 units without a terminator: the reader must stop at the end of the text by itself.
  info.device_name = std::u16string(32, u'X');
  EXPECT_EQ(collect_monitor(info, 0).id, std::string(32, 'X'));
  // The length of 9 is given because the literal contains a NUL: four units, the NUL and four
  // more. Without it the string would end at DISP and the test would prove nothing.
  info.device_name = std::u16string(u"DISP\0junk", 9);
  EXPECT_EQ(collect_monitor(info, 0).id, "DISP");
}

}  // namespace
}  // namespace zorvane::windows
