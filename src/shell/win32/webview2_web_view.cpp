// The web view of the Windows build: the WebView2 runtime, reached through
// WebView2Loader.dll beside the program, behind the window's seam. CMake
// compiles the webview2_* files only when the build is given the SDK's folder.

#include <memory>
#include <string>
#include <utility>

#include "shell/win32/web_view.hpp"
#include "shell/win32/webview2_loader.hpp"
#include "shell/win32/webview2_view.hpp"

namespace zorvane::shell::win32 {

namespace {

// Passes each call on to the shared View. View's setters return nothing, so these report success
// at once; only post_message hands back a Status of the View's own.
class WebView2WebView final : public WebView {
 public:
  explicit WebView2WebView(std::shared_ptr<webview2::View> view) : view_(std::move(view)) {}

  Status set_bounds(RECT bounds) override {
    view_->set_bounds(bounds);
    return {};
  }
  Status set_visible(bool visible) override {
    view_->set_visible(visible);
    return {};
  }
  Status set_transparent_background() override {
    view_->set_transparent();
    return {};
  }
  Status focus() override {
    view_->focus();
    return {};
  }
  Status navigate(std::string_view url) override {
    view_->navigate(std::string(url));
    return {};
  }
  Status add_document_script(std::string_view script) override {
    view_->add_script(std::string(script));
    return {};
  }
  Status post_message(std::string_view json) override { return view_->post(json); }
  void release_memory() override { view_->release_memory(); }
  bool forward_input(UINT message, WPARAM wparam, LPARAM lparam) override {
    return view_->forward_input(message, wparam, lparam);
  }

 private:
  // View derives from enable_shared_from_this, which works only while a shared_ptr owns the
  // object, so it is held by one here.
  std::shared_ptr<webview2::View> view_;
};

// Loads the loader afresh for each call and keeps no state between calls.
class WebView2Factory final : public WebViewFactory {
 public:
  // Makes no view: it asks the loader which runtime is installed, and an error of either step is
  // returned as it came. A version "1.2" is reported as "WebView2 1.2".
  Result<std::string> runtime_version() override {
    auto loader = webview2::load_loader();
    if (!loader) return std::move(loader).take_error();
    auto version = webview2::installed_runtime(loader.value());
    if (!version) return std::move(version).take_error();
    return "WebView2 " + version.value();
  }

  Result<std::unique_ptr<WebView>> create(HWND parent, const WebViewOptions& options,
                                          WebViewEvents& events) override {
    auto loader = webview2::load_loader();
    if (!loader) return std::move(loader).take_error();
    auto view = std::make_shared<webview2::View>(loader.value(), parent, options, events);
    // Called only after make_shared has returned, since shared_from_this has no owner to refer to
    // during View's constructor.
    view->start();
    return std::unique_ptr<WebView>(std::make_unique<WebView2WebView>(std::move(view)));
  }
};

}  // namespace

std::unique_ptr<WebViewFactory> make_system_web_view_factory() { return std::make_unique<WebView2Factory>(); }

}  // namespace zorvane::shell::win32
