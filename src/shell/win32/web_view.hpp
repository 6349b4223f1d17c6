#pragma once

// The seam between a Win32 window and the web view it hosts. The window
// speaks only to these calls; webview2_web_view.cpp implements them with the
// WebView2 runtime (in a build given its SDK), fake_web_view.* without one.
//
// Every call and every event runs on the loop's thread. Creation finishes
// later, on the loop: the calls made before then are kept and applied in
// order once the view exists.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace zorvane::shell::win32 {

// The answer to a request of the application's origin.
struct WebResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// What the view reports to the window that owns it.
class WebViewEvents {
 public:
  // The view is ready for use, or could not be made (the message says why);
  // possibly before create() has returned.
  virtual void web_view_created(Status result) = 0;
  // A text the top frame's page sent, with the address of the page that sent it.
  virtual void page_message(std::string_view source_url, std::string_view text) = 0;
  // A request on the application's origin ("zorvane://localhost/...").
  virtual WebResponse serve_request(std::string_view url) = 0;
  // Whether the top frame may navigate to the address; a page starts loading
  // when it may.
  virtual bool navigation_allowed(std::string_view url) = 0;
  virtual void page_load_started(std::string_view url) = 0;
  // The page's process ended or hung; the view has been made again when
  // `recreated` holds, else it is gone.
  virtual void web_process_failed(std::string_view reason, bool recreated) = 0;
  // A failure that leaves the view working (a request it could not answer,
  // a script it could not add): for the log.
  virtual void web_view_error(std::string_view message) = 0;
  // A fact worth a line in the log (how the view is hosted).
  virtual void web_view_note(std::string_view message) = 0;

 protected:
  ~WebViewEvents() = default;
};

struct WebViewOptions {
  // The runtime's profile and caches: a folder under the user's local
  // application data.
  std::wstring user_data_folder;
  // The scheme and host the view serves itself (requests never leave the
  // process for them).
  std::string app_scheme;
  std::string app_host;
  // The page draws over a transparent background from its first frame.
  bool transparent = false;
};

class WebView {
 public:
  virtual ~WebView() = default;

  // In the parent's client coordinates, physical pixels.
  virtual Status set_bounds(RECT bounds) = 0;
  virtual Status set_visible(bool visible) = 0;
  // The page draws on the window's own (transparent) surface.
  virtual Status set_transparent_background() = 0;
  virtual Status focus() = 0;
  virtual Status navigate(std::string_view url) = 0;
  // Runs in the top frame of every document before the page's own scripts.
  virtual Status add_document_script(std::string_view script) = 0;
  // A JSON text for the top frame's page.
  virtual Status post_message(std::string_view json) = 0;
  // Asks the page's processes to give their freed memory back.
  virtual void release_memory() = 0;
  // A mouse or cursor message of the parent window, for a view that draws
  // into the window's own surface and gets no input of its own; false when
  // the view does not take it.
  virtual bool forward_input(UINT /*message*/, WPARAM /*wparam*/, LPARAM /*lparam*/) { return false; }
};

class WebViewFactory {
 public:
  virtual ~WebViewFactory() = default;
  // The web view this factory makes ("WebView2 1xx.0...." or the fake's name),
  // or why none can be made on this system.
  virtual Result<std::string> runtime_version() = 0;
  // Starts making a view inside `parent`; `events` hears of it through
  // web_view_created and must outlive the view.
  virtual Result<std::unique_ptr<WebView>> create(HWND parent, const WebViewOptions& options,
                                                  WebViewEvents& events) = 0;
};

// The factory of the build's real web view (WebView2), or null when the build
// was made without its SDK.
std::unique_ptr<WebViewFactory> make_system_web_view_factory();

}  // namespace zorvane::shell::win32
