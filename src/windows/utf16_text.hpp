#pragma once

// Texts that the desktop hands over as raw UTF-16 (titles, class names, device
// names, image paths) are decoded (platform/unicode_units.hpp) before they
// reach JSON; these are the helpers that go with them.

#include <string>
#include <string_view>

namespace zorvane::windows {

// model::to_lower_full(utf8) appended to `out`; ASCII text, the usual case for
// titles and paths, is folded in place without a temporary.
void append_lower_full(std::string& out, std::string_view utf8);

// The units up to the first NUL, or all of them when there is none.
std::u16string_view up_to_nul(std::u16string_view units);

}  // namespace zorvane::windows
