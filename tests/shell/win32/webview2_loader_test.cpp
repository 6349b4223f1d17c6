/*
 * Checks how installed_runtime() judges a reported WebView2 version, without a runtime being
 * installed. The Loader it gets is half pretended: the version query answers from the two
 * variables below, while the comparison is CompareBrowserVersions from the package's DLL. The test
 * sets both variables before each call.
 */
#include "shell/win32/webview2_loader.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/wide_text.hpp"

namespace zorvane::shell::win32::webview2 {
namespace {

// The runtime this machine pretends to have; the versions are compared by
// the package's own loader, which needs no runtime for that.
std::wstring installed;
HRESULT found_status = S_OK;

// The loader holds this as a plain function pointer, which can carry no state, hence the
// file-level variables. On a failed status the out pointer stays null.
HRESULT STDAPICALLTYPE pretended_version(PCWSTR, LPWSTR* version) {
  *version = nullptr;
  if (FAILED(found_status)) return found_status;
  return give_string(installed, version);
}

Loader package_loader() {
  // Z:/a/b.dll becomes Z:\a\b.dll, since LoadLibraryW expects backslashes.
  std::wstring path = L"Z:" ZORVANE_WEBVIEW2_LOADER_PATH;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  HMODULE module = ::LoadLibraryW(path.c_str());
  EXPECT_NE(module, nullptr) << "the package's loader is not at " << ZORVANE_WEBVIEW2_LOADER_PATH;
  Loader loader;
  loader.runtime_version = &pretended_version;
  if (module != nullptr) {
    // The module is not freed, because this pointer leads into it.
    loader.compare_versions = reinterpret_cast<decltype(loader.compare_versions)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "CompareBrowserVersions")));
  }
  return loader;
}

TEST(WebView2Loader, TheInstalledRuntimeIsComparedWithTheFloorOfCustomSchemes) {
  const Loader loader = package_loader();
  ASSERT_NE(loader.compare_versions, nullptr);
  struct Case {
    const wchar_t* version;
    HRESULT status;
    std::string error;  // empty: accepted
  } cases[] = {
      {L"110.0.1587.40", S_OK, ""},
      {L"131.0.2903.40", S_OK, ""},
      // The old floor, which never asks for the scheme.
      {L"101.0.1210.39", S_OK,
       "the WebView2 runtime 101.0.1210.39 is older than 110.0.1587.40, the oldest this program runs on"},
      {L"110.0.1587.39", S_OK,
       "the WebView2 runtime 110.0.1587.39 is older than 110.0.1587.40, the oldest this program runs on"},
      {L"", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "the WebView2 runtime is not installed ("},
  };
  for (const Case& c : cases) {
    installed = c.version;
    found_status = c.status;
    auto found = installed_runtime(loader);
    if (c.error.empty()) {
      ASSERT_TRUE(found) << found.error();
      EXPECT_EQ(found.value(), platform::win32::narrow(c.version));
    } else {
      ASSERT_FALSE(found) << found.value();
      // Just the start is compared: the last case stops at the open bracket and leaves open what
      // follows it.
      EXPECT_EQ(found.error().substr(0, c.error.size()), c.error);
    }
  }
}

}  // namespace
}  // namespace zorvane::shell::win32::webview2
