/*
 * Starts files through the shell and looks up system folders and environment variables. Text goes
 * to the system as wide strings and comes back as UTF-16 through units(). The temporary folder
 * takes a path of its own, while the other folders go through SHGetKnownFolderPath.
 */
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

std::u16string units(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// GetTempPath2W (newer systems: a per-user folder also for SYSTEM) where the
// system has it, else GetTempPathW.
WinResult<std::u16string> temporary_folder() {
  using TempPath = DWORD(WINAPI*)(DWORD, LPWSTR);
  // Looked up once, at the first call, and kept for the later ones; null where kernel32.dll does
  // not export it.
  static const auto newer = reinterpret_cast<TempPath>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  const TempPath query = newer != nullptr ? newer : ::GetTempPathW;
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = query(MAX_PATH + 1, buffer);
  // A length above MAX_PATH is the size the call would have needed, so the buffer holds no usable
  // path then.
  if (length == 0 || length > MAX_PATH) return last_error_or(win_code::path_not_found);
  return units(buffer, length);
}

}  // namespace

std::intptr_t Win32ShellExecute::execute(const ShellExecuteCall& call) {
  const std::wstring operation = wide(call.operation);
  const std::wstring file = wide(call.file);
  const std::wstring parameters = call.parameters ? wide(*call.parameters) : std::wstring();
  // Absent parameters go in as null, while present but empty ones go in as an empty string.
  const HINSTANCE answer =
      ::ShellExecuteW(nullptr, operation.c_str(), file.c_str(),
                      call.parameters ? parameters.c_str() : nullptr, nullptr, static_cast<int>(call.show));
  // The value is not a real handle: ShellExecuteW answers more than 32 on success and an error
  // number otherwise, and the caller gets it as it is.
  return reinterpret_cast<std::intptr_t>(answer);
}

WinResult<std::u16string> Win32ShellExecute::known_folder(KnownFolder folder) {
  const KNOWNFOLDERID* id = nullptr;
  switch (folder) {
    case KnownFolder::roaming_app_data:
      id = &FOLDERID_RoamingAppData;
      break;
    case KnownFolder::local_app_data:
      id = &FOLDERID_LocalAppData;
      break;
    case KnownFolder::windows:
      id = &FOLDERID_Windows;
      break;
    case KnownFolder::system:
      id = &FOLDERID_System;
      break;
    case KnownFolder::temporary:
      return temporary_folder();
  }
  // Reached with null only by a value outside the cases above.
  if (id == nullptr) return win_error(win_code::invalid_parameter);
  wchar_t* path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(*id, 0, nullptr, &path);
  if (FAILED(result)) {
    ::CoTaskMemFree(path);
    return hresult_error(result);
  }
  std::u16string out = units(path, std::wcslen(path));
  ::CoTaskMemFree(path);
  return out;
}

// Answers nullopt for a variable that is not set and an empty string for one set to nothing. Both
// give length 0, so the last error tells them apart and is cleared before each try to keep an old
// code from deciding.
std::optional<std::u16string> Win32ShellExecute::environment_variable(const std::u16string& name) {
  const std::wstring key = wide(name);
  std::wstring value(256, L'\0');
  // With a value of 300 units the first call answers 301, the buffer grows to 301, and the second
  // call answers 300, which fits. It loops because the value may have grown again in between.
  for (;;) {
    ::SetLastError(0);
    const DWORD length =
        ::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::u16string();
    }
    // Too small: the answer is the size needed, NUL included.
    if (length >= value.size()) {
      value.assign(length, L'\0');
      continue;
    }
    return units(value.data(), length);
  }
}

}  // namespace zorvane::platform::win32
