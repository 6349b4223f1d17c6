/*
 * Checks the text helpers on UTF-8 input, written as byte escapes where it leaves ASCII. The cases
 * separate helpers that follow Unicode rules, for lower-casing, trimming and counting characters,
 * from the comparison that folds ASCII letters alone.
 */
#include "model/text_case.hpp"

#include <gtest/gtest.h>

namespace zorvane::model {
namespace {

// "ABC" and "abc" answer false both ways round, so they rank as equal. The capital in the last
// name of the "zebra" row lowers to bytes C3 A4, and C3 is above the 7A of z.
TEST(CompareNamesIgnoringCase, OrdersByLowerCasedBytes) {
  struct Order {
    const char* a;
    const char* b;
    bool before;
  };
  const Order cases[] = {
      {"apple", "Banana", true}, {"Banana", "apple", false}, {"ABC", "abc", false},
      {"abc", "ABC", false},     {"ab", "abc", true},        {"zebra", "\xC3\x84rger", true},  // ASCII first
      {"", "a", true},           {"a", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_names_ignoring_case(c.a, c.b), c.before) << c.a << " vs " << c.b;
  }
}

TEST(ToLowerFull, AppliesFullMappingAndFinalSigma) {
  EXPECT_EQ(to_lower_full("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // "ΟΣ" -> "ος"
  EXPECT_EQ(to_lower_full("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // "ΣΟ" -> "σο"
  // Two bytes become three, so the result can be longer than the input.
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");                 // "İ" -> "i̇"
  // The literal is split because a hex escape takes every hex digit that follows; joined, the C of
  // COLE would be read as part of the escape.
  EXPECT_EQ(to_lower_full("\xC3\x89"
                          "COLE.EXE"),
            "\xC3\xA9"
            "cole.exe");  // ASCII letters beside others
  EXPECT_EQ(to_lower_full("C:\\Program Files\\App.EXE"), "c:\\program files\\app.exe");
}

TEST(TrimUnicodeWhiteSpace, TrimsWhiteSpacePropertyOnly) {
  EXPECT_EQ(trim_unicode_white_space("  a b \t\n"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\xE3\x80\x80x\xC2\xA0"), "x");  // ideographic space, no-break space
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8Bx"),
            "\xE2\x80\x8Bx");  // zero-width space is not White_Space
  EXPECT_EQ(trim_unicode_white_space("   "), "");
}

TEST(FirstCodePoints, CountsCharactersNotBytes) {
  EXPECT_EQ(first_code_points("abc", 2), "ab");
  EXPECT_EQ(first_code_points("ab", 5), "ab");
  // The three characters take 2 + 3 + 4 = 9 bytes, so a cut by bytes would end inside the second
  // one.
  EXPECT_EQ(first_code_points("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 3),
            "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // é € 😀
  EXPECT_EQ(first_code_points("\xC3\xA9", 0), "");
}

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equals_ignoring_ascii_case("C:\\Apps\\Tool.EXE", "c:\\apps\\tool.exe"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));  // é and É
  EXPECT_FALSE(equals_ignoring_ascii_case("ab", "abc"));
  EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));  // differ by the case bit, but are no letters
}

}  // namespace
}  // namespace zorvane::model
