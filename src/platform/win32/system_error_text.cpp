/*
 * Pairs Windows error codes with readable text. message_text fetches and trims one message, and an
 * empty string from it means there is none; the callers then fall back from a module's table to
 * the system's, and from there to the portable win_error. No state is kept between calls.
 */
#include "platform/win32/system_error_text.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.hpp"

namespace zorvane::platform::win32 {

WinError last_win_error() { return system_win_error(::GetLastError()); }

namespace {

// The message table's text for a code, without its trailing line break;
// empty when the table has none.
std::string message_text(DWORD source, HMODULE module, std::uint32_t code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the cast of a pointer to this pointer; LocalFree releases it.
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | source, module, code,
                       0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  // The system's texts end with a line break.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return narrow(text);
}

}  // namespace

WinError system_win_error(std::uint32_t code) {
  const std::string text = message_text(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
  if (text.empty()) return win_error(code);
  return WinError{code, text + " (os error " + std::to_string(code) + ")"};
}

WinError module_win_error(std::uint32_t code, const wchar_t* module_name) {
  HMODULE module = ::GetModuleHandleW(module_name);
  // A module that is not loaded counts as having no text, so the system's table is tried next.
  const std::string text =
      module != nullptr ? message_text(FORMAT_MESSAGE_FROM_HMODULE, module, code) : std::string();
  if (text.empty()) return system_win_error(code);
  return WinError{code, text + " (os error " + std::to_string(code) + ")"};
}

std::string system_hresult_text(std::uint32_t hresult) {
  return describe_hresult(hresult, message_text(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, hresult));
}

}  // namespace zorvane::platform::win32
