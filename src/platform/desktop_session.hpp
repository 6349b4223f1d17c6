#pragma once

#include <string>

#include "platform/win_error.hpp"

namespace zorvane::platform {

// The desktop background and the session lock.
class DesktopSession {
 public:
  virtual ~DesktopSession() = default;

  virtual WinResult<std::u16string> wallpaper_path() = 0;
  virtual WinStatus set_wallpaper(const std::u16string& path) = 0;
  virtual WinStatus lock_workstation() = 0;
};

}  // namespace zorvane::platform
