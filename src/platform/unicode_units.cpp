/*
 * Converts between UTF-16 units and UTF-8 in both directions without ever failing: whatever is
 * malformed becomes U+FFFD and the conversion goes on. Both functions walk the input once,
 * assemble a code point from one or more units or bytes, and write it in the other form. Text with
 * malformed parts therefore does not survive a round trip unchanged.
 */
#include "platform/unicode_units.hpp"

namespace zorvane::platform {

namespace {

// Spreads the bits over one to four bytes, six to each byte after the first: U+20AC becomes E2 82
// AC. Callers replace lone surrogates beforehand, as nothing is checked here.
void append_code_point(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string utf8_from_units(std::u16string_view units) {
  // Titles and paths are mostly ASCII: that leading run is copied unit by unit
  // into place, without a growth check per byte.
  std::size_t ascii = 0;
  while (ascii < units.size() && units[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(units[i]);
  if (ascii == units.size()) return out;
  // Three bytes per unit is the upper bound, since a surrogate pair takes four bytes for two
  // units.
  out.reserve(ascii + (units.size() - ascii) * 3);
  for (std::size_t i = ascii; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        const char32_t high = unit - 0xD800u;
        const char32_t low = units[i + 1] - 0xDC00u;
        // D83D DE00 gives 0x3D and 0x200, hence 0x10000 + 0xF400 + 0x200 = U+1F600.
        append_code_point(out, 0x10000 + (high << 10) + low);
        ++i;
      } else {
        append_code_point(out, kReplacement);
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_code_point(out, kReplacement);
    } else {
      append_code_point(out, unit);
    }
  }
  return out;
}

std::u16string units_from_utf8(std::string_view utf8) {
  std::u16string out;
  // No sequence yields more units than it has bytes, so this is enough room.
  out.reserve(utf8.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  while (i < utf8.size()) {
    const unsigned char lead = byte(i);
    // Stays 0 for bytes that cannot start a sequence, which marks them invalid below.
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
      smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0Fu;
      smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
      smallest = 0x10000;
    }
    // Also keeps the loop below from reading past the end when the last sequence is cut short.
    bool valid = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      if ((byte(i + k) & 0xC0u) != 0x80u) valid = false;
      c = (c << 6) | (byte(i + k) & 0x3Fu);
    }
    // Refuses values written in more bytes than needed, values past U+10FFFF and encoded
    // surrogates.
    if (valid && (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back(static_cast<char16_t>(kReplacement));
      // Moves on by one byte only, so a valid character right after a broken lead is kept: E2 41
      // gives U+FFFD and "A".
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
}

}  // namespace zorvane::platform
