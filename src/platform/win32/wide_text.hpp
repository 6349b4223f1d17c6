#pragma once

// Texts cross the Windows API as UTF-16 and the rest of the program as UTF-8;
// every adapter converts at the call, here.

#include <string>
#include <string_view>

namespace zorvane::platform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view utf8);
// The program's UTF-16 as the API's, unit for unit (wchar_t is 16 bits here).
inline std::wstring wide(std::u16string_view utf16) { return std::wstring(utf16.begin(), utf16.end()); }
// An unpaired surrogate becomes U+FFFD, so the text can always reach JSON.
std::string narrow(std::wstring_view utf16);

}  // namespace zorvane::platform::win32
