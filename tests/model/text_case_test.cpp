#include "model/text_case.hpp"

#include <gtest/gtest.h>

namespace zorvane::model {
namespace {

TEST(CompareNamesIgnoringCase, OrdersByLowerCasedBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  const Case cases[] = {
      {"apple", "Banana", true},   {"Banana", "apple", false}, {"ABC", "abc", false},
      {"abc", "ABC", false},       {"ab", "abc", true},        {"zebra", "\xC3\x84rger", true},  // ASCII first
      {"", "a", true},             {"a", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_names_ignoring_case(c.a, c.b), c.before) << c.a << " vs " << c.b;
  }
}

TEST(ToLowerFull, AppliesFullMappingAndFinalSigma) {
  EXPECT_EQ(to_lower_full("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");                  // "ΟΣ" -> "ος"
  EXPECT_EQ(to_lower_full("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");                  // "ΣΟ" -> "σο"
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");                                 // "İ" -> "i̇"
}

TEST(TrimUnicodeWhiteSpace, TrimsWhiteSpacePropertyOnly) {
  EXPECT_EQ(trim_unicode_white_space("  a b \t\n"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\xE3\x80\x80x\xC2\xA0"), "x");  // ideographic space, no-break space
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero-width space is not White_Space
  EXPECT_EQ(trim_unicode_white_space("   "), "");
}

}  // namespace
}  // namespace zorvane::model
