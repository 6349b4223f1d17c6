#pragma once

// The failure of a Windows call as the program reports it: the code beside
// the system's own text for it.

#include <cstdint>

#include "platform/win_error.hpp"

namespace zorvane::platform::win32 {

// The calling thread's GetLastError(), read before anything can change it.
WinError last_win_error();
// The error for a code from the system's message table (FormatMessageW), in
// the form "<text> (os error N)"; the portable English table when the system
// has no text for it.
WinError system_win_error(std::uint32_t code);

}  // namespace zorvane::platform::win32
