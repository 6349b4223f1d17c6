/*
 * Turns a Windows code, or an error that already carries its text, into an IoError marked
 * IoCodes::windows; last_io_error() must run before another call replaces the thread's last error.
 */
#include "platform/win32/win32_io_error.hpp"

#include <windows.h>

#include "platform/win32/system_error_text.hpp"

namespace zorvane::platform::win32 {

IoError windows_io_error(const WinError& error) {
  return IoError{static_cast<int>(error.code), error.message, IoCodes::windows};
}

IoError windows_io_error(std::uint32_t code) { return windows_io_error(system_win_error(code)); }

IoError last_io_error() { return windows_io_error(::GetLastError()); }

}  // namespace zorvane::platform::win32
