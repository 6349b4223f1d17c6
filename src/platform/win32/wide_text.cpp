/*
 * Converts between the program's UTF-8 and the API's UTF-16, one way through the system call and
 * the other through the shared converter.
 */
#include "platform/win32/wide_text.hpp"

#include <windows.h>

#include "platform/unicode_units.hpp"

namespace zorvane::platform::win32 {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only counts the units. With an explicit size no terminator is counted, so out
  // gets exactly the text.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return platform::utf8_from_units(
      std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

}  // namespace zorvane::platform::win32
