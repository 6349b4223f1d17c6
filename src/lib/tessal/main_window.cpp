/*
 * Looks the Tessal's window up by its label on each call and hides the shell's handle error behind
 * one fixed message.
 */
#include "lib/tessal/main_window.hpp"

#include <string>

namespace zorvane::lib {

std::optional<shell::Window> main_webview_window(const shell::App& app) {
  return app.get_webview_window(kMainWindowLabel);
}

Result<shell::NativeHandle> tessal_native_window(const shell::Window& window) {
  auto handle = window.native_handle();
  if (!handle) return make_error(std::string(kNativeWindowUnavailable));
  return handle.value();
}

}  // namespace zorvane::lib
