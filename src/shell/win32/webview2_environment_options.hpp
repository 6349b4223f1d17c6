#pragma once

// The options the host creates its WebView2 environment with: the runtime it
// is written for and the application's own scheme.

#include <string>

#include "shell/win32/webview2_com.hpp"

namespace zorvane::shell::win32::webview2 {

// `scheme` is registered with one allowed origin, `origin` ("zorvane://localhost"),
// so that its pages have an origin of their own and are served through
// WebResourceRequested.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(const std::wstring& scheme,
                                                                 const std::wstring& origin,
                                                                 const std::wstring& target_version);

}  // namespace zorvane::shell::win32::webview2
