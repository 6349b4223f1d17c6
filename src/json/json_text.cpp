/*
 * Writes strings, 32-bit floats and integers as JSON text. A string is measured by
 * json_string_size and then written by write_json_string into exactly that much space, so the two
 * must agree on the length of each escape; append_json_string runs them as a pair. Numbers pass
 * through std::to_chars, which ignores the locale, in small stack buffers, and floats are then
 * laid out again from their digits and exponent. The write functions return the end of the text
 * and add no terminating null.
 */
#include "json/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zorvane::json {

namespace {

// How many bytes each byte adds when written inside a JSON string: none for
// bytes that stand for themselves, one for a two-character escape, five for
// "\u00XX".
constexpr std::array<std::uint8_t, 256> kEscapeExtra = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = 5;
  // This must follow the loop above: five of these characters lie below 0x20 and have to drop from
  // five extra bytes to one.
  for (const char c : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) table[static_cast<unsigned char>(c)] = 1;
  return table;
}();

}  // namespace

std::size_t json_string_size(std::string_view text) {
  // The two extra bytes are the enclosing quotes. Four bytes a, quote, b, newline give 4 + 2 + 1 +
  // 1 = 8.
  std::size_t size = text.size() + 2;
  const char* end = text.data() + text.size();
  for (const char* p = find_string_special(text.data(), end, false); p != end;
       p = find_string_special(p + 1, end, false)) {
    size += kEscapeExtra[static_cast<unsigned char>(*p)];
  }
  return size;
}

// The caller provides at least json_string_size(text) bytes at `out`; nothing here checks the
// space.
char* write_json_string(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  // Runs of bytes that need no escape are copied whole; most texts are one run.
  const char* run = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = find_string_special(run, end, false); p != end;
       p = find_string_special(run, end, false)) {
    const auto byte = static_cast<unsigned char>(*p);
    std::memcpy(out, run, static_cast<std::size_t>(p - run));
    out += p - run;
    run = p + 1;
    *out++ = '\\';
    switch (byte) {
      case '"':
      case '\\':
        *out++ = static_cast<char>(byte);
        break;
      case 0x08:
        *out++ = 'b';
        break;
      case 0x09:
        *out++ = 't';
        break;
      case 0x0A:
        *out++ = 'n';
        break;
      case 0x0C:
        *out++ = 'f';
        break;
      case 0x0D:
        *out++ = 'r';
        break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 0x0F];
    }
  }
  std::memcpy(out, run, static_cast<std::size_t>(end - run));
  out += end - run;
  *out++ = '"';
  return out;
}

// `text` must not point into `out`, because the resize may move the buffer before the text is
// read.
void append_json_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  const std::size_t size = json_string_size(text);
  out.resize(start + size);
  write_json_string(out.data() + start, text);
}

char* write_float32(char* out, float value) {
  const auto put = [&](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  };
  const auto put_zeros = [&](std::size_t count) {
    std::memset(out, '0', count);
    out += count;
  };
  // JSON has no spelling for infinity or NaN, so both become null.
  if (!std::isfinite(value)) {
    put("null");
    return out;
  }
  // Testing the sign bit rather than comparing with zero keeps negative zero, which comes out as
  // -0.0.
  if (std::signbit(value)) {
    *out++ = '-';
    value = -value;
  }
  if (value == 0.0f) {
    put("0.0");
    return out;
  }

  // Scientific form without a precision is the shortest text that round-trips,
  // the nearest one where several of that length do: "d[.ddd]e±XX".
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e_pos = scientific.find('e');
  // The significant digits without the point; a float has at most nine.
  std::array<char, 16> digit_buffer{};
  std::size_t count = 0;
  for (const char c : scientific.substr(0, e_pos)) {
    if (c != '.') digit_buffer[count++] = c;
  }
  while (count > 1 && digit_buffer[count - 1] == '0') --count;
  const std::string_view digits(digit_buffer.data(), count);
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(e_pos + 1);
  // std::from_chars accepts a minus sign but not a plus, so a leading plus is skipped; otherwise
  // the exponent would stay 0.
  const char* exponent_begin = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
  std::from_chars(exponent_begin, exponent_text.data() + exponent_text.size(), exponent);

  const auto digit_count = static_cast<int>(count);
  // Exponents from -6 to 12 are written without an e. Digits 123 with exponent -3 give 0.00123,
  // digits 15 with exponent 3 give 1500.0, and digits 125 with exponent 1 give 12.5. Outside that
  // range 2.5e+20 keeps its exponent.
  if (exponent >= -6 && exponent <= 12) {
    if (exponent < 0) {
      put("0.");
      put_zeros(static_cast<std::size_t>(-exponent - 1));
      put(digits);
    } else if (digit_count <= exponent + 1) {
      put(digits);
      put_zeros(static_cast<std::size_t>(exponent + 1 - digit_count));
      put(".0");
    } else {
      put(digits.substr(0, static_cast<std::size_t>(exponent + 1)));
      *out++ = '.';
      put(digits.substr(static_cast<std::size_t>(exponent + 1)));
    }
    return out;
  }
  *out++ = digits.front();
  if (count > 1) {
    *out++ = '.';
    put(digits.substr(1));
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  // The sign is already written, so only the magnitude follows. A float's exponent has at most two
  // digits, and it is written without padding: 1e-7, not 1e-07.
  const auto exponent_end = std::to_chars(out, out + 3, std::abs(exponent));
  return exponent_end.ptr;
}

void append_float32(std::string& out, float value) {
  std::array<char, kMaxFloat32TextSize> buffer{};
  char* end = write_float32(buffer.data(), value);
  out.append(buffer.data(), end);
}

// The largest 64-bit value has 20 digits, so the buffer cannot run out and the conversion's error
// code needs no check.
void append_unsigned(std::string& out, std::uint64_t value) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void append_signed(std::string& out, std::int64_t value) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

}  // namespace zorvane::json
