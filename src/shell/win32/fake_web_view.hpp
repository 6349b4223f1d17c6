#pragma once

// A web view without a page engine, for the tests and for test builds of the
// program on a system without WebView2: it records what the window asks of
// it, answers navigations through the window's policy, loads the page as a
// request of the origin, and lets the test speak as the page.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/win32/web_view.hpp"

namespace zorvane::shell::win32 {

class FakeWebView final : public WebView {
 public:
  FakeWebView(WebViewEvents& events, HWND parent, std::vector<FakeWebView*>& registry);
  ~FakeWebView() override;

  Status set_bounds(RECT bounds) override;
  Status set_visible(bool visible) override;
  Status set_transparent_background() override;
  Status focus() override;
  Status navigate(std::string_view url) override;
  Status add_document_script(std::string_view script) override;
  Status post_message(std::string_view json) override;
  void release_memory() override;

  // --- the test's side, on the loop's thread ---
  HWND parent() const { return parent_; }
  const std::string& url() const { return url_; }
  // The answer the last allowed navigation loaded.
  const WebResponse& page() const { return page_; }
  // The page sends a text, from the page it shows or from another address.
  void page_sends(std::string_view text) { events_.page_message(url_, text); }
  void page_sends_from(std::string_view source_url, std::string_view text) {
    events_.page_message(source_url, text);
  }
  WebResponse request(std::string_view url) { return events_.serve_request(url); }
  void process_fails(bool recreated) { events_.web_process_failed("the fake's process ended", recreated); }
  // The view could not be made after all (its completion reports a failure).
  void creation_fails(std::string_view why) { events_.web_view_created(make_error(std::string(why))); }
  void reports_error(std::string_view message) { events_.web_view_error(message); }

  RECT bounds{};
  bool visible = false;
  bool transparent = false;
  int focus_calls = 0;
  int memory_releases = 0;
  std::vector<std::string> scripts;
  std::vector<std::string> messages;  // posted to the page, in order
  std::vector<std::string> refused;   // navigations the policy refused

 private:
  WebViewEvents& events_;
  HWND parent_;
  std::vector<FakeWebView*>& registry_;
  std::string url_;
  WebResponse page_;
};

class FakeWebViewFactory final : public WebViewFactory {
 public:
  Result<std::string> runtime_version() override { return std::string("fake web view"); }
  Result<std::unique_ptr<WebView>> create(HWND parent, const WebViewOptions& options,
                                          WebViewEvents& events) override;

  // The views alive, oldest first.
  const std::vector<FakeWebView*>& views() const { return views_; }

 private:
  std::vector<FakeWebView*> views_;
};

}  // namespace zorvane::shell::win32
