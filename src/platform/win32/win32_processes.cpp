/*
 * Lists the ids of running processes and finds the executable behind one of them. Each query
 * stands alone and keeps no handle open after it returns.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

// The longest Win32 path the image query can answer.
constexpr DWORD kImagePathUnits = 32768;

}  // namespace

std::uint32_t Win32Processes::current_process_id() { return ::GetCurrentProcessId(); }

WinResult<std::vector<std::uint32_t>> Win32Processes::process_ids(std::size_t capacity) {
  std::vector<DWORD> ids(capacity);
  DWORD bytes = 0;
  const auto size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
  if (!::K32EnumProcesses(ids.data(), size, &bytes)) return last_win_error();
  // The call reports bytes written, not ids: 800 bytes are 200 ids. A list as long as `capacity`
  // may have been cut short, since the call does not fail when the room runs out.
  ids.resize(bytes / sizeof(DWORD));
  return std::vector<std::uint32_t>(ids.begin(), ids.end());
}

WinResult<std::u16string> Win32Processes::image_path(std::uint32_t process_id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return last_win_error();
  std::u16string path(kImagePathUnits, u'\0');
  DWORD units = kImagePathUnits;
  const BOOL read = ::QueryFullProcessImageNameW(process, 0, reinterpret_cast<wchar_t*>(path.data()), &units);
  // Taken before CloseHandle, which may replace the thread's last error.
  const WinError failure = read ? WinError{} : last_win_error();
  ::CloseHandle(process);
  if (!read) return failure;
  // On success `units` holds the length without the NUL.
  path.resize(units);
  return path;
}

}  // namespace zorvane::platform::win32
