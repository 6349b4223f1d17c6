#pragma once

// The one written form of a keyboard shortcut that the settings, the shortcut
// commands and the global-shortcut service share: modifiers in the order Ctrl,
// Alt, Shift, Super, then exactly one key, joined by "+" (e.g. "Ctrl+Alt+Space").
// Pure functions: no state, no registration with the system.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zorvane::model {

// Declared in canonical order; the value is the modifier's rank.
enum class Modifier : std::uint8_t { kCtrl = 0, kAlt = 1, kShift = 2, kSuper = 3 };

inline constexpr Modifier kAllModifiers[] = {Modifier::kCtrl, Modifier::kAlt, Modifier::kShift,
                                             Modifier::kSuper};

// "Ctrl", "Alt", "Shift" or "Super".
std::string_view modifier_name(Modifier modifier);

// Ordering of modifier names: true when `a` ranks before `b` in Ctrl, Alt,
// Shift, Super. A name that is no modifier ranks after all of them.
bool modifier_sort_rank(std::string_view a, std::string_view b);

class ModifierSet {
 public:
  bool contains(Modifier m) const { return (bits_ & bit(m)) != 0; }
  void insert(Modifier m) { bits_ = static_cast<std::uint8_t>(bits_ | bit(m)); }
  bool empty() const { return bits_ == 0; }
  bool operator==(const ModifierSet&) const = default;

 private:
  static std::uint8_t bit(Modifier m) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m)); }
  std::uint8_t bits_ = 0;
};

enum class ShortcutKeyKind : std::uint8_t {
  kLetter,    // "A" to "Z"
  kDigit,     // "0" to "9"
  kFunction,  // "F1" to "F24", digits as written ("F05")
  kNamed,     // Space, Escape, Enter, Tab, Up, Down, Left, Right
};

struct ShortcutKey {
  ShortcutKeyKind kind = ShortcutKeyKind::kLetter;
  std::string text;              // the key as it appears in the canonical text
  unsigned function_number = 0;  // 1 to 24 for a function key, else 0
};

struct Shortcut {
  ModifierSet modifiers;  // never empty
  ShortcutKey key;
  std::string text;  // the canonical written form
};

// The combination a shortcut text stands for, with its canonical text, or the
// one-sentence message that refuses it.
Result<Shortcut> parse_shortcut(std::string_view text);

// The canonical text of `text`, or the message that refuses it. A canonical text
// normalises to itself.
Result<std::string> normalize_shortcut(std::string_view text);

// Whether two canonical texts name the same shortcut: they are compared
// ignoring ASCII case.
bool same_shortcut_text(std::string_view a, std::string_view b);

}  // namespace zorvane::model
