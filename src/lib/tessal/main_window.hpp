#pragma once

// The Tessal is the shell's one web-view window, labelled "main". It is looked
// up afresh by every operation, never cached, because it can be gone.

#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kNativeWindowUnavailable = "The Tessal's native window is unavailable.";

std::optional<shell::Window> main_webview_window(const shell::App& app);

// The window's native handle (in a Linux run, its handle in the simulated
// desktop); the shell's own error is replaced by the one message callers show.
Result<shell::NativeHandle> tessal_native_window(const shell::Window& window);

}  // namespace zorvane::lib
