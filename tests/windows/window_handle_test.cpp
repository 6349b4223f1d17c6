/*
 * Checks the conversions between window handles and decimal text, and between UTF-16 units and
 * UTF-8. Handles must survive a round trip over the full signed 64-bit range, and text that is no
 * exact number is refused with one fixed message. Broken text is never refused: the faulty unit or
 * byte is replaced and the rest is kept.
 */
#include "windows/window_handle.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/unicode_units.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::windows {
namespace {

// One optional sign and then ASCII digits, nothing around them. Leading zeros are fine, so "007"
// gives 7, but a value one past either limit is refused, not wrapped or clamped.
TEST(WindowHandleText, ParsesTheStrictFormOnly) {
  struct Case {
    const char* text;
    std::optional<WindowHandle> expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"+42", 42},
      {"007", 7},
      {"-0", 0},
      {"0", 0},
      {"-9223372036854775808", std::numeric_limits<WindowHandle>::min()},
      {"9223372036854775807", std::numeric_limits<WindowHandle>::max()},
      {"-9223372036854775809", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-4", std::nullopt},
      {" 42", std::nullopt},
      {"42 ", std::nullopt},
      {"4 2", std::nullopt},
      {"4.2", std::nullopt},
      {"0x2A", std::nullopt},
      {"1e3", std::nullopt},
      {"\xD9\xA4", std::nullopt},  // an Arabic-Indic digit is not an ASCII digit
  };
  for (const auto& c : cases) {
    auto parsed = parse_window_handle(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.value(), *c.expected) << c.text;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.error(), "The selected window is no longer valid.") << c.text;
    }
  }
}

TEST(WindowHandleText, WritesWhatTheParseReadsBack) {
  for (const WindowHandle h :
       {WindowHandle{0}, WindowHandle{-1}, WindowHandle{65552}, std::numeric_limits<WindowHandle>::min(),
        std::numeric_limits<WindowHandle>::max()}) {
    const auto text = window_handle_text(h);
    EXPECT_EQ(parse_window_handle(text).value(), h);
  }
  EXPECT_EQ(window_handle_text(-12), "-12");
}

TEST(Utf16Text, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::u16string lone_high = {u'a', 0xD83D, u'b'};
  const std::u16string lone_low = {0xDE00};
  const std::u16string pair = {0xD83D, 0xDE00};
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one.
  EXPECT_EQ(platform::utf8_from_units(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(platform::utf8_from_units(lone_low), "\xEF\xBF\xBD");
  EXPECT_EQ(platform::utf8_from_units(pair), "\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::units_from_utf8("\xF0\x9F\x98\x80"), pair);
  // The byte FF can never occur in UTF-8, so it becomes a single U+FFFD and the "a" before it
  // stays.
  EXPECT_EQ(platform::units_from_utf8("a\xFF"), (std::u16string{u'a', 0xFFFD}));
}

}  // namespace
}  // namespace zorvane::windows
