#pragma once

// The exact text forms that the settings writer produces for strings and 32-bit
// floats. nlohmann's own dump does not give them (it escapes differently and
// prints floats through double), so the settings JSON is written with these.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Inline, as it runs once per escape and settings texts are full of backslashes.
inline const char* find_string_special(const char* p, const char* end, bool stop_at_non_ascii) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  // Sets the high bit of each byte below n (n at most 0x80); a borrow may also
  // mark bytes after a true one, never before it.
  const auto below = [](std::uint64_t word, std::uint64_t n) { return (word - kOnes * n) & ~word; };
  const std::uint64_t non_ascii = stop_at_non_ascii ? ~std::uint64_t{0} : 0;
  while (end - p >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t marks = (below(word, 0x20) | below(word ^ (kOnes * '"'), 1) |
                                 below(word ^ (kOnes * '\\'), 1) | (word & non_ascii)) &
                                kHighBits;
    if (marks != 0) {
      // The lowest mark is exact; in memory order it is the first byte only on a
      // little-endian machine, elsewhere the bytes are looked at one by one.
      if constexpr (std::endian::native == std::endian::little) return p + std::countr_zero(marks) / 8;
      break;
    }
    p += 8;
  }
  for (; p != end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == '"' || byte == '\\' || (stop_at_non_ascii && byte >= 0x80)) break;
  }
  return p;
}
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
