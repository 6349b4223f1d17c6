/*
 * Checks how typed shortcut text becomes one canonical spelling or is refused with a message for
 * the user. A table drives normalize_shortcut through aliases, length limits, part counts, unknown
 * keys and reserved combinations, and feeds each accepted result back in. The later tests look at
 * the structured result of parse_shortcut, the order of modifiers and the comparison of two
 * shortcut texts.
 */
#include "model/shortcut_normalizer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorvane::model {
namespace {

// The messages are spelled out in full because the table compares them as exact text; a change of
// wording has to be made here as well.
const std::string kChoose = "Choose a shortcut containing modifiers and one key.";
const std::string kIncomplete = "Use at least one modifier and one key.";
const std::string kSecondKey = "A shortcut can contain only one non-modifier key.";
const std::string kReserved = "That shortcut is reserved by Windows or unsafe for the Tessal.";
// The part is echoed trimmed but in its typed letter case, so " Delete " is reported as Delete and
// "delete" as delete.
std::string unsupported(const std::string& part) { return "Unsupported shortcut key: " + part; }

struct Case {
  std::string input;
  std::string expected;  // the canonical text, or the message
  // Tells which side of the result the expected text is compared with: the value when true, the
  // error when false.
  bool ok;
};

// The rows also fix the order of the checks. Parts are judged from left to right, and an unknown
// name is reported before a second key, so "ctrl+a+foo" names foo while "a+b+foo" already stops at
// b. A missing modifier is noticed only after the parts, so "a+b" complains of the second key. The
// limit applies twice: "meta+f", 73 zeros and "1" make 80 bytes, but the canonical "Super+F" form
// has 81 and is refused; with one zero less it has exactly 80 and passes.
TEST(NormalizeShortcut, TableOfCases) {
  const Case cases[] = {
      // aliases, letter case and modifier order
      {"ctrl+alt+space", "Ctrl+Alt+Space", true},
      {" Shift + control + k ", "Ctrl+Shift+K", true},
      {"alt+ctrl+space", "Ctrl+Alt+Space", true},
      {"CmdOrCtrl+F5", "Ctrl+F5", true},
      {"commandorcontrol+option+7", "Ctrl+Alt+7", true},
      {"CONTROL+a", "Ctrl+A", true},
      {"win+e", "Super+E", true},
      {"meta+shift+arrowleft", "Shift+Super+Left", true},
      {"super+windows+up", "Super+Up", true},
      {"Ctrl+Alt+Shift+Super+Z", "Ctrl+Alt+Shift+Super+Z", true},
      {"super+shift+alt+ctrl+0", "Ctrl+Alt+Shift+Super+0", true},
      {"ctrl+esc", "Ctrl+Escape", true},
      {"ctrl+ENTER", "Ctrl+Enter", true},
      {"shift+tab", "Shift+Tab", true},
      {"alt+arrowdown", "Alt+Down", true},
      {"alt+ArrowRight", "Alt+Right", true},
      {"control+spacebar", "Ctrl+Space", true},
      {"ctrl+f", "Ctrl+F", true},
      {"ctrl+f05", "Ctrl+F05", true},
      {"ctrl+F24", "Ctrl+F24", true},
      {"ctrl+shift+alt+escape", "Ctrl+Alt+Shift+Escape", true},
      {"Ctrl+Alt+Space", "Ctrl+Alt+Space", true},
      // repeated modifiers and empty parts are dropped silently
      {"ctrl+ctrl+a", "Ctrl+A", true},
      {"ctrl+control+a", "Ctrl+A", true},
      {"ctrl++a", "Ctrl+A", true},
      {"+ctrl+ +a+", "Ctrl+A", true},
      // white space is Unicode White_Space, for the whole text and for each part
      {"\xE3\x80\x80"
       "ctrl+\xC2\xA0"
       "a\t\n",
       "Ctrl+A", true},
      // length of the trimmed text
      {"", kChoose, false},
      {" \t ", kChoose, false},
      {"ctrl+" + std::string(76, 'a'), kChoose, false},  // 81 bytes: refused before any part is read
      {"ctrl+f" + std::string(73, '0') + "1", "Ctrl+F" + std::string(73, '0') + "1",
       true},  // exactly 80 bytes
      {"  ctrl+f" + std::string(73, '0') + "1  ", "Ctrl+F" + std::string(73, '0') + "1", true},
      {"ctrl+f" + std::string(74, '0') + "1", kChoose, false},  // 81 bytes
      // the canonical text is held to the same limit: "meta" grows to "Super"
      {"meta+f" + std::string(73, '0') + "1", kChoose, false},
      {"meta+f" + std::string(72, '0') + "1", "Super+F" + std::string(72, '0') + "1", true},
      // modifier and key counts
      {"+", kIncomplete, false},
      {"ctrl", kIncomplete, false},
      {"a", kIncomplete, false},
      {"ctrl+shift", kIncomplete, false},
      {"a+b", kSecondKey, false},
      {"ctrl+a+b", kSecondKey, false},
      {"a+b+foo", kSecondKey, false},
      // unknown parts, reported in their own case, first problem wins
      {"ctrl+a+foo", unsupported("foo"), false},
      {"foo+ctrl+a+b", unsupported("foo"), false},
      {"ctrl+ Delete ", unsupported("Delete"), false},
      {"ctrl+alt+delete", unsupported("delete"), false},
      {"ctrl+f25", unsupported("f25"), false},
      {"ctrl+f0", unsupported("f0"), false},
      {"ctrl+F000", unsupported("F000"), false},
      {"ctrl+f1a", unsupported("f1a"), false},
      {"ctrl+,", unsupported(","), false},
      {"ctrl+\xC3\xA9", unsupported("\xC3\xA9"), false},
      {"ctrl+f\xD9\xA5", unsupported("f\xD9\xA5"), false},  // an Arabic-Indic digit is no digit here
      {"cmd+a", unsupported("cmd"), false},
      {"command+a", unsupported("command"), false},
      {"opt+a", unsupported("opt"), false},
      {"ctrl+return", unsupported("return"), false},
      {"ctrl+del", unsupported("del"), false},
      {"ctrl+home", unsupported("home"), false},
      {"ctrl+aa", unsupported("aa"), false},
      // reserved combinations, in any spelling
      {"alt+tab", kReserved, false},
      {"tab+ALT", kReserved, false},
      {"option+TAB", kReserved, false},
      {"ALT+F4", kReserved, false},
      {"alt+f04", kReserved, false},  // the same key as F4
      {"super+l", kReserved, false},
      {"win+L", kReserved, false},
      {"shift+ctrl+esc", kReserved, false},
      {"shift+control+escape", kReserved, false},
      {"alt+shift+tab", "Alt+Shift+Tab", true},  // only the exact combinations are reserved
      {"alt+f14", "Alt+F14", true},
  };
  for (const Case& c : cases) {
    const Result<std::string> result = normalize_shortcut(c.input);
    // This has to hold before the next line, which reads the value or the error according to the
    // expected flag. A mismatch ends the test, so later rows are not tried.
    ASSERT_EQ(result.ok(), c.ok) << "input: " << c.input;
    EXPECT_EQ(c.ok ? result.value() : result.error(), c.expected) << "input: " << c.input;
    if (c.ok) {
      // Canonical text must be a fixed point: "win+e" becomes "Super+E", and that must come back
      // unchanged. Otherwise a shortcut could change its spelling each time it is normalized.
      const Result<std::string> again = normalize_shortcut(result.value());
      ASSERT_TRUE(again.ok()) << result.value();
      EXPECT_EQ(again.value(), result.value());
    }
  }
}

TEST(NormalizeShortcut, OverlongFunctionKeyNumberIsUnsupportedKey) {
  // Far beyond any integer type; must be refused as a key, not overflow.
  const std::string digits(70, '9');
  // The text is 6 + 70 = 76 bytes long, within the limit of 80, so the refusal comes from the key
  // and not from the length check.
  const Result<std::string> result = normalize_shortcut("ctrl+f" + digits);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), unsupported("f" + digits));

  // 2^64 + 5 would wrap to F5 in a 64-bit accumulator.
  const Result<std::string> wrapped = normalize_shortcut("ctrl+f18446744073709551621");
  ASSERT_FALSE(wrapped.ok());
  EXPECT_EQ(wrapped.error(), unsupported("f18446744073709551621"));

  // 2^32 + 1 would wrap to F1 in a 32-bit accumulator.
  EXPECT_FALSE(normalize_shortcut("ctrl+f4294967297").ok());
}

TEST(ParseShortcut, ExposesModifiersAndKey) {
  // Uses an alias, modifiers out of no particular trouble and a padded number, so that one input
  // shows what is rewritten and what is kept.
  const Result<Shortcut> parsed = parse_shortcut("shift+win+f07");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->text, "Shift+Super+F07");
  EXPECT_TRUE(parsed->modifiers.contains(Modifier::kShift));
  EXPECT_TRUE(parsed->modifiers.contains(Modifier::kSuper));
  EXPECT_FALSE(parsed->modifiers.contains(Modifier::kCtrl));
  EXPECT_FALSE(parsed->modifiers.contains(Modifier::kAlt));
  EXPECT_EQ(parsed->key.kind, ShortcutKeyKind::kFunction);
  EXPECT_EQ(parsed->key.text, "F07");
  // The number drops the leading zero that the text keeps, so F07 and F7 differ as text but are
  // both key number 7. The table relies on the same equality when it expects "alt+f04" to be
  // reserved like Alt+F4.
  EXPECT_EQ(parsed->key.function_number, 7u);

  const Result<Shortcut> named = parse_shortcut("ctrl+arrowup");
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named->key.kind, ShortcutKeyKind::kNamed);
  EXPECT_EQ(named->key.text, "Up");
  // Zero marks a key that is not a function key. It cannot be mistaken for a real one, because
  // "f0" is refused as unsupported.
  EXPECT_EQ(named->key.function_number, 0u);

  const Result<Shortcut> letter = parse_shortcut("alt+q");
  ASSERT_TRUE(letter.ok());
  EXPECT_EQ(letter->key.kind, ShortcutKeyKind::kLetter);
  EXPECT_EQ(parse_shortcut("alt+3")->key.kind, ShortcutKeyKind::kDigit);
}

// The function answers whether the first name sorts strictly before the second. Checking the three
// neighbouring pairs covers each step of the canonical order.
TEST(ModifierSortRank, OrdersCtrlAltShiftSuper) {
  EXPECT_TRUE(modifier_sort_rank("Ctrl", "Alt"));
  EXPECT_TRUE(modifier_sort_rank("Alt", "Shift"));
  EXPECT_TRUE(modifier_sort_rank("Shift", "Super"));
  EXPECT_FALSE(modifier_sort_rank("Super", "Ctrl"));
  // Equal names must answer false; a comparison that called a name smaller than itself would break
  // the strict ordering that std::sort requires.
  EXPECT_FALSE(modifier_sort_rank("Alt", "Alt"));
}

TEST(SameShortcutText, IgnoresAsciiCaseOnly) {
  EXPECT_TRUE(same_shortcut_text("Ctrl+Alt+K", "ctrl+alt+k"));
  // Only letter case may differ; leaving out Alt makes it another shortcut.
  EXPECT_FALSE(same_shortcut_text("Ctrl+Alt+K", "Ctrl+K"));
}

}  // namespace
}  // namespace zorvane::model
