#pragma once

// One WebView2 view in a window of ours: its environment, its windowed
// controller and its page, made again after the runtime's processes fail.

#include <windows.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/win32/web_view.hpp"
#include "shell/win32/webview2_com.hpp"
#include "shell/win32/webview2_composition.hpp"
#include "shell/win32/webview2_loader.hpp"

namespace zorvane::shell::win32::webview2 {

class View : public std::enable_shared_from_this<View> {
 public:
  View(Loader loader, HWND parent, WebViewOptions options, WebViewEvents& events);
  ~View();

  void start();
  void set_bounds(RECT bounds);
  void set_visible(bool visible);
  void set_transparent();
  void focus();
  void navigate(const std::string& url);
  void add_script(const std::string& script);
  Status post(std::string_view json);
  void release_memory();
  bool forward_input(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  struct Tokens {
    EventRegistrationToken resource{}, message{}, navigation{}, new_window{}, process{};
  };

  void active();
  void failed(const char* what, HRESULT result);
  void environment_created(HRESULT result, ICoreWebView2Environment* environment);
  void create_windowed(const std::string& why);
  void composition_created(HRESULT result, ICoreWebView2CompositionController* controller);
  void controller_created(HRESULT result, ICoreWebView2Controller* controller);
  void configure();
  void add_scripts_then_navigate();
  void apply_background();
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  bool may_recover();
  void watch_browser_exit();
  void stop_watching_browser_exit();
  void browser_exited(unsigned environment);
  void new_environment_after_exit();
  void close();

  Loader loader_;
  HWND parent_;
  WebViewOptions options_;
  WebViewEvents& events_;
  ComPtr<ICoreWebView2Environment> environment_;
  // BrowserProcessExited of the current environment, watched from its
  // creation on: the runtime may raise it at any time after ProcessFailed.
  ComPtr<ICoreWebView2Environment5> exit_source_;
  EventRegistrationToken exit_token_{};
  // Counts the environments made, so that a late event or wait of an old
  // one is told apart.
  unsigned environment_number_ = 0;
  bool browser_gone_ = false;
  // The browser process failed; a new environment waits for the old one's
  // processes to end.
  bool awaiting_exit_ = false;
  ComPtr<ICoreWebView2Controller> controller_;
  // Set while the view is hosted by composition.
  ComPtr<ICoreWebView2CompositionController> composition_;
  std::unique_ptr<CompositionTarget> composition_target_;
  // Composition failed once here: the view stays windowed.
  bool windowed_only_ = false;
  ComPtr<ICoreWebView2> view_;
  Tokens tokens_;
  bool ready_ = false;
  bool recreating_ = false;
  bool low_memory_ = false;
  int unresponsive_reports_ = 0;
  std::deque<std::chrono::steady_clock::time_point> recoveries_;
  // What the window asked for, applied once the view exists (again).
  RECT bounds_{};
  bool visible_ = false;
  bool transparent_ = false;
  std::string url_;
  std::vector<std::string> scripts_;
};

}  // namespace zorvane::shell::win32::webview2
