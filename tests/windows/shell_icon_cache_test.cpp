/*
 * Asks for icons by file path through a cache and checks the PNG data URLs that come back, the
 * number of shell loads behind them and the release of each icon. A lookup that misses loads the
 * icon from the simulated desktop, converts its pixels and stores the answer, a failure included.
 * The count of `load_file_icon` calls therefore shows whether an answer came from the cache, and
 * `open_icon_count` whether an icon was left open.
 */
#include "windows/shell_icon_cache.hpp"

#include <gtest/gtest.h>

#include "desktop_fixture.hpp"

namespace zorvane::windows {
namespace {

using namespace testing;

class ShellIconsTest : public ::testing::Test {
 protected:
  std::optional<std::string> icon_for(platform::sim::SimulatedDesktop& desktop, const std::string& path) {
    return shell_icon_data_url(desktop, cache_, path);
  }
  // GoogleTest builds a new fixture object for each test, so the cache starts empty every time.
  ShellIconCache cache_;
};

TEST_F(ShellIconsTest, DataUrlCarriesThePixelsRedBlueSwappedFirstRowOnTop) {
  Scenario s;
  SimIcon icon = solid_icon(u"C:\\Apps\\Editor.exe", 2, 2);
  // Four pixels in blue, green, red, alpha order. The first, 10 20 30 255, must come out as 30 20
  // 10 255. The second is fully transparent and must stay so, and the different values in the
  // lower row would reveal a flipped picture.
  icon.bgra = {10, 20, 30, 255, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  s.icons = {icon};
  platform::sim::SimulatedDesktop desktop(s);
  const auto url = icon_for(desktop, "C:\\Apps\\Editor.exe");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->rfind("data:image/png;base64,", 0), 0u);
  const auto png = decode_data_url(*url);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 2u);
  EXPECT_EQ(png->height, 2u);
  // Some pixel has alpha, so every pixel keeps its own, zero included.
  EXPECT_EQ(png->rgba, (std::vector<std::uint8_t>{30, 20, 10, 255, 0, 0, 0, 0, 3, 2, 1, 4, 7, 6, 5, 8}));
  EXPECT_EQ(desktop.open_icon_count(), 0u);
}

TEST_F(ShellIconsTest, AnIconWithoutAnyAlphaBecomesOpaque) {
  Scenario s;
  // Alpha is zero in every pixel, which taken literally would give an invisible icon. Such an
  // image is treated as having no alpha at all, and each pixel becomes 255.
  s.icons = {solid_icon(u"C:\\a.exe", 3, 1, {1, 2, 3, 0})};
  platform::sim::SimulatedDesktop desktop(s);
  const auto png = decode_data_url(icon_for(desktop, "C:\\a.exe").value());
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->rgba, (std::vector<std::uint8_t>{3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}));
}

TEST_F(ShellIconsTest, SecondLookupInAnyLetterCaseComesFromTheCacheFailuresToo) {
  Scenario s;
  s.icons = {solid_icon(u"C:\\Apps\\Editor.exe", 4, 4)};
  platform::sim::SimulatedDesktop desktop(s);
  const auto first = icon_for(desktop, "C:\\Apps\\Editor.exe");
  const auto second = icon_for(desktop, "c:\\APPS\\editor.EXE");
  EXPECT_EQ(first, second);
  // One load for two spellings shows that the cache key ignores letter case.
  EXPECT_EQ(desktop.call_count("load_file_icon"), 1u);

  EXPECT_FALSE(icon_for(desktop, "C:\\missing.exe").has_value());
  EXPECT_FALSE(icon_for(desktop, "C:\\missing.exe").has_value());
  // The missing file adds one load, not two, because the empty answer is stored as well.
  EXPECT_EQ(desktop.call_count("load_file_icon"), 2u);
}

TEST_F(ShellIconsTest, LengthGuardLeavesTheCacheAlone) {
  platform::sim::SimulatedDesktop desktop(Scenario{});
  EXPECT_FALSE(icon_for(desktop, "").has_value());
  // 32767 characters is the longest path accepted. One more, or an empty path, is turned away
  // before the shell or the cache is used; the longest one finds no icon but still leaves an
  // entry.
  EXPECT_FALSE(icon_for(desktop, std::string(32768, 'a')).has_value());
  EXPECT_EQ(cache_.size(), 0u);
  EXPECT_EQ(desktop.call_count("load_file_icon"), 0u);
  EXPECT_FALSE(icon_for(desktop, std::string(32767, 'a')).has_value());
  EXPECT_EQ(cache_.size(), 1u);
}

TEST_F(ShellIconsTest, AFullCacheDropsItsLeastRecentlyUsedQuarterForANewPathOnly) {
  platform::sim::SimulatedDesktop desktop(Scenario{});
  // None of these paths has an icon, so the cache fills with failures, which take up room just
  // like found icons.
  const auto path = [](std::size_t i) { return "C:\\p" + std::to_string(i); };
  for (std::size_t i = 0; i < kShellIconCacheCapacity; ++i) (void)icon_for(desktop, path(i));
  EXPECT_EQ(cache_.size(), kShellIconCacheCapacity);
  (void)icon_for(desktop, "C:\\P7");  // already cached: a hit, which makes it recent
  EXPECT_EQ(cache_.size(), kShellIconCacheCapacity);
  (void)icon_for(desktop, "C:\\new");
  // The new path pushes out a whole quarter and then adds itself. With E for the eviction count,
  // the touched p7 is spared, so the quarter consists of p0 to p6 and p8 to pE. The oldest
  // untouched survivor is thus p(E+1), the one asked for below.
  EXPECT_EQ(cache_.size(), kShellIconCacheCapacity - kShellIconCacheEviction + 1);
  desktop.clear_calls();
  // The touched path and everything newer than the dropped quarter stay; the
  // oldest untouched ones are asked for again.
  for (const std::size_t i : {std::size_t{7}, kShellIconCacheEviction + 1, kShellIconCacheCapacity - 1}) {
    (void)icon_for(desktop, path(i));
  }
  EXPECT_EQ(desktop.call_count("load_file_icon"), 0u);
  (void)icon_for(desktop, path(0));
  (void)icon_for(desktop, path(kShellIconCacheEviction - 1));
  // Both paths were among those dropped, so each costs one load. The cache has room again after
  // the eviction, so neither of them sets off another.
  EXPECT_EQ(desktop.call_count("load_file_icon"), 2u);
}

TEST_F(ShellIconsTest, EveryFailureStageGivesNoneAndReleasesTheIcon) {
  struct Case {
    const char* name;
    SimIcon icon;
    std::optional<platform::sim::Fault> fault;
  };
  SimIcon monochrome = solid_icon(u"C:\\x.exe", 32, 32);
  monochrome.has_colour = false;
  SimIcon short_rows = solid_icon(u"C:\\x.exe", 32, 32);
  // Holds 31 of the 32 rows the size promises, at 4 bytes per pixel.
  short_rows.bgra.resize(32 * 31 * 4);
  const platform::WinError denied = platform::win_error(platform::win_code::access_denied);
  const Case cases[] = {
      {"shell refuses", solid_icon(u"C:\\x.exe", 32, 32), platform::sim::Fault{"load_file_icon", {}, denied}},
      {"monochrome", monochrome, std::nullopt},
      {"wider than 512", solid_icon(u"C:\\x.exe", 513, 32), std::nullopt},
      {"zero height", solid_icon(u"C:\\x.exe", 32, 0), std::nullopt},
      {"size unreadable", solid_icon(u"C:\\x.exe", 32, 32),
       platform::sim::Fault{"colour_bitmap_size", {}, denied}},
      {"short read", short_rows, std::nullopt},
  };
  for (const auto& c : cases) {
    Scenario s;
    s.icons = {c.icon};
    platform::sim::SimulatedDesktop desktop(s);
    if (c.fault) desktop.inject_fault(*c.fault);
    // A cache for each case is needed: they all use the same path, and a shared one would answer
    // the later cases with the first failure.
    ShellIconCache cache;
    EXPECT_FALSE(shell_icon_data_url(desktop, cache, "C:\\x.exe").has_value()) << c.name;
    // The failure is stored at whatever stage it happened, so the same path would not be tried
    // again.
    EXPECT_EQ(cache.size(), 1u) << c.name;
    EXPECT_EQ(desktop.open_icon_count(), 0u) << c.name;
  }
  // Negative sizes count by their magnitude, as the bitmap reports them.
  Scenario s;
  // The two negative sides multiply to 64, so the helper still fills in a full set of pixels.
  s.icons = {solid_icon(u"C:\\x.exe", -8, -8)};
  platform::sim::SimulatedDesktop desktop(s);
  const auto url = icon_for(desktop, "C:\\x.exe");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(decode_data_url(*url)->width, 8u);
}

TEST_F(ShellIconsTest, APoisonedLockSkipsTheCacheButStillAnswers) {
  Scenario s;
  s.icons = {solid_icon(u"C:\\x.exe", 4, 4)};
  platform::sim::SimulatedDesktop desktop(s);
  try {
    // The guard is destroyed while the exception unwinds, and that is what marks the lock as
    // poisoned. Throwing after the guard's scope had ended would leave the lock in order.
    auto guard = cache_.guarded().write();
    throw std::runtime_error("fails while holding the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(icon_for(desktop, "C:\\x.exe").has_value());
  EXPECT_TRUE(icon_for(desktop, "C:\\x.exe").has_value());
  // Two loads for one path show that nothing was read from or kept in the cache, though both
  // lookups succeeded.
  EXPECT_EQ(desktop.call_count("load_file_icon"), 2u);
}

}  // namespace
}  // namespace zorvane::windows
