#pragma once

// A fresh folder under the user's temporary folder whose name lies outside
// ASCII (and outside the ANSI code page), removed with everything in it when
// the test ends. Every file call on it must go by wide path to reach it.

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/win32_filesystem.hpp"

namespace zorvane::testing {

class WideTempFolder {
 public:
  WideTempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    if (length == 0) std::abort();
    for (unsigned attempt = 0;; ++attempt) {
      path_ = std::filesystem::path(std::wstring(base, length)) /
              (L"zorvane-\u00e9\u6587\u0416-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(::GetTickCount64() + attempt));
      if (::CreateDirectoryW(path_.c_str(), nullptr) != 0) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100) std::abort();
    }
  }
  WideTempFolder(const WideTempFolder&) = delete;
  WideTempFolder& operator=(const WideTempFolder&) = delete;
  ~WideTempFolder() { (void)platform::win32::Win32FileSystem().remove_all(path_); }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zorvane::testing
