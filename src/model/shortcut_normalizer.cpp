/*
 * Turns a shortcut as a person types it into one canonical text, or refuses it with a one-sentence
 * message. parse_shortcut trims and bounds the text, splits it at "+" and lets classify_part look
 * each part up in the alias tables. It gathers a set of modifiers and a single key, rebuilds the
 * text from them in modifier order, and last compares the combination with the reserved ones.
 * normalize_shortcut runs the same path and keeps just the text. No state survives a call, so the
 * outcome depends on the input alone.
 */
#include "model/shortcut_normalizer.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "model/text_case.hpp"

namespace zorvane::model {

namespace {

// Counted in bytes, not characters, and applied twice by parse_shortcut: to the trimmed input and
// to the canonical text.
constexpr std::size_t kMaxShortcutBytes = 80;
constexpr unsigned kMaxFunctionKey = 24;

constexpr std::string_view kEmptyOrTooLongMessage = "Choose a shortcut containing modifiers and one key.";
constexpr std::string_view kUnsupportedKeyPrefix = "Unsupported shortcut key: ";
constexpr std::string_view kSecondKeyMessage = "A shortcut can contain only one non-modifier key.";
constexpr std::string_view kIncompleteMessage = "Use at least one modifier and one key.";
constexpr std::string_view kReservedMessage =
    "That shortcut is reserved by Windows or unsafe for the Tessal.";

// Combinations Windows keeps for itself or that would lock the user out.
constexpr std::array<std::string_view, 4> kReservedCombinations = {"Alt+Tab", "Alt+F4", "Super+L",
                                                                   "Ctrl+Shift+Escape"};

// The alias side must be lower-case, because classify_part lower-cases the part before comparing;
// an entry with a capital would never match.
struct Alias {
  std::string_view alias;
  std::string_view canonical;
};

// Each canonical name here must match a modifier_name result exactly, case included. Otherwise
// modifier_from_name finds nothing and classify_part hands back a Part that parse_shortcut takes
// for a key with empty text.
constexpr Alias kModifierAliases[] = {
    {"ctrl", "Ctrl"},  {"control", "Ctrl"}, {"cmdorctrl", "Ctrl"}, {"commandorcontrol", "Ctrl"},
    {"alt", "Alt"},    {"option", "Alt"},   {"shift", "Shift"},    {"super", "Super"},
    {"meta", "Super"}, {"win", "Super"},    {"windows", "Super"},
};

constexpr Alias kNamedKeyAliases[] = {
    {"space", "Space"}, {"spacebar", "Space"},   {"esc", "Escape"}, {"escape", "Escape"},
    {"enter", "Enter"}, {"tab", "Tab"},          {"up", "Up"},      {"arrowup", "Up"},
    {"down", "Down"},   {"arrowdown", "Down"},   {"left", "Left"},  {"arrowleft", "Left"},
    {"right", "Right"}, {"arrowright", "Right"},
};

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_lower_letter(char c) { return c >= 'a' && c <= 'z'; }

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_ascii_lower_letter(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::optional<Modifier> modifier_from_name(std::string_view name) {
  for (Modifier m : kAllModifiers) {
    if (modifier_name(m) == name) return m;
  }
  return std::nullopt;
}

// The value of "f" followed by decimal digits when it names F1 to F24. Any number
// of digits is accepted without overflow: leading zeros are skipped and more than
// two significant digits is always out of range.
std::optional<unsigned> function_key_number(std::string_view lowered) {
  // A lone "f" is the letter key, not a function key, so at least one digit has to follow.
  if (lowered.size() < 2 || lowered.front() != 'f') return std::nullopt;
  std::string_view digits = lowered.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), is_ascii_digit)) return std::nullopt;
  const std::size_t first_significant = digits.find_first_not_of('0');
  if (first_significant == std::string_view::npos) return std::nullopt;  // F0, F00, ...
  digits.remove_prefix(first_significant);
  if (digits.size() > 2) return std::nullopt;
  unsigned value = 0;
  // At most two digits are left and the first is not zero, so the value lies between 1 and 99:
  // "f024" gives 24, while "f25" gives 25 and is refused below.
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value > kMaxFunctionKey) return std::nullopt;
  return value;
}

// Either a modifier or a key: when modifier is set, key keeps its defaults and is not to be read.
struct Part {
  std::optional<Modifier> modifier;
  ShortcutKey key;
};

// The canonical meaning of one trimmed, non-empty part, or nothing when it is no
// accepted alias.
std::optional<Part> classify_part(std::string_view part) {
  const std::string lowered = to_ascii_lower(part);
  for (const Alias& a : kModifierAliases) {
    if (lowered == a.alias) return Part{modifier_from_name(a.canonical), {}};
  }
  for (const Alias& a : kNamedKeyAliases) {
    if (lowered == a.alias) return Part{std::nullopt, {ShortcutKeyKind::kNamed, std::string(a.canonical), 0}};
  }
  // Single characters are settled here, so punctuation or a stray byte is refused without reaching
  // the function-key test.
  if (lowered.size() == 1) {
    const char c = lowered.front();
    if (is_ascii_lower_letter(c))
      return Part{std::nullopt, {ShortcutKeyKind::kLetter, ascii_upper(lowered), 0}};
    if (is_ascii_digit(c)) return Part{std::nullopt, {ShortcutKeyKind::kDigit, lowered, 0}};
    return std::nullopt;
  }
  if (const auto number = function_key_number(lowered)) {
    // The text keeps the digits as written while the number drops leading zeros: "f05" becomes
    // "F05" with number 5.
    return Part{std::nullopt, {ShortcutKeyKind::kFunction, ascii_upper(lowered), *number}};
  }
  return std::nullopt;
}

// Compared by combination rather than by spelling, so that a function key written
// with leading zeros (Alt+F04) cannot get past the Alt+F4 rule.
bool is_reserved(const Shortcut& shortcut) {
  std::string comparable;
  // Walking kAllModifiers fixes the order whatever order the user typed, so entries of
  // kReservedCombinations must be spelled in that order too. The whole combination has to match:
  // Ctrl+Alt+F4 is not caught by Alt+F4.
  for (Modifier m : kAllModifiers) {
    if (shortcut.modifiers.contains(m)) {
      comparable += modifier_name(m);
      comparable += '+';
    }
  }
  if (shortcut.key.kind == ShortcutKeyKind::kFunction) {
    comparable += 'F';
    comparable += std::to_string(shortcut.key.function_number);
  } else {
    comparable += shortcut.key.text;
  }
  return std::any_of(
      kReservedCombinations.begin(), kReservedCombinations.end(),
      [&](std::string_view reserved) { return equals_ignoring_ascii_case(comparable, reserved); });
}

}  // namespace

std::string_view modifier_name(Modifier modifier) {
  switch (modifier) {
    case Modifier::kCtrl:
      return "Ctrl";
    case Modifier::kAlt:
      return "Alt";
    case Modifier::kShift:
      return "Shift";
    case Modifier::kSuper:
      return "Super";
  }
  // Reached only by a value outside the four enumerators.
  return {};
}

bool modifier_sort_rank(std::string_view a, std::string_view b) {
  const auto rank = [](std::string_view name) {
    const auto m = modifier_from_name(name);
    // A name that is no modifier gets rank 4, one past kSuper, and so sorts last.
    return m ? static_cast<unsigned>(*m) : static_cast<unsigned>(std::size(kAllModifiers));
  };
  return rank(a) < rank(b);
}

Result<Shortcut> parse_shortcut(std::string_view text) {
  // Trimming comes before the size test, so surrounding white space does not count towards the
  // limit.
  const std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty() || trimmed.size() > kMaxShortcutBytes)
    return make_error(std::string(kEmptyOrTooLongMessage));

  Shortcut shortcut;
  std::vector<std::string_view> modifier_names;
  bool have_key = false;
  std::size_t start = 0;
  // Using <= lets the loop see the empty part after a trailing "+". The last part sets start to
  // size + 1, which ends the loop.
  while (start <= trimmed.size()) {
    std::size_t plus = trimmed.find('+', start);
    if (plus == std::string_view::npos) plus = trimmed.size();
    const std::string_view part = trim_unicode_white_space(trimmed.substr(start, plus - start));
    start = plus + 1;
    // Empty parts are skipped rather than refused, so "Ctrl++A" reads as "Ctrl+A".
    if (part.empty()) continue;

    std::optional<Part> meaning = classify_part(part);
    // Quotes the part with the user's own spelling, not the lower-cased form used for the lookup.
    if (!meaning) return make_error(std::string(kUnsupportedKeyPrefix) + std::string(part));
    if (meaning->modifier) {
      // A repeated modifier is dropped silently: "ctrl+control+a" gives "Ctrl+A". The names pushed
      // are therefore distinct, at most four, and they view string literals, so they outlive the
      // loop.
      if (!shortcut.modifiers.contains(*meaning->modifier)) {
        shortcut.modifiers.insert(*meaning->modifier);
        modifier_names.push_back(modifier_name(*meaning->modifier));
      }
      continue;
    }
    // Even the same key twice is refused, as in "Ctrl+A+A".
    if (have_key) return make_error(std::string(kSecondKeyMessage));
    shortcut.key = std::move(meaning->key);
    have_key = true;
  }
  // Catches "Ctrl+Alt" and "A" alike, and upholds the rule that a returned Shortcut has a
  // modifier.
  if (shortcut.modifiers.empty() || !have_key) return make_error(std::string(kIncompleteMessage));

  std::stable_sort(modifier_names.begin(), modifier_names.end(), modifier_sort_rank);
  for (std::string_view name : modifier_names) {
    shortcut.text += name;
    shortcut.text += '+';
  }
  shortcut.text += shortcut.key.text;
  // An alias may be shorter than its canonical name ("win" for "Super"); the
  // canonical text must pass the same limit, or it could not be read back.
  if (shortcut.text.size() > kMaxShortcutBytes) return make_error(std::string(kEmptyOrTooLongMessage));

  if (is_reserved(shortcut)) return make_error(std::string(kReservedMessage));
  return shortcut;
}

Result<std::string> normalize_shortcut(std::string_view text) {
  Result<Shortcut> parsed = parse_shortcut(text);
  // The refusal is passed on unchanged, so callers see the message parse_shortcut chose.
  if (!parsed) return std::move(parsed).take_error();
  return std::move(parsed.value().text);
}

bool same_shortcut_text(std::string_view a, std::string_view b) { return equals_ignoring_ascii_case(a, b); }

}  // namespace zorvane::model
