#include "shell/win32/web_view.hpp"

namespace zorvane::shell::win32 {

// This build was made without the WebView2 SDK.
std::unique_ptr<WebViewFactory> make_system_web_view_factory() { return nullptr; }

}  // namespace zorvane::shell::win32
