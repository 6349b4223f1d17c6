#pragma once

// WebView2Loader.dll, found beside the program at run time, and the runtime
// it finds.

#include <string>

#include "common/result.hpp"
#include "shell/win32/webview2_com.hpp"

namespace zorvane::shell::win32::webview2 {

// The oldest runtime the host works with: custom schemes are registered
// through ICoreWebView2EnvironmentOptions4, new in SDK 1.0.1587.40, whose
// release asks for runtime 110.0.1587.40 or later. An older runtime never
// asks for the scheme and the page cannot load.
inline constexpr wchar_t kRuntimeFloor[] = L"110.0.1587.40";

struct Loader {
  decltype(&::CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&::GetAvailableCoreWebView2BrowserVersionString) runtime_version = nullptr;
  decltype(&::CompareBrowserVersions) compare_versions = nullptr;
};

// The loader beside the program, kept for the process's life (every
// environment keeps using it).
Result<Loader> load_loader();

// The installed runtime's version, or why it cannot serve: not installed, or
// older than kRuntimeFloor.
Result<std::string> installed_runtime(const Loader& loader);

}  // namespace zorvane::shell::win32::webview2
