#pragma once

// UTF-16 units to UTF-8 for the platform layer, which hands Windows texts to
// POSIX calls (paths, argv entries).

#include <string>
#include <string_view>

namespace zorvane::platform {

// An unpaired surrogate becomes U+FFFD.
std::string utf8_from_units(std::u16string_view units);

}  // namespace zorvane::platform
