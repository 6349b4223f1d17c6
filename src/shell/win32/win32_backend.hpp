#pragma once

// The shell's backend on Windows: the Win32 message loop, top-level windows
// hosting the web view, the notification-area icon and the common file
// dialogs.

#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"
#include "shell/backend.hpp"
#include "shell/win32/web_view.hpp"

namespace zorvane::shell::win32 {

class Win32Tray;

struct Win32BackendOptions {
  // The web view the windows host; null takes the build's own
  // (make_system_web_view_factory), and without one start() fails.
  std::unique_ptr<WebViewFactory> web_views;
  // The web view's profile folder; empty: "<local application data>\<the
  // application's identifier>\WebView".
  std::wstring user_data_folder;
  // Where a web view's failure goes besides standard error (the program's
  // log); unset, standard error only.
  std::function<void(const std::string& message)> log_error;
  std::function<void(const std::string& message)> log_warning;
  // Shows the text of a start that failed after the loop began (a web view
  // that could not be made) to the user; the loop then ends with 101.
  std::function<void(const std::string& text)> show_fatal_report;
};

class Win32Backend : public Backend {
 public:
  // The notification-area icon once built, for tests that speak to it as
  // the taskbar does; main thread.
  virtual Win32Tray* tray() = 0;
};

std::unique_ptr<Win32Backend> make_win32_backend(Win32BackendOptions options = {});

}  // namespace zorvane::shell::win32
