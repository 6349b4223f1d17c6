#include "platform/win32/system_error_text.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.hpp"

namespace zorvane::platform::win32 {

WinError last_win_error() { return system_win_error(::GetLastError()); }

WinError system_win_error(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return win_error(code);
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  // The system's texts end with a line break.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return WinError{code, narrow(text) + " (os error " + std::to_string(code) + ")"};
}

}  // namespace zorvane::platform::win32
