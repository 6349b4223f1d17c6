/*
 * Turns a parsed shortcut into the modifier flags and virtual-key code that RegisterHotKey takes.
 * hot_key first asks virtual_key for the key's code and gives nothing when there is none;
 * otherwise it ORs in the flag of each modifier the shortcut contains. Both tables are constant,
 * so calls share no changing state.
 */
#include "platform/win32/hot_keys.hpp"

#include <windows.h>

#include <string_view>

namespace zorvane::platform::win32 {

namespace {

struct NamedKey {
  std::string_view name;
  unsigned virtual_key;
};

// The normaliser's named keys by their canonical names.
constexpr NamedKey kNamedKeys[] = {
    {"Space", VK_SPACE}, {"Escape", VK_ESCAPE}, {"Enter", VK_RETURN}, {"Tab", VK_TAB},
    {"Up", VK_UP},       {"Down", VK_DOWN},     {"Left", VK_LEFT},    {"Right", VK_RIGHT},
};

struct ModifierFlag {
  model::Modifier modifier;
  unsigned flag;
};

constexpr ModifierFlag kModifierFlags[] = {
    {model::Modifier::kCtrl, MOD_CONTROL},
    {model::Modifier::kAlt, MOD_ALT},
    {model::Modifier::kShift, MOD_SHIFT},
    {model::Modifier::kSuper, MOD_WIN},
};

std::optional<unsigned> virtual_key(const model::ShortcutKey& key) {
  switch (key.kind) {
    case model::ShortcutKeyKind::kLetter:
    case model::ShortcutKeyKind::kDigit:
      // Letters and digits have their upper-case ASCII code as their key code.
      if (key.text.size() != 1) return std::nullopt;
      return static_cast<unsigned char>(key.text[0]);
    case model::ShortcutKeyKind::kFunction:
      if (key.function_number < 1 || key.function_number > 24) return std::nullopt;
      // The function-key codes are consecutive, so F5 gives VK_F1 + 4; the check above keeps the
      // result between VK_F1 and VK_F24.
      return VK_F1 + key.function_number - 1;
    case model::ShortcutKeyKind::kNamed:
      for (const NamedKey& named : kNamedKeys) {
        if (named.name == key.text) return named.virtual_key;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HotKey> hot_key(const model::Shortcut& shortcut) {
  auto code = virtual_key(shortcut.key);
  if (!code) return std::nullopt;
  HotKey key;
  key.virtual_key = *code;
  for (const ModifierFlag& m : kModifierFlags) {
    // Ctrl with Shift gives 2 | 4 = 6; a shortcut without modifiers keeps 0 and is still a result.
    if (shortcut.modifiers.contains(m.modifier)) key.modifiers |= m.flag;
  }
  return key;
}

}  // namespace zorvane::platform::win32
