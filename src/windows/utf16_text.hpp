#pragma once

// Texts that the desktop hands over as raw UTF-16 (titles, class names, device
// names, image paths) are decoded before they reach JSON.

#include <string>
#include <string_view>

namespace zorvane::windows {

// UTF-8 of the units; an unpaired surrogate becomes U+FFFD so that every
// reply can be written.
std::string utf8_from_utf16(std::u16string_view units);

// UTF-16 of UTF-8 text; an ill-formed sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

// model::to_lower_full(utf8) appended to `out`; ASCII text, the usual case for
// titles and paths, is folded in place without a temporary.
void append_lower_full(std::string& out, std::string_view utf8);

// The units up to the first NUL, or all of them when there is none.
std::u16string_view up_to_nul(std::u16string_view units);

}  // namespace zorvane::windows
