#pragma once

// The system's codes for a shortcut: the MOD_ flags and the virtual-key code
// RegisterHotKey takes, from the combination the shortcut text names.

#include <cstdint>
#include <optional>

#include "model/shortcut_normalizer.hpp"

namespace zorvane::platform::win32 {

struct HotKey {
  unsigned modifiers = 0;  // MOD_CONTROL, MOD_ALT, MOD_SHIFT, MOD_WIN (without MOD_NOREPEAT)
  unsigned virtual_key = 0;

  // The fixed id of the combination: the modifiers above the key's code, so it
  // stays below 0x1000, well inside the range an application may register.
  std::uint32_t id() const { return (modifiers << 8) | virtual_key; }
};

// The codes for a parsed shortcut, or nothing for a key this table lacks.
std::optional<HotKey> hot_key(const model::Shortcut& shortcut);

}  // namespace zorvane::platform::win32
