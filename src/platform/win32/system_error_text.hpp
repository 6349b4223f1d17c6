#pragma once

// The failure of a Windows call as the program reports it: the code beside
// the system's own text for it.

#include <cstdint>
#include <string>

#include "platform/win_error.hpp"

namespace zorvane::platform::win32 {

// The calling thread's GetLastError(), read before anything can change it.
WinError last_win_error();
// The error for a code from the system's message table (FormatMessageW), in
// the form "<text> (os error N)"; the portable English table when the system
// has no text for it.
WinError system_win_error(std::uint32_t code);
// The same for a code of a loaded module's own message table (winhttp.dll's
// 12xxx codes), the system's table when the module has no text for it.
WinError module_win_error(std::uint32_t code, const wchar_t* module_name);
// "<the system's text> (0x800B0109)" for an HRESULT the system calls return
// directly (the certificate chain policy's), the code alone without a text.
std::string system_hresult_text(std::uint32_t hresult);

}  // namespace zorvane::platform::win32
