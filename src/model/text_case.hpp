#pragma once

// Unicode text helpers shared by the settings normalisation and the desktop
// integration (lists sorted by name, paths lower-cased as keys).

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::model {

// Full Unicode lower-case mapping (with the final-sigma rule) of UTF-8 text.
// Ill-formed input sequences become U+FFFD.
std::string to_lower_full(std::string_view utf8);

// True when `a` sorts strictly before `b` after both are lower-cased with the
// full mapping and compared as UTF-8 bytes (a prefix sorts first).
bool compare_names_ignoring_case(std::string_view a, std::string_view b);

// Whether a code point has the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// `utf8` without leading and trailing White_Space characters.
std::string_view trim_unicode_white_space(std::string_view utf8);

// The first `count` characters (Unicode scalar values) of `utf8`; a well-formed
// sequence is never split, an ill-formed one counts as one character.
std::string_view first_code_points(std::string_view utf8, std::size_t count);

// ASCII letters A-Z lower-cased; every other byte unchanged.
std::string to_ascii_lower(std::string_view text);

// Equal lengths and equal bytes once ASCII letters are folded; other bytes,
// non-ASCII letters included, must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace zorvane::model
