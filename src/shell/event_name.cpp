/*
 * Checks an event name as UTF-8 text, one code point at a time with ICU, so non-ASCII letters and
 * digits pass too.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>

#include "shell/app.hpp"

namespace zorvane::shell {
namespace {

bool is_alphanumeric(UChar32 c) {
  // 'é' passes here; '7' and '½' are not alphabetic and pass by their number category below.
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

Status validate_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  if (name.size() > static_cast<std::size_t>(INT32_MAX)) return make_error("Event name is too long.");
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    // U8_NEXT moves offset past the sequence and sets c negative for ill-formed UTF-8, which the c
    // >= 0 test then rejects.
    U8_NEXT(bytes, offset, length, c);
    const bool allowed = c >= 0 && (is_alphanumeric(c) || c == '-' || c == '/' || c == ':' || c == '_');
    if (!allowed)
      return make_error("Invalid event name \"" + std::string(name) +
                        "\": only letters, digits, '-', '/', ':' and '_' are allowed.");
  }
  return {};
}

}  // namespace zorvane::shell
