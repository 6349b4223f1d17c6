#pragma once

// Texts cross the Windows API as UTF-16 and the rest of the program as UTF-8;
// every adapter converts at the call, here.

#include <string>
#include <string_view>

namespace zorvane::platform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD, so the text can always reach JSON.
std::string narrow(std::wstring_view utf16);

}  // namespace zorvane::platform::win32
