#pragma once

// An icon of the manifest (straight RGBA rows, top row first) as a Win32 icon.

#include <windows.h>

#include "common/result.hpp"
#include "shell/context.hpp"

namespace zorvane::shell::win32 {

// Owns its HICON.
class IconHandle {
 public:
  IconHandle() = default;
  explicit IconHandle(HICON icon) : icon_(icon) {}
  IconHandle(IconHandle&& other) noexcept : icon_(other.icon_) { other.icon_ = nullptr; }
  IconHandle& operator=(IconHandle&& other) noexcept;
  IconHandle(const IconHandle&) = delete;
  IconHandle& operator=(const IconHandle&) = delete;
  ~IconHandle();
  HICON get() const { return icon_; }

 private:
  HICON icon_ = nullptr;
};

Result<IconHandle> make_icon(const Icon& icon);

}  // namespace zorvane::shell::win32
