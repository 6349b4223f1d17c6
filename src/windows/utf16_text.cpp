/*
 * Lower-cases text onto the end of a caller's buffer and cuts UTF-16 text at its first NUL.
 */
#include "windows/utf16_text.hpp"

#include <algorithm>

#include "model/text_case.hpp"

namespace zorvane::windows {

void append_lower_full(std::string& out, std::string_view utf8) {
  const bool ascii =
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    out += model::to_lower_full(utf8);
    return;
  }
  const std::size_t start = out.size();
  out.append(utf8);
  // Folding starts at the old end, so what the caller had already put in the buffer keeps its
  // case.
  for (std::size_t i = start; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + ('a' - 'A'));
  }
}

std::u16string_view up_to_nul(std::u16string_view units) {
  const auto nul = units.find(u'\0');
  return nul == std::u16string_view::npos ? units : units.substr(0, nul);
}

}  // namespace zorvane::windows
