/*
 * Makes one top-level window with a web view filling it and links the two to the host. Window
 * messages arrive at window_procedure() and go on to handle_message(), which feeds the web view
 * and reports moves and closing. Page calls go from page_message() to the host, and their replies
 * return through settle(), while the page's files come from serve_request(). Replies may arrive
 * late, so alive_ guards against a destroyed window, page_generation_ against a replaced page and
 * destroyed_ against a closed handle. The web view is always released before the window it sits
 * in.
 */
#include "shell/win32/win32_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/embedded_assets.hpp"
#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "shell/page_call.hpp"

namespace zorvane::shell::win32 {

namespace {

constexpr wchar_t kWindowClassName[] = L"ZorvaneWindow";
// Begins a move drag from the loop rather than from inside the web view's
// message event, which must not run a modal loop.
constexpr UINT kBeginDragMessage = WM_APP + 10;

// Gives 0 to 15, or -1 for a character that is no hex digit, which request_path() uses to spot a
// broken escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a request on the application's origin, its escapes decoded
// ("zorvane://localhost/a%20b.js?x" -> "/a b.js").
std::string request_path(std::string_view url) {
  const std::size_t separator = url.find("://");
  // Without "://" the whole text is searched for the path; without a slash after the host the path
  // is "/".
  std::string_view rest = separator == std::string_view::npos ? url : url.substr(separator + 3);
  const std::size_t slash = rest.find('/');
  rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  // Query and fragment are cut off before decoding, so an escaped question mark stays part of the
  // path: "/a%3Fb?x" gives "/a?b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Both digits must lie inside the text and be hex, otherwise the percent sign is copied as it
    // stands, so "/100%" is unchanged. "%41" gives 4 * 16 + 1 = 65, the letter A.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path.empty() ? std::string("/") : path;
}

// Reads the thread's last error, so it must be called straight after the failed call, before
// another one overwrites it.
Status win_failure(std::string_view what) {
  return make_error(std::string(what) + ": " + platform::win32::last_win_error().message);
}

DWORD window_style(const WindowConfig& config) {
  // Clipping keeps the frame's own painting out of the area of child windows.
  DWORD style = WS_CLIPCHILDREN;
  if (config.decorations) {
    style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (config.resizable) style |= WS_THICKFRAME;
    // Maximising changes the size, so the box needs both settings; internal_toggle_maximize()
    // follows the same rule.
    if (config.resizable && config.maximizable) style |= WS_MAXIMIZEBOX;
  } else {
    style |= WS_POPUP;
  }
  if (config.minimizable) style |= WS_MINIMIZEBOX;
  return style;
}

DWORD window_ex_style(const WindowConfig& config) {
  // A tool window has no taskbar button and is left out of the task switcher.
  DWORD style = config.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  if (config.always_on_top) style |= WS_EX_TOPMOST;
  // The page's own alpha then reaches the desktop through the compositor.
  if (config.transparent) style |= WS_EX_NOREDIRECTIONBITMAP;
  // A click on such a window does not make it the foreground window.
  if (!config.focusable) style |= WS_EX_NOACTIVATE;
  return style;
}

// GetAsyncKeyState reports physical buttons and ignores the user's swap setting, so with swapped
// buttons the primary one is the right.
UINT primary_button() { return ::GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON; }

}  // namespace

// Does nothing that can fail; build() makes the actual window. alive_ is a shared cell holding
// this pointer, which reply callbacks watch through a weak reference and the destructor sets to
// null.
Win32Window::Win32Window(WindowOwner& owner, const WindowConfig& config, const AppContext& context)
    : owner_(owner),
      config_(config),
      security_policy_(context.config.content_security_policy),
      find_asset_(context.find_asset),
      alive_(std::make_shared<Win32Window*>(this)) {}

Result<std::unique_ptr<Win32Window>> Win32Window::create(WindowOwner& owner, const WindowConfig& config,
                                                         const AppContext& context, WebViewFactory& web_views,
                                                         const WebViewOptions& web_view_options) {
  std::unique_ptr<Win32Window> window(new Win32Window(owner, config, context));
  if (context.window_icon) {
    // An icon that cannot be made is no reason to fail: the window simply goes without one.
    if (auto icon = make_icon(*context.window_icon)) window->icon_.emplace(std::move(icon).value());
  }
  // If this fails, the unique_ptr runs the destructor, which destroys whatever build() had made,
  // without a call to window_gone().
  if (Status built = window->build(web_views, web_view_options); !built) return std::move(built).take_error();
  return window;
}

// Works in a fixed order: the window, its icon, its size, then the web view and its page, and
// showing last. Any step that returns early leaves the clean-up to the destructor.
Status Win32Window::build(WebViewFactory& web_views, const WebViewOptions& web_view_options) {
  // The entry page and the files it names are made ready while the web view starts.
  const std::string url = app_url(config_.url);
  prepared_ = PreparedAnswers::start(find_asset_, security_policy_, request_path(url));

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &Win32Window::window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClassName;
  // The class is registered once per process, so from the second window on "already exists" is the
  // expected answer.
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return win_failure("the window class");

  const std::wstring title = platform::win32::wide(config_.title);
  // Made at its place on the primary monitor first, so that its size can
  // follow that monitor's scale.
  window_ = ::CreateWindowExW(window_ex_style(config_), kWindowClassName, title.c_str(),
                              window_style(config_), 0, 0, 1, 1, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return win_failure("the window");
  // The window only uses the handle; icon_ owns it and lives until after the window is destroyed.
  if (icon_) {
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_->get()));
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_->get()));
  }

  const double scale = scale_factor().value();
  // Turns logical units into pixels, never less than 1: at a scale of 1.5, 800 becomes 1200, and 0
  // becomes 1.
  const auto physical = [scale](double logical) {
    return std::max(1, static_cast<int>(std::lround(logical * scale)));
  };
  const int width = physical(config_.width), height = physical(config_.height);
  int x = 0, y = 0;
  // Centred in the work area, which leaves out the taskbar: a width of 1200 in an area from 0 to
  // 1920 gives x = 360. If the monitor cannot be read the window stays at 0, 0.
  if (config_.center) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor) != FALSE) {
      const RECT& area = monitor.rcWork;
      x = area.left + (area.right - area.left - width) / 2;
      y = area.top + (area.bottom - area.top - height) / 2;
    }
  }
  ::SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  // A copy, since transparency belongs to this window while the other options come from the
  // backend.
  WebViewOptions options = web_view_options;
  options.transparent = config_.transparent;
  auto created = web_views.create(window_, options, *this);
  if (!created) return make_error("the web view: " + created.error());
  // Until this is set, handle_message() finds no web view and skips it; the resize above has
  // already passed that way.
  web_view_ = std::move(created).value();
  if (config_.transparent) (void)web_view_->set_transparent_background();
  (void)web_view_->add_document_script(assets::page_bridge_script());
  // The bounds are set by hand because the earlier resize came before there was a web view. The
  // bridge script is added before navigating, so that the first page has it too.
  RECT client{};
  ::GetClientRect(window_, &client);
  (void)web_view_->set_bounds(client);
  (void)web_view_->set_visible(true);
  (void)web_view_->navigate(url);
  if (config_.visible) {
    (void)show();
    // The window's focus setting is about its first showing only.
    if (config_.focus && config_.focusable) (void)set_focus();
  }
  return {};
}

// The cell is cleared first, so a reply that comes during the teardown finds no window to settle.
Win32Window::~Win32Window() {
  *alive_ = nullptr;
  web_view_.reset();
  // Skipped when WM_DESTROY has already been handled. Otherwise the window's pointer to this
  // object is cleared before DestroyWindow, so the resulting WM_DESTROY gets default handling and
  // window_gone() is not called; the owner that destroys the object does its own reporting.
  if (window_ != nullptr && !destroyed_) {
    destroyed_ = true;
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

// --- window messages ---------------------------------------------------------

LRESULT CALLBACK Win32Window::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // CreateWindowExW was given this object as its last argument, and it is tied to the handle here.
  // window_ is set now because further messages arrive before CreateWindowExW returns.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // No object is attached before WM_NCCREATE, nor after WM_DESTROY or the destructor has cleared
  // the pointer.
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // The web view is offered mouse input first, for when it has no window of its own to receive it.
  // WM_MOUSELEAVE is named separately because its number lies outside the WM_MOUSEFIRST to
  // WM_MOUSELAST range. TRUE for WM_SETCURSOR stops the default handling from setting another
  // cursor.
  const bool mouse = (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE;
  if ((mouse || message == WM_SETCURSOR) && web_view_ && web_view_->forward_input(message, wparam, lparam))
    return message == WM_SETCURSOR ? TRUE : 0;
  switch (message) {
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      // The flags say what did not change, so a clear SWP_NOSIZE bit means a possible new size.
      if ((position->flags & SWP_NOSIZE) == 0 && web_view_) {
        RECT client{};
        ::GetClientRect(window_, &client);
        (void)web_view_->set_bounds(client);
      }
      if ((position->flags & SWP_NOMOVE) == 0) report_position();
      // Without DefWindowProcW no WM_SIZE or WM_MOVE follows, so all size and move handling has to
      // be in this case.
      return 0;
    }
    case WM_SETFOCUS:
      // Keys go to the page, not to the frame around it.
      if (web_view_) (void)web_view_->focus();
      return 0;
    case WM_ERASEBKGND:
      // The page paints everything; an erased frame would flash between.
      if (config_.transparent) return 1;
      break;
    case WM_DPICHANGED: {
      // Windows suggests a rectangle scaled for the new monitor. Applying it raises
      // WM_WINDOWPOSCHANGED, which in turn resizes the web view.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case kBeginDragMessage:
      // Only while the button that pressed the page is still down, or the
      // move loop would follow a pointer nobody holds.
      if ((::GetAsyncKeyState(static_cast<int>(primary_button())) & 0x8000) == 0) return 0;
      ::ReleaseCapture();
      ::SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(::GetMessagePos()));
      return 0;
    case WM_CLOSE:
      // True from the host means it has dealt with the request and the window stays; false lets it
      // be destroyed.
      if (!owner_.host().window_close_requested(config_.label)) ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY: {
      // Set before anything else, so neither the destructor nor a late reply uses the handle
      // again.
      destroyed_ = true;
      web_view_.reset();
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      // Copied, so the reference passed on does not depend on this object while the owner gives up
      // its hold on it.
      const std::string label = config_.label;
      owner_.window_gone(label);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

void Win32Window::report_position() {
  RECT bounds{};
  if (::GetWindowRect(window_, &bounds) == FALSE) return;
  const PhysicalPosition position{bounds.left, bounds.top};
  // Repeated messages for an unmoved window are not reported to the host.
  if (last_position_ == position) return;
  last_position_ = position;
  owner_.host().window_moved(config_.label, position);
}

// --- the web view's events -----------------------------------------------------

void Win32Window::web_view_created(Status result) {
  // Success needs no action. The true passed on failure says the window has no page, which ends
  // the program's start.
  if (!result)
    owner_.web_view_failed(
        "the web view of window " + config_.label + " could not be made: " + result.error(), true);
}

void Win32Window::web_view_note(std::string_view message) {
  owner_.web_view_note("the web view of window " + config_.label + ": " + std::string(message));
}

void Win32Window::web_view_error(std::string_view message) {
  // The false marks a failure the program can go on after.
  owner_.web_view_failed("the web view of window " + config_.label + ": " + std::string(message), false);
}

void Win32Window::page_message(std::string_view source_url, std::string_view text) {
  // Remembers which page asked, since the reply may come after another page has loaded.
  const std::uint64_t generation = page_generation_;
  std::weak_ptr<Win32Window*> weak = alive_;
  auto request = page_invocation(text, config_.label, std::string(source_url),
                                 [weak, generation](std::uint64_t id, const Reply& reply) {
                                   // Two ways to be too late: the cell is already freed, or it
                                   // still exists but the destructor has set it to null. Either
                                   // way the reply is dropped.
                                   if (auto self = weak.lock(); self && *self != nullptr)
                                     (*self)->settle(generation, id, reply);
                                 });
  // Text that yields no invocation is ignored and gets no reply from here.
  if (request) owner_.host().handle_invocation(std::move(*request));
}

void Win32Window::settle(std::uint64_t page_generation, std::uint64_t call_id, const Reply& reply) {
  // A reply to a page that has since been replaced must not settle the new
  // page's call of the same number.
  if (destroyed_ || !web_view_ || page_generation != page_generation_) return;
  (void)web_view_->post_message(settle_message(call_id, reply));
}

void Win32Window::call_page_callback(std::uint64_t callback_id, const nlohmann::json& argument) {
  // A callback for a window that is closing is dropped silently, as there is no page left to call.
  if (destroyed_ || !web_view_) return;
  (void)web_view_->post_message(delivery_message(callback_id, argument));
}

void Win32Window::release_memory() {
  if (!destroyed_ && web_view_) web_view_->release_memory();
}

// Answers a request of the page from the program's assets. An address outside the application's
// own origin gets a 404 without any asset lookup.
WebResponse Win32Window::serve_request(std::string_view url) {
  WebResponse response;
  if (origin_of_page(url).kind != OriginKind::local) {
    response.status = 404;
    response.reason = "Not Found";
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    response.body = "unknown host";
    return response;
  }
  const std::string path = request_path(url);
  // An answer made ready since build() is used if there is one for this path; otherwise it is
  // worked out now.
  std::optional<AppResponse> prepared = prepared_ ? prepared_->take(path) : std::nullopt;
  AppResponse answer =
      prepared ? std::move(*prepared) : answer_app_request(find_asset_, security_policy_, path);
  // The body of a 500 holds the reason, which is printed since the page may not show it.
  if (answer.status == 500) std::fprintf(stderr, "zorvane: %s\n", answer.body.c_str());
  response.status = answer.status;
  // Any status other than 200 and 404 gets the text of a server error.
  response.reason = answer.status == 200   ? "OK"
                    : answer.status == 404 ? "Not Found"
                                           : "Internal Server Error";
  response.headers.emplace_back("Content-Type", std::move(answer.content_type));
  // The policy header is sent only with answers that carry a policy.
  if (answer.security_policy)
    response.headers.emplace_back("Content-Security-Policy", *answer.security_policy);
  response.body = std::move(answer.body);
  return response;
}

bool Win32Window::navigation_allowed(std::string_view url) {
  // The window shows the application's own pages only: a dropped file or a
  // link elsewhere does not navigate it.
  return origin_of_page(url).kind == OriginKind::local;
}

void Win32Window::page_load_started(std::string_view /*url*/) {
  // Raised before the host is told, so replies owed to the old page are already stale: one asked
  // for under generation 3 is dropped by settle() once this makes it 4.
  ++page_generation_;
  owner_.host().page_load_started(config_.label);
}

// Passes false in both cases, so even a web view that is gone does not end the program.
void Win32Window::web_process_failed(std::string_view reason, bool recreated) {
  owner_.web_view_failed("the page of window " + config_.label + " failed (" + std::string(reason) + "); " +
                             (recreated ? "it is loaded again" : "its web view is gone"),
                         false);
}

// --- window operations -----------------------------------------------------------

// Showing never activates: the caller asks for the focus with set_focus(),
// and a window shown without it leaves the foreground where it is (after
// "activate_window" the program shows its trigger again and the activated
// window must stay in front).
Status Win32Window::show() {
  ::ShowWindow(window_, SW_SHOWNA);
  return {};
}

Status Win32Window::unminimize() {
  // Checked first because SW_RESTORE would also shrink a maximised window back to its normal size.
  if (::IsIconic(window_) != FALSE) ::ShowWindow(window_, SW_RESTORE);
  return {};
}

Status Win32Window::minimize() {
  ::ShowWindow(window_, SW_MINIMIZE);
  return {};
}

Status Win32Window::set_size(PhysicalSize size) {
  // Held to 1 to 32768 while still unsigned, so a huge value cannot turn negative as an int: 0
  // becomes 1 and 100000 becomes 32768. The size is that of the whole window, frame included.
  const int width = static_cast<int>(std::clamp<std::uint32_t>(size.width, 1, 1u << 15));
  const int height = static_cast<int>(std::clamp<std::uint32_t>(size.height, 1, 1u << 15));
  if (::SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ==
      FALSE)
    return win_failure("the window's size");
  return {};
}

Status Win32Window::set_position(PhysicalPosition position) {
  // Sets the outer top-left corner, the same point report_position() reads back. Negative values
  // are valid, as a monitor left of the primary one has them.
  if (::SetWindowPos(window_, nullptr, position.x, position.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) == FALSE)
    return win_failure("the window's position");
  return {};
}

Status Win32Window::set_focus() {
  // A hidden window cannot take the focus, so it is shown first. Windows may refuse the foreground
  // change, and success is returned all the same; is_focused() tells the outcome.
  if (::IsWindowVisible(window_) == FALSE) ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  ::SetFocus(window_);
  return {};
}

Status Win32Window::start_dragging() {
  // The high bit means the button is down now. Checking here gives the caller an error, and the
  // handler checks again because the button may be released before the posted message arrives.
  if ((::GetAsyncKeyState(static_cast<int>(primary_button())) & 0x8000) == 0)
    return make_error("no pointer press to start a window drag from");
  if (::PostMessageW(window_, kBeginDragMessage, 0, 0) == FALSE) return win_failure("the window drag");
  return {};
}

Status Win32Window::internal_toggle_maximize() {
  // A window the user cannot resize is not maximised by a double press either.
  if (!config_.resizable || !config_.maximizable) return {};
  ::ShowWindow(window_, ::IsZoomed(window_) != FALSE ? SW_RESTORE : SW_MAXIMIZE);
  return {};
}

// True for a minimised or covered window too, since Windows tests only the visible style.
Result<bool> Win32Window::is_visible() { return ::IsWindowVisible(window_) != FALSE; }

Result<bool> Win32Window::is_minimized() { return ::IsIconic(window_) != FALSE; }

// Compares top-level windows, so it holds as well while the keyboard focus is in a child window of
// the web view.
Result<bool> Win32Window::is_focused() { return ::GetForegroundWindow() == window_; }

Result<double> Win32Window::scale_factor() {
  const UINT dpi = ::GetDpiForWindow(window_);
  // Always gives a value, which build() relies on: 144 dpi over the default 96 is 1.5, and a
  // failed query counts as 1.0.
  return dpi == 0 ? 1.0 : static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

Result<NativeHandle> Win32Window::native_handle() { return reinterpret_cast<NativeHandle>(window_); }

}  // namespace zorvane::shell::win32
