#pragma once

// The exact text forms that the settings writer produces for strings and 32-bit
// floats. nlohmann's own dump does not give them (it escapes differently and
// prints floats through double), so the settings JSON is written with these.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvane::json {

// Appends `text` as a quoted JSON string. Works byte by byte: only the quotation
// mark, the backslash and bytes below 0x20 are escaped; every other byte,
// including 0x7F and non-ASCII UTF-8, is copied unchanged.
void append_json_string(std::string& out, std::string_view text);
// The first byte from `p` that a JSON string must escape (the quotation mark,
// the backslash, a byte below 0x20), or `end`; with `stop_at_non_ascii` also
// the first byte of 0x80 or above. Tests eight bytes at a time.
const char* find_string_special(const char* p, const char* end, bool stop_at_non_ascii);
// The same into a buffer that has json_string_size(text) bytes free; returns
// the end of what was written.
char* write_json_string(char* out, std::string_view text);
std::size_t json_string_size(std::string_view text);

// Appends the shortest decimal text that reads back as the same 32-bit value:
// plain notation for decimal exponents -6 to 12 (0.55, 1.0, 123456790.0),
// exponent notation otherwise (1e-7, 1e+13, 3.4028235e+38); NaN and the
// infinities become null.
void append_float32(std::string& out, float value);
// The same into a buffer of at least kMaxFloat32TextSize bytes; returns the end.
char* write_float32(char* out, float value);
// The longest form is 17 bytes: "-0.000001" and eight more digits.
inline constexpr std::size_t kMaxFloat32TextSize = 24;

void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);

}  // namespace zorvane::json
