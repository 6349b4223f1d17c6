/*
 * Loads WebView2Loader.dll at run time, looks up the three functions the host calls, and uses two
 * of them to check the installed runtime. load_loader must succeed first, since installed_runtime
 * calls through the pointers it returns. Failures come back as messages naming what is missing.
 */
#include "shell/win32/webview2_loader.hpp"

#include <windows.h>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::shell::win32::webview2 {

namespace {

// GetProcAddress returns null for a name the DLL does not export, and the null survives both
// casts, so the caller has to test the result.
template <typename Function>
Function entry(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

Result<Loader> load_loader() {
  // Filled only after all three functions are found, so a failed attempt leaves it empty and the
  // next call tries again.
  static Loader loader;
  if (loader.create_environment != nullptr) return loader;
  // The flags limit the search to the program's own directory and System32; the current directory
  // and PATH are not consulted.
  HMODULE module = ::LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    return make_error("the WebView2 web view cannot start: WebView2Loader.dll is not beside the program (" +
                      platform::win32::last_win_error().message + ")");
  }
  Loader found;
  found.create_environment =
      entry<decltype(found.create_environment)>(module, "CreateCoreWebView2EnvironmentWithOptions");
  found.runtime_version =
      entry<decltype(found.runtime_version)>(module, "GetAvailableCoreWebView2BrowserVersionString");
  found.compare_versions = entry<decltype(found.compare_versions)>(module, "CompareBrowserVersions");
  if (found.create_environment == nullptr || found.runtime_version == nullptr ||
      found.compare_versions == nullptr) {
    ::FreeLibrary(module);
    return make_error("the WebView2 web view cannot start: WebView2Loader.dll lacks its entry points");
  }
  // The module is never freed from here on, because the stored pointers lead into its code.
  loader = found;
  return loader;
}

Result<std::string> installed_runtime(const Loader& loader) {
  LPWSTR found = nullptr;
  const HRESULT asked = loader.runtime_version(nullptr, &found);
  // A call that succeeds but yields no string also counts as not installed; only a failed call
  // adds its error text to the message.
  if (FAILED(asked) || found == nullptr) {
    ::CoTaskMemFree(found);
    return make_error("the WebView2 runtime is not installed" +
                      (FAILED(asked) ? " (" + hresult_text(asked) + ")" : std::string()));
  }
  const std::wstring version = found;
  ::CoTaskMemFree(found);
  // The comparison sets a negative order when the first version is the older one. A runtime of
  // exactly 110.0.1587.40 gives 0 and is accepted.
  int order = 0;
  const HRESULT compared = loader.compare_versions(version.c_str(), kRuntimeFloor, &order);
  if (FAILED(compared)) {
    return make_error("the WebView2 runtime's version " + platform::win32::narrow(version) +
                      " cannot be read (" + hresult_text(compared) + ")");
  }
  if (order < 0) {
    return make_error("the WebView2 runtime " + platform::win32::narrow(version) + " is older than " +
                      platform::win32::narrow(kRuntimeFloor) + ", the oldest this program runs on");
  }
  return platform::win32::narrow(version);
}

}  // namespace zorvane::shell::win32::webview2
