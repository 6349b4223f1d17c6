#pragma once

#include <memory>

#include "platform/global_shortcuts.hpp"

namespace zorvane::platform::win32 {

// System-wide shortcuts through RegisterHotKey on a thread of the service with
// its own message loop; every registration and WM_HOTKEY lives on that thread.
class Win32GlobalShortcuts final : public GlobalShortcuts {
 public:
  Win32GlobalShortcuts();
  ~Win32GlobalShortcuts() override;
  Win32GlobalShortcuts(const Win32GlobalShortcuts&) = delete;
  Win32GlobalShortcuts& operator=(const Win32GlobalShortcuts&) = delete;

  Result<std::uint32_t> shortcut_id(const std::string& text) override;
  WinStatus register_shortcut(const std::string& text) override;
  WinStatus unregister_shortcut(const std::string& text) override;
  void set_handler(ShortcutHandler handler, MainThreadPoster post) override;
  // Lets go of every combination held here, for a process that starts again
  // and registers them itself while this one is still ending.
  void unregister_all();

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace zorvane::platform::win32
