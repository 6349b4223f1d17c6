#include "model/text_case.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

// ICU's UTF-8 macros use C casts.
#pragma GCC diagnostic ignored "-Wold-style-cast"

namespace zorvane::model {

std::string to_lower_full(std::string_view utf8) {
  // Pure ASCII, the usual case for paths, maps letter by letter; no context rule
  // applies to it.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return to_ascii_lower(utf8);
  }
  // The root locale gives the language-neutral full mapping; UnicodeString applies
  // the final-sigma context rule. ICU lengths are 32-bit; texts reaching here are
  // bounded far below that.
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool compare_names_ignoring_case(std::string_view a, std::string_view b) {
  return to_lower_full(a) < to_lower_full(b);
}

bool is_unicode_white_space(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE) != 0;
}

namespace {

// Decodes the code point that starts at `i`; advances `i` past it.
UChar32 next_code_point(std::string_view s, int32_t& i) {
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  return c;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view utf8) {
  int32_t begin = 0;
  const auto size = static_cast<int32_t>(utf8.size());
  while (begin < size) {
    int32_t next = begin;
    const UChar32 c = next_code_point(utf8, next);
    if (c < 0 || !is_unicode_white_space(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(utf8.data()), begin, prev, c);
    if (c < 0 || !is_unicode_white_space(static_cast<char32_t>(c))) break;
    end = prev;
  }
  return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string_view first_code_points(std::string_view utf8, std::size_t count) {
  const auto size = static_cast<int32_t>(utf8.size());
  int32_t end = 0;
  for (std::size_t taken = 0; taken < count && end < size; ++taken) next_code_point(utf8, end);
  return utf8.substr(0, static_cast<std::size_t>(end));
}

namespace {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace zorvane::model
