#pragma once

// One window of the Win32 backend: a top-level window hosting a web view
// (behind the seam of web_view.hpp) that shows the application's origin and
// carries the page bridge.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/app_protocol.hpp"
#include "shell/backend.hpp"
#include "shell/win32/icon.hpp"
#include "shell/win32/web_view.hpp"

namespace zorvane::shell::win32 {

// What a window needs of the backend that owns it.
class WindowOwner {
 public:
  virtual BackendHost& host() = 0;
  // The window was destroyed; the owner drops it (later, not on this stack).
  virtual void window_gone(const std::string& label) = 0;
  // The window's web view failed; `leaves_no_page` when the window can show
  // nothing (its view could not be made).
  virtual void web_view_failed(const std::string& message, bool leaves_no_page) = 0;
  virtual void web_view_note(const std::string& message) = 0;

 protected:
  ~WindowOwner() = default;
};

class Win32Window final : public NativeWindow, private WebViewEvents {
 public:
  static Result<std::unique_ptr<Win32Window>> create(WindowOwner& owner, const WindowConfig& config,
                                                     const AppContext& context, WebViewFactory& web_views,
                                                     const WebViewOptions& web_view_options);
  ~Win32Window() override;

  HWND handle() const { return window_; }
  WebView* web_view() const { return web_view_.get(); }
  void call_page_callback(std::uint64_t callback_id, const nlohmann::json& argument);
  void release_memory();

  Status show() override;
  Status unminimize() override;
  Status minimize() override;
  Status set_size(PhysicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Status set_focus() override;
  Status start_dragging() override;
  Status internal_toggle_maximize() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_focused() override;
  Result<double> scale_factor() override;
  Result<NativeHandle> native_handle() override;

 private:
  Win32Window(WindowOwner& owner, const WindowConfig& config, const AppContext& context);
  Status build(WebViewFactory& web_views, const WebViewOptions& web_view_options);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void report_position();
  void settle(std::uint64_t page_generation, std::uint64_t call_id, const Reply& reply);

  // WebViewEvents
  void web_view_created(Status result) override;
  void page_message(std::string_view source_url, std::string_view text) override;
  WebResponse serve_request(std::string_view url) override;
  bool navigation_allowed(std::string_view url) override;
  void page_load_started(std::string_view url) override;
  void web_process_failed(std::string_view reason, bool recreated) override;
  void web_view_error(std::string_view message) override;
  void web_view_note(std::string_view message) override;

  WindowOwner& owner_;
  WindowConfig config_;
  std::string security_policy_;
  FindAsset find_asset_;
  std::shared_ptr<PreparedAnswers> prepared_;
  std::optional<IconHandle> icon_;
  // Replies may come back after the window went; they find it gone here.
  std::shared_ptr<Win32Window*> alive_;

  HWND window_ = nullptr;
  std::unique_ptr<WebView> web_view_;
  std::uint64_t page_generation_ = 0;
  bool destroyed_ = false;
  std::optional<PhysicalPosition> last_position_;
};

}  // namespace zorvane::shell::win32
