/*
 * Turns COM results into message text and moves strings across the COM boundary, where the
 * receiver frees what the other side allocated.
 */
#include "shell/win32/webview2_com.hpp"

#include <objbase.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::shell::win32::webview2 {

std::string hresult_text(HRESULT result) {
  return platform::win32::system_win_error(static_cast<std::uint32_t>(result)).message;
}

std::string take_string(LPWSTR text) {
  std::string out = text != nullptr ? platform::win32::narrow(text) : std::string();
  ::CoTaskMemFree(text);
  return out;
}

// The size counts the terminator: "ab" takes 3 units, 6 bytes. When allocation fails, the caller's
// pointer is left null.
HRESULT give_string(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

}  // namespace zorvane::shell::win32::webview2
