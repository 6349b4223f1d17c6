#pragma once

// The program's one conversion between UTF-8 and the UTF-16 units Windows
// texts are made of (titles, paths, registry names, argv entries). Neither
// direction fails: what cannot be converted becomes U+FFFD, so every text can
// still be shown, logged and written as JSON.

#include <string>
#include <string_view>

namespace zorvane::platform {

// An unpaired surrogate becomes U+FFFD.
std::string utf8_from_units(std::u16string_view units);

// Each ill-formed sequence (a stray or missing continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF) becomes U+FFFD, one per bad byte.
std::u16string units_from_utf8(std::string_view utf8);

}  // namespace zorvane::platform
