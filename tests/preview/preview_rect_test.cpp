/*
 * Checks the way from a JSON list of preview rectangles to whole pixels on the destination window.
 * Reading either gives all rectangles or one error text, whose wording is compared exactly. The
 * later tests take the numbers further: a scale is derived from the window's DPI, applied to the
 * edges, and each edge is then rounded and clamped to 32 bits.
 */
#include "preview/preview_rect.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace zorvane::preview {
namespace {

constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin = std::numeric_limits<std::int32_t>::min();

TEST(PreviewRect, ReadsAllSixKeysIgnoringOthers) {
  // The handle stays text at this stage, so "+12" is kept with its sign. The unknown key "extra"
  // is skipped without an error.
  auto rects = read_preview_rects(nlohmann::json::parse(
      R"([{"hwnd":"+12","x":10.5,"y":20,"width":100,"height":50,"opacity":0,"extra":true}])"));
  ASSERT_TRUE(rects.ok()) << rects.error();
  ASSERT_EQ(rects->size(), 1u);
  EXPECT_EQ(rects->at(0).hwnd, "+12");
  EXPECT_EQ(rects->at(0).x, 10.5);
  EXPECT_EQ(rects->at(0).opacity, 0);
  EXPECT_TRUE(read_preview_rects(nlohmann::json::array()).value().empty());
}

TEST(PreviewRect, RefusesFaultsWithTheReadersWording) {
  // Holds five of the six keys and leaves out the opacity, so a row can add a faulty one, or none
  // to get the missing field error.
  const std::string good = R"("hwnd":"1","x":0,"y":0,"width":1,"height":1)";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"[{" + good + R"(,"opacity":256}])",
       "invalid value: integer `256`, expected an unsigned 8-bit integer"},
      {"[{" + good + R"(,"opacity":-1}])", "invalid value: integer `-1`, expected an unsigned 8-bit integer"},
      {"[{" + good + R"(,"opacity":1.5}])",
       "invalid type: floating point `1.5`, expected an unsigned 8-bit integer"},
      {"[{" + good + "}]", "missing field `opacity`"},
      {R"([{"hwnd":1,"x":0,"y":0,"width":1,"height":1,"opacity":1}])",
       "invalid type: integer `1`, expected a string"},
      {R"([{"hwnd":"1","x":"0","y":0,"width":1,"height":1,"opacity":1}])",
       "invalid type: string \"0\", expected a 64-bit float"},
      {"[{" + good + R"(,"opacity":1,"x":5}])", "duplicate field `x`"},
      {R"({"hwnd":"1"})", "invalid type: object, expected an array"},
      {"[5]", "invalid type: integer `5`, expected struct PreviewRect"},
  };
  for (const auto& c : cases) {
    // Reads from text and not from a parsed value, because a parsed object holds one value for a
    // key and the repeated "x" could no longer be noticed.
    auto rects = read_preview_rects_text(c.text);
    ASSERT_FALSE(rects.ok()) << c.text;
    EXPECT_EQ(rects.error(), c.reason) << c.text;
  }
  // A key repeated in two different elements is no repeat.
  EXPECT_TRUE(read_preview_rects_text("[{" + good + R"(,"opacity":1},{)" + good + R"(,"opacity":2}])").ok());
}

TEST(PreviewRect, RoundsHalfAwayFromZeroAndClamps) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  // Halves move away from zero on both sides. Values beyond the 32-bit range, infinity included,
  // stop at its end, and NaN gives 0, since converting such doubles directly would be undefined.
  const Case cases[] = {{0.5, 1},
                        {-0.5, -1},
                        {15.75, 16},
                        {2.4999, 2},
                        {1e12, kMax},
                        {-1e12, kMin},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), kMax}};
  for (const auto& c : cases) EXPECT_EQ(round_to_pixel(c.value), c.expected) << c.value;
}

TEST(PreviewRect, DestinationIsScaledFromTheSums) {
  EXPECT_EQ(preview_scale(0), 1.0);
  // The scale does not go below 1: 72 / 96 would be 0.75 but gives 1.0, as does a DPI of 0. 144 /
  // 96 gives 1.5.
  EXPECT_EQ(preview_scale(72), 1.0);
  EXPECT_EQ(preview_scale(144), 1.5);
  PreviewRect rect{"1", 10.5, 20, 100, 50, 255};
  // Right and bottom come from position plus size, scaled and then rounded: (10.5 + 100) * 1.5 =
  // 165.75 gives 166, and (20 + 50) * 1.5 = 105. The left edge is 10.5 * 1.5 = 15.75, so 16.
  EXPECT_EQ(destination_rect(rect, 1.5), (DestinationRect{16, 30, 166, 105}));
  EXPECT_EQ(destination_rect(PreviewRect{"1", 0.5, 0, 1, 1, 255}, 1.0), (DestinationRect{1, 0, 2, 1}));
  EXPECT_EQ(destination_rect(PreviewRect{"1", -0.5, 0, 1, 1, 255}, 1.0).left, -1);
}

}  // namespace
}  // namespace zorvane::preview
