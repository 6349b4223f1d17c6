/*
 * Stands in for a real web view by recording each request in members that a test can read.
 * Navigation alone does more: it asks the window's events for permission, reports the start of
 * loading and then fetches the page from them. Each view enters itself in the factory's list and
 * leaves it on destruction, so the factory must outlive its views.
 */
#include "shell/win32/fake_web_view.hpp"

#include <algorithm>

namespace zorvane::shell::win32 {

FakeWebView::FakeWebView(WebViewEvents& events, HWND parent, std::vector<FakeWebView*>& registry)
    : events_(events), parent_(parent), registry_(registry) {
  registry_.push_back(this);
}

FakeWebView::~FakeWebView() { std::erase(registry_, this); }

Status FakeWebView::set_bounds(RECT value) {
  bounds = value;
  return {};
}

Status FakeWebView::set_visible(bool value) {
  visible = value;
  return {};
}

Status FakeWebView::set_transparent_background() {
  transparent = true;
  return {};
}

Status FakeWebView::focus() {
  ++focus_calls;
  return {};
}

Status FakeWebView::navigate(std::string_view url) {
  // A refused navigation still returns success and leaves the current address and page as they
  // were.
  if (!events_.navigation_allowed(url)) {
    refused.emplace_back(url);
    return {};
  }
  url_ = std::string(url);
  events_.page_load_started(url_);
  page_ = events_.serve_request(url_);
  return {};
}

Status FakeWebView::add_document_script(std::string_view script) {
  scripts.emplace_back(script);
  return {};
}

Status FakeWebView::post_message(std::string_view json) {
  messages.emplace_back(json);
  return {};
}

void FakeWebView::release_memory() { ++memory_releases; }

Result<std::unique_ptr<WebView>> FakeWebViewFactory::create(HWND parent, const WebViewOptions& /*options*/,
                                                            WebViewEvents& events) {
  auto view = std::make_unique<FakeWebView>(events, parent, views_);
  // The completion is reported before the caller has received the view, so its handler cannot rely
  // on holding it yet.
  events.web_view_created({});
  return std::unique_ptr<WebView>(std::move(view));
}

}  // namespace zorvane::shell::win32
