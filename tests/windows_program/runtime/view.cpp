/*
 * Acts as the WebView2 runtime toward the host: a controller with a real child window, and a view
 * that navigates, fetches and passes messages. Navigate posts its work; navigate then raises
 * NavigationStarting and fetches the document from the host's own handlers, commit checks the
 * answer and loads the files it names, and finish_navigation reports the outcome before the page
 * is told. The document's number and its alive flag decide whether messages still have a receiver.
 * Closing the controller closes the view, and navigation steps that come later see closed_ and
 * stop.
 */
#include "view.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

#include "page.hpp"

namespace zorvane::test_runtime {

ZORVANE_TEST_RUNTIME_IID(ICoreWebView2NavigationStartingEventArgs)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2NavigationCompletedEventArgs)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2ContentLoadingEventArgs)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2WebMessageReceivedEventArgs)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2ProcessFailedEventArgs)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2ProcessFailedEventArgs2)

namespace {

// The view whose document last finished loading. It holds no reference, so closed() and the
// destructor must clear it before the view goes.
WebView* the_current_page = nullptr;
// Documents are numbered across views, so a page in a view made again is newer.
std::uint64_t documents_loaded = 0;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// All handlers of one navigation get the same object, and navigate reads the cancel flag only
// after the last of them ran; the last put_Cancel therefore decides.
class NavigationStartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, bool user_initiated, std::uint64_t id)
      : uri_(std::move(uri)),
        user_initiated_(user_initiated),
        id_(id),
        headers_(make<RequestHeaders>(HeaderList{})) {}
  bool cancelled() const { return cancel_; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give_string(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return answer(user_initiated_, value);
  }
  // Nothing in navigate follows a redirect, so the answer is the same for every navigation.
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override { return answer(false, value); }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
    if (headers == nullptr) return E_POINTER;
    return hand_out(headers_, headers);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override { return answer(cancel_, value); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    // Any nonzero BOOL counts as true, not just TRUE.
    cancel_ = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  static HRESULT answer(bool value, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value ? TRUE : FALSE;
    return S_OK;
  }
  std::wstring uri_;
  bool user_initiated_;
  std::uint64_t id_;
  bool cancel_ = false;
  ComPtr<RequestHeaders> headers_;
};

// The status has meaning for failures only; a successful load passes UNKNOWN together with
// success.
class NavigationCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, std::uint64_t id)
      : success_(success), status_(status), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  std::uint64_t id_;
};

// The id is the one NavigationStarting carried, so a host can match the events of one navigation.
class ContentLoadingArgs final : public Object<ICoreWebView2ContentLoadingEventArgs> {
 public:
  explicit ContentLoadingArgs(std::uint64_t id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  std::uint64_t id_;
};

// A message the page sent with postMessage: a string here, which the bridge
// sends, so both the JSON form and the string form are there.
class WebMessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::wstring source, std::wstring text)
      : source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return give_string(source_, value); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    // Turns the text into a JSON string literal: hello becomes "hello" with its quotes, and quotes
    // inside are escaped. TryGetWebMessageAsString gives the same text bare.
    return give_string(wide(nlohmann::json(narrow(text_)).dump()), value);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    return give_string(text_, value);
  }

 private:
  std::wstring source_;
  std::wstring text_;
};

class ProcessFailedArgs final
    : public Object<ICoreWebView2ProcessFailedEventArgs2, ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  // Derived from the kind and not stored: an unresponsive renderer is UNRESPONSIVE, every other
  // kind counts as CRASHED. The exit code below makes the same split.
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    if (reason == nullptr) return E_POINTER;
    *reason = kind_ == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                  ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE
                  : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* code) override {
    if (code == nullptr) return E_POINTER;
    *code = kind_ == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE ? 1 : -1073741819;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* description) override {
    return give_string(L"", description);
  }
  HRESULT STDMETHODCALLTYPE
  get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection** frames) override {
    // The out pointer is cleared before the refusal, so the caller has nothing to release.
    if (frames == nullptr) return E_POINTER;
    *frames = nullptr;
    return E_NOTIMPL;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

#pragma GCC diagnostic pop

// These words end up in the log, both as the kind of a failure and as the reason a document went,
// so a test that reads the log depends on their spelling.
const char* kind_name(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return "browser-exited";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return "render-exited";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return "render-unresponsive";
    default:
      return "other";
  }
}

// Used in the log only; the filters compare the enum value itself. Kinds not listed here all read
// "other" there.
const char* context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  switch (context) {
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL:
      return "all";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT:
      return "document";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET:
      return "stylesheet";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE:
      return "image";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT:
      return "script";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH:
      return "fetch";
    default:
      return "other";
  }
}

// The filter's wildcards: "*" stands for any run of characters.
bool matches(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  // Tries the rest of the pattern against every remaining tail, the empty one included. Each
  // further star multiplies the tries, which matters only for long addresses with many stars.
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && std::towlower(pattern.front()) == std::towlower(text.front()) &&
         matches(pattern.substr(1), text.substr(1));
}

// Lowercased, so callers can compare with a plain literal. An address without a colon gives an
// empty scheme.
std::wstring scheme_of(std::wstring_view uri) {
  const std::size_t colon = uri.find(L':');
  std::wstring scheme(uri.substr(0, colon == std::wstring_view::npos ? 0 : colon));
  for (auto& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  return scheme;
}

// The address a page's src or href names, relative to the document's.
std::wstring resolve(const std::wstring& base, const std::wstring& reference) {
  if (reference.find(L"://") != std::wstring::npos || reference.rfind(L"data:", 0) == 0) return reference;
  const std::size_t authority = base.find(L"://");
  const std::size_t path =
      authority == std::wstring::npos ? std::wstring::npos : base.find(L'/', authority + 3);
  // The origin ends before the first slash after the "://"; a base without a path is all origin.
  const std::wstring origin = path == std::wstring::npos ? base : base.substr(0, path);
  if (!reference.empty() && reference.front() == L'/') return origin + reference;
  const std::size_t last = base.rfind(L'/');
  return (last == std::wstring::npos || last < authority + 3 ? origin + L"/" : base.substr(0, last + 1)) +
         (reference.rfind(L"./", 0) == 0 ? reference.substr(2) : reference);
}

// The files an HTML document names in src="..." and href="..." attributes,
// with the kind of request each makes.
std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> named_files(const std::string& html) {
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> out;
  // The space in front keeps attributes such as data-src from matching. All src files come before
  // all href files, whatever their order in the document.
  for (const char* attribute : {" src=\"", " href=\""}) {
    for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
      const std::size_t start = at + std::char_traits<char>::length(attribute);
      const std::size_t end = html.find('"', start);
      // An unclosed quote ends the search for this attribute, since no later value could be told
      // apart.
      if (end == std::string::npos) break;
      const std::string name = html.substr(start, end - start);
      // Fragments and data addresses need no request, and an empty value names no file.
      if (name.empty() || name.front() == '#' || name.rfind("data:", 0) == 0) continue;
      // Only the ending decides. An image or an icon goes out with the context OTHER, so a filter
      // for images alone does not see it.
      const bool script = name.ends_with(".js") || name.ends_with(".mjs");
      const bool style = name.ends_with(".css");
      out.emplace_back(wide(name), script  ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT
                                   : style ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET
                                           : COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER);
    }
  }
  return out;
}

// The answer a handler put, read through the SDK's interfaces as the
// runtime reads it.
Answer read_answer(ICoreWebView2WebResourceResponse* response) {
  Answer answer;
  // No response means nobody answered; answered stays false, which callers must tell apart from a
  // status of 0.
  if (response == nullptr) return answer;
  answer.answered = true;
  response->get_StatusCode(&answer.status);
  LPWSTR reason = nullptr;
  // The SDK's strings belong to the caller, so each is freed after it is copied; CoTaskMemFree
  // accepts null when the getter failed.
  if (SUCCEEDED(response->get_ReasonPhrase(&reason))) answer.reason = text_or_empty(reason);
  ::CoTaskMemFree(reason);
  ComPtr<ICoreWebView2HttpResponseHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (SUCCEEDED(response->get_Headers(&headers)) && headers && SUCCEEDED(headers->GetIterator(&iterator))) {
    BOOL has = FALSE;
    // MoveNext writes whether another header follows, which is the loop's condition. Duplicate
    // names stay separate entries, in their order.
    for (iterator->get_HasCurrentHeader(&has); has; iterator->MoveNext(&has)) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value)))
        answer.headers.emplace_back(text_or_empty(name), text_or_empty(value));
      ::CoTaskMemFree(name);
      ::CoTaskMemFree(value);
    }
  }
  ComPtr<IStream> content;
  // Reading moves the position of the host's own stream, so a second read of the same response
  // would start where this one stopped.
  if (SUCCEEDED(response->get_Content(&content))) answer.body = read_stream(content.Get());
  return answer;
}

// The first header of that name wins, in any case of letters. A missing header and an empty value
// both give an empty string.
std::string header_value(const Answer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers) {
    if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        }))
      return value;
  }
  return {};
}

LRESULT CALLBACK view_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until make_view_window has stored the controller, and again once Close has cleared it, so
  // messages in between must do without one.
  auto* controller = reinterpret_cast<Controller*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SETFOCUS:
      if (controller != nullptr) controller->focus_changed(true);
      return 0;
    case WM_KILLFOCUS:
      if (controller != nullptr) controller->focus_changed(false);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, so Windows paints none.
      return 1;
    case WM_PAINT: {
      // Nothing is drawn, but the pair marks the area as painted; without it Windows would send
      // WM_PAINT again and again.
      PAINTSTRUCT paint;
      ::BeginPaint(window, &paint);
      ::EndPaint(window, &paint);
      return 0;
    }
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

// The view's own child window in the host's, as the runtime makes one.
HWND make_view_window(HWND parent, Controller* controller) {
  // A window class may be registered only once per process, so the static runs this for the first
  // view and later views reuse the atom.
  static const ATOM type = [] {
    WNDCLASSEXW view_class{};
    view_class.cbSize = sizeof view_class;
    view_class.lpfnWndProc = view_window_procedure;
    view_class.hInstance = ::GetModuleHandleW(L"WebView2Loader.dll");
    view_class.lpszClassName = L"ZorvaneTestRuntimeView";
    return ::RegisterClassExW(&view_class);
  }();
  // Starts with no size and without WS_VISIBLE; put_Bounds and put_IsVisible bring it up.
  HWND window = ::CreateWindowExW(0, MAKEINTATOM(type), L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                  nullptr, ::GetModuleHandleW(L"WebView2Loader.dll"), nullptr);
  // Stored only after creation, so messages sent while the window is being made find no controller
  // and do not reach a half-built one.
  if (window != nullptr) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
  return window;
}

nlohmann::json rect_json(const RECT& r) {
  return {{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

}  // namespace

WebView* current_page() { return the_current_page; }

std::string color_text(COREWEBVIEW2_COLOR color) {
  // Eight hexadecimal digits and the closing zero. Opaque color with red 16, green 32 and blue 48
  // reads FF102030, the same order the environment variable uses.
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", color.A, color.R, color.G, color.B);
  return text;
}

// --- settings ------------------------------------------------------------------

Settings::Settings()
    : flags_{{"IsScriptEnabled", true},
             {"IsWebMessageEnabled", true},
             {"AreDefaultScriptDialogsEnabled", true},
             {"IsStatusBarEnabled", true},
             {"AreDevToolsEnabled", true},
             {"AreDefaultContextMenusEnabled", true},
             {"AreHostObjectsAllowed", true},
             {"IsZoomControlEnabled", true},
             {"IsBuiltInErrorPageEnabled", true},
             {"AreBrowserAcceleratorKeysEnabled", true},
             {"IsPasswordAutosaveEnabled", false},
             {"IsGeneralAutofillEnabled", true},
             {"IsPinchZoomEnabled", true}},
      user_agent_(L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) ZorvaneTestRuntime") {}

// A copy of the settings as they are now; commit logs it with each document, so the log shows what
// was in force when the page came.
nlohmann::json Settings::all() const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, value] : flags_) out[name] = value;
  out["UserAgent"] = narrow(user_agent_);
  return out;
}

HRESULT Settings::get(const char* name, BOOL* value) const {
  if (value == nullptr) return E_POINTER;
  *value = flags_.at(name) ? TRUE : FALSE;
  return S_OK;
}

HRESULT Settings::put(const char* name, BOOL value) {
  // Unlike the getter, this adds a name it does not know.
  flags_[name] = value != FALSE;
  record("setting", {{"name", name}, {"value", value != FALSE}});
  return S_OK;
}

HRESULT Settings::put_UserAgent(LPCWSTR value) {
  if (value == nullptr) return E_POINTER;
  user_agent_ = value;
  record("setting", {{"name", "UserAgent"}, {"value", narrow(value)}});
  return S_OK;
}

// --- the controller --------------------------------------------------------------

Controller::Controller(ComPtr<Environment> environment, HWND parent)
    : environment_(std::move(environment)), parent_(parent) {
  // The documented way to have a color before the first frame: read when the
  // controller is made, as hexadecimal AARRGGBB.
  const std::string initial = test_setting("WEBVIEW2_DEFAULT_BACKGROUND_COLOR");
  if (!initial.empty()) {
    // FF102030 gives alpha FF, red 10, green 20 and blue 30, each shift moving one byte down and
    // the cast cutting off the rest. Text that is no hexadecimal number gives 0, which is fully
    // transparent.
    const unsigned long argb = std::strtoul(initial.c_str(), nullptr, 16);
    background_ = {static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
                   static_cast<BYTE>(argb)};
  }
  window_ = make_view_window(parent, this);
  // The view gets a plain pointer back to this controller, which Close has it drop through
  // closed().
  view_ = make<WebView>(environment_, this);
  wchar_t type[128] = {};
  ::GetClassNameW(parent, type, 128);
  record("controller", {{"parentClass", narrow(type)},
                        {"firstFrameBackground", color_text(background_)},
                        {"environmentVariable", initial}});
}

Controller::~Controller() {
  // Covers a host that releases the controller without closing it, so the window and the
  // environment's pointer to it go either way.
  if (!closed_) Close();
}

void Controller::focus_changed(bool got) {
  record(got ? "got-focus" : "lost-focus");
  // A handler may close the controller or drop the last outside reference to it; this one keeps
  // the object until the loop ends.
  ComPtr<Controller> self(this);
  for (auto& handler : (got ? got_focus_ : lost_focus_).snapshot()) handler->Invoke(this, nullptr);
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  visible_ = visible != FALSE;
  // SW_SHOWNA shows the window without activating it, so becoming visible does not take the focus.
  if (window_ != nullptr) ::ShowWindow(window_, visible_ ? SW_SHOWNA : SW_HIDE);
  record("visible", {{"value", visible_}});
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  if (bounds == nullptr) return E_POINTER;
  *bounds = bounds_;
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // Kept as given, in the parent's coordinates. The window call wants a size instead of edges:
  // left 10, top 20, right 110, bottom 70 becomes 100 by 50 at 10, 20.
  bounds_ = bounds;
  if (window_ != nullptr)
    ::SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
  record("bounds", rect_json(bounds));
  return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoom) {
  if (zoom == nullptr) return E_POINTER;
  *zoom = zoom_;
  return S_OK;
}

HRESULT Controller::put_ZoomFactor(double zoom) {
  // Refused before anything changes, so the old zoom stays and nothing is logged.
  if (zoom <= 0) return E_INVALIDARG;
  zoom_ = zoom;
  record("zoom", {{"value", zoom}});
  return S_OK;
}

HRESULT Controller::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                          EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  // The three events kept in unraised_ draw from one counter, so their tokens never collide in the
  // shared map. The entry stays until it is removed or the controller closes.
  token->value = next_token_++;
  unraised_.emplace(token->value, handler);
  return S_OK;
}

HRESULT Controller::remove_ZoomFactorChanged(EventRegistrationToken token) {
  // Erasing a token that is not there does nothing, so removing twice is still S_OK.
  unraised_.erase(token.value);
  return S_OK;
}

HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  // The zoom goes first because it can be refused for its value; the bounds are then left as they
  // were.
  if (HRESULT set = put_ZoomFactor(zoom); FAILED(set)) return set;
  return put_Bounds(bounds);
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  record("focus", {{"reason", reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ? "programmatic"
                              : reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT       ? "next"
                                                                                    : "previous"}});
  // Windows sends WM_SETFOCUS during this call when the focus really moves, so focus_changed and
  // the host's GotFocus handlers run before MoveFocus returns. That is why the log shows "focus"
  // ahead of "got-focus".
  if (window_ != nullptr) ::SetFocus(window_);
  return S_OK;
}

HRESULT Controller::add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                           EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  token->value = next_token_++;
  unraised_.emplace(token->value, handler);
  return S_OK;
}

HRESULT Controller::remove_MoveFocusRequested(EventRegistrationToken token) {
  unraised_.erase(token.value);
  return S_OK;
}

HRESULT Controller::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                              EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  token->value = next_token_++;
  unraised_.emplace(token->value, handler);
  return S_OK;
}

HRESULT Controller::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
  unraised_.erase(token.value);
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = parent_;
  return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  parent_ = parent;
  // Moves the same child window to the new parent, so the view and its document carry on.
  if (window_ != nullptr) ::SetParent(window_, parent);
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() { return S_OK; }

HRESULT Controller::Close() {
  if (closed_) return S_OK;
  // Set before the teardown, so a Close that comes back in during it returns at once.
  closed_ = true;
  record("controller-closed");
  // The view goes first, while the controller is still whole: it reports its document gone and
  // drops its pointer to this object.
  if (view_) view_->closed();
  // The window's link to the controller is cut before the window is destroyed, so a focus loss
  // caused by the destruction raises no event.
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
    window_ = nullptr;
  }
  got_focus_.clear();
  lost_focus_.clear();
  unraised_.clear();
  // The environment knows its controllers by plain pointers, so it has to be told before this
  // object can go.
  environment_->controller_gone(this);
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  if (view == nullptr) return E_POINTER;
  if (closed_) {
    *view = nullptr;
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  return hand_out(view_, view);
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  if (color == nullptr) return E_POINTER;
  *color = background_;
  return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  // Opaque or fully transparent only: the runtime refuses the colors between.
  if (color.A != 0 && color.A != 255) return E_INVALIDARG;
  background_ = color;
  record("background", {{"color", color_text(color)}});
  return S_OK;
}

// --- the view ----------------------------------------------------------------------

WebView::WebView(ComPtr<Environment> environment, Controller* controller)
    : environment_(std::move(environment)), controller_(controller), settings_(make<Settings>()) {}

WebView::~WebView() {
  // The view may have been released without closed() having run, so the plain pointer is cleared
  // here too.
  if (the_current_page == this) the_current_page = nullptr;
}

void WebView::closed() {
  if (closed_) return;
  // Reported while the document still counts as alive; document_gone does nothing otherwise.
  document_gone("closed");
  closed_ = true;
  // The host can hold the view longer than its controller, so the plain pointer must not stay.
  // commit checks it for null before asking for the color.
  controller_ = nullptr;
  navigation_starting_.clear();
  content_loading_.clear();
  navigation_completed_.clear();
  process_failed_.clear();
  web_message_.clear();
  resource_requested_.clear();
  unraised_.clear();
  if (the_current_page == this) the_current_page = nullptr;
}

// Takes any handler as IUnknown, since these are stored and not called. The reference is held
// until drop or closed().
HRESULT WebView::keep(IUnknown* handler, EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  token->value = next_token_++;
  unraised_.emplace(token->value, handler);
  return S_OK;
}

HRESULT WebView::drop(EventRegistrationToken token) {
  unraised_.erase(token.value);
  return S_OK;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  if (settings == nullptr) return E_POINTER;
  *settings = settings_.Get();
  settings_->AddRef();
  return S_OK;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  if (uri == nullptr) return E_POINTER;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // Copied because the work runs after this call has returned, when the caller's buffer may be
  // gone.
  const std::wstring target = uri;
  // Relative addresses are refused: "index.html" has no scheme. The check asks for no more than a
  // colon.
  if (target.find(L':') == std::wstring::npos) return E_INVALIDARG;
  record("navigate", {{"uri", narrow(target)}});
  ComPtr<WebView> self(this);
  // S_OK means accepted, not loaded; the outcome comes later through NavigationCompleted. The
  // captured reference keeps the view until then.
  post_to_host_thread([self, target] { self->navigate(target, "host", nullptr); });
  return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  if (html == nullptr) return E_POINTER;
  record("navigate-to-string", {{"length", std::wcslen(html)}});
  return S_OK;
}

HRESULT WebView::Reload() {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  record("reload", {{"uri", narrow(source_)}});
  ComPtr<WebView> self(this);
  // The address is taken now, so a navigation that commits before the posted work runs does not
  // change what is reloaded.
  const std::wstring target = source_;
  post_to_host_thread([self, target] { self->navigate(target, "reload", nullptr); });
  return S_OK;
}

void WebView::page_navigates(const std::wstring& uri, std::function<void(std::string)> outcome) {
  // Runs at once and is not posted, so the caller must already be on the host's thread.
  navigate(uri, "page", std::move(outcome));
}

// One path for the host, a reload and the page: ask the handlers, fetch, commit, finish. Here `by`
// only labels the log, and `done` may be empty, as it is for the host's navigations.
void WebView::navigate(const std::wstring& uri, const char* by, std::function<void(std::string)> done) {
  if (closed_) {
    if (done) done("failed: the view is closed");
    return;
  }
  // Drawn before the handlers are asked, so a cancelled navigation uses up a number as well.
  const std::uint64_t id = next_navigation_++;
  auto args = make<NavigationStartingArgs>(uri, false, id);
  ComPtr<WebView> self(this);
  for (auto& handler : navigation_starting_.snapshot()) handler->Invoke(this, args.Get());
  // Logged after the handlers ran, so the entry holds their final word on cancelling.
  record("navigation-starting",
         {{"uri", narrow(uri)}, {"id", id}, {"by", by}, {"cancelled", args->cancelled()}});
  // The host still gets a NavigationCompleted, with OPERATION_CANCELED. The old document has not
  // been touched and stays alive.
  if (args->cancelled()) {
    finish_navigation(id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, "cancelled", done);
    return;
  }
  const std::wstring scheme = scheme_of(uri);
  // about: addresses are never requested from the host; a made-up empty 200 answer goes straight
  // to commit, which spares them the content checks.
  if (scheme == L"about") {
    commit(id, uri, Answer{true, 200, "OK", {{"Content-Type", "text/html"}}, ""}, done);
    return;
  }
  // The answer may come during this call or much later, if a handler took a deferral. The callback
  // therefore holds the view and copies of all it needs.
  fetch(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, [self, id, uri, done](Answer answer) {
    // The view may have closed while a deferral was open.
    if (self->closed_) return;
    // commit is not reached, so the document shown before the navigation stays, and so does
    // source_.
    if (!answer.answered) {
      self->finish_navigation(id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT,
                              "failed: nothing answered the request", done);
      return;
    }
    self->commit(id, uri, answer, done);
  });
}

void WebView::commit(std::uint64_t id, const std::wstring& uri, const Answer& answer,
                     const std::function<void(std::string)>& done) {
  // The new document replaces the old one, whatever the answer: an answer
  // that is no page leaves an error page behind.
  document_gone("navigated");
  // Set before ContentLoading, so it already names the new address for the handlers, and it stays
  // even if the checks below fail.
  source_ = uri;
  ComPtr<WebView> self(this);
  for (auto& handler : content_loading_.snapshot()) handler->Invoke(this, make<ContentLoadingArgs>(id).Get());
  std::vector<std::string> problems;
  // The whole range from 200 to 299 passes; 204 is fine here, 304 and 404 are not.
  if (answer.status < 200 || answer.status > 299)
    problems.push_back("status " + std::to_string(answer.status));
  // Only the start is compared, so "text/html; charset=utf-8" passes. A missing header reads as an
  // empty type and fails.
  if (scheme_of(uri) != L"about" && header_value(answer, "Content-Type").rfind("text/html", 0) != 0)
    problems.push_back("Content-Type is \"" + header_value(answer, "Content-Type") + "\", not text/html");
  if (scheme_of(uri) != L"about" && answer.body.find("<html") == std::string::npos &&
      answer.body.find("<!doctype") == std::string::npos &&
      answer.body.find("<!DOCTYPE") == std::string::npos)
    problems.push_back("the body is no HTML document");
  // The log lists every problem, while the outcome names just the first: a 404 with a plain text
  // body ends as "failed: status 404". No document is alive afterwards, so messages have no
  // receiver.
  if (!problems.empty()) {
    record("check", {{"uri", narrow(uri)}, {"ok", false}, {"problems", problems}});
    finish_navigation(id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, "failed: " + problems.front(),
                      done);
    return;
  }
  record("check", {{"uri", narrow(uri)}, {"ok", true}});
  // Incremented first, so the first document is number 1.
  document_ = ++documents_loaded;
  document_alive_ = true;
  nlohmann::json scripts = nlohmann::json::array();
  bool bridge = false;
  // The scripts are not run, only listed. The bridge counts as present when one single script
  // holds both marks; split over two scripts they do not count.
  for (const auto& script : scripts_) {
    scripts.push_back(narrow(script.id));
    if (script.text.find(L"__ZORVANE_SHELL__") != std::wstring::npos &&
        script.text.find(L"chrome?.webview") != std::wstring::npos)
      bridge = true;
  }
  record("document", {{"uri", narrow(uri)},
                      {"document", document_},
                      {"scripts", scripts},
                      {"bridge", bridge},
                      {"settings", settings_->all()},
                      {"background", controller_ != nullptr ? [this] {
                         COREWEBVIEW2_COLOR color{};
                         controller_->get_DefaultBackgroundColor(&color);
                         return color_text(color);
                       }()
                                                            : std::string()}});
  // The files the document names load with it.
  auto files = std::make_shared<std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>>>(
      named_files(answer.body));
  // Each file's answer starts the next file, so the function must be reachable from its own
  // callback. It captures the pointer to itself, a cycle that the null assignment after the last
  // file breaks.
  auto next = std::make_shared<std::function<void(std::size_t)>>();
  const std::uint64_t document = document_;
  *next = [self, files, next, id, uri, done, document](std::size_t at) {
    // Answers may be late. If the view closed or a newer document took over meanwhile, the
    // remaining files are not requested and this load reports nothing more.
    if (self->closed_ || self->document_ != document) return;
    // Past the last file, or at once when the document names none. The current page is set first,
    // so NavigationCompleted handlers already find it; the page is told last, after those handlers
    // have run.
    if (at == files->size()) {
      the_current_page = self.Get();
      self->finish_navigation(id, uri, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, "loaded", done);
      page::document_loaded(document, narrow(uri));
      *next = nullptr;
      return;
    }
    // What the answer says is ignored here, so a file nobody serves does not fail the load; fetch
    // has logged it.
    self->fetch(resolve(uri, (*files)[at].first), (*files)[at].second, [next, at](Answer) {
      if (*next) (*next)(at + 1);
    });
  };
  (*next)(0);
}

void WebView::finish_navigation(std::uint64_t id, const std::wstring& uri, bool success,
                                COREWEBVIEW2_WEB_ERROR_STATUS status, const std::string& outcome,
                                const std::function<void(std::string)>& done) {
  record("navigation", {{"uri", narrow(uri)}, {"id", id}, {"outcome", outcome}});
  auto args = make<NavigationCompletedArgs>(success, status, id);
  ComPtr<WebView> self(this);
  // The host's handlers run before `done`, so whoever waits for the outcome can count on the host
  // having seen the event.
  for (auto& handler : navigation_completed_.snapshot()) handler->Invoke(this, args.Get());
  if (done) done(outcome);
}

void WebView::page_fetches(const std::wstring& uri, std::function<void(Answer)> answered) {
  fetch(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, std::move(answered));
}

void WebView::fetch(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                    std::function<void(Answer)> answered) {
  // One matching filter is enough. Its context must be ALL or the same as the request's, and its
  // pattern must cover the whole address.
  const bool filtered = std::any_of(filters_.begin(), filters_.end(), [&](const Filter& filter) {
    return (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
           matches(filter.uri, uri);
  });
  nlohmann::json fields = {{"uri", narrow(uri)}, {"context", context_name(context)}, {"filtered", filtered}};
  // A filter without a handler is no better than no filter: both end in an unanswered request, and
  // the callback runs before fetch returns.
  if (!filtered || resource_requested_.size() == 0) {
    // Nothing of the host's sees it; this runtime reaches no network and
    // serves no scheme itself.
    fields["answered"] = false;
    record("request", fields);
    answered(Answer{});
    return;
  }
  auto request = make<Request>(uri, L"GET", nullptr,
                               HeaderList{{L"Accept", L"*/*"}, {L"User-Agent", L"ZorvaneTestRuntime"}});
  auto args = make<ResourceRequestedArgs>(request, context);
  ComPtr<WebView> self(this);
  // May run after fetch has returned, so it holds copies of everything. It also holds args, and
  // when_completed stores it in args; the two keep each other until the last Complete moves it
  // out.
  auto finish = [self, args, fields, answered]() mutable {
    Answer answer = read_answer(args->response());
    fields["answered"] = answer.answered;
    if (answer.answered) {
      fields["status"] = answer.status;
      fields["reason"] = answer.reason;
      nlohmann::json headers = nlohmann::json::object();
      // A JSON object has one value per name, so of repeated headers the log keeps the last. The
      // answer itself still has them all.
      for (const auto& [name, value] : answer.headers) headers[name] = value;
      fields["headers"] = headers;
      fields["bodyLength"] = answer.body.size();
      // A shorter body is logged whole; bodyLength always gives the full size.
      fields["bodyStart"] = answer.body.substr(0, 80);
    }
    record("request", fields);
    answered(std::move(answer));
  };
  for (auto& handler : resource_requested_.snapshot()) handler->Invoke(this, args.Get());
  // Only deferrals still open count. A handler that took one and completed it inside its call
  // leaves 0, and the answer is read right away.
  if (args->deferrals() > 0) {
    args->when_completed(std::move(finish));
  } else {
    finish();
  }
}

void WebView::document_gone(const char* why) {
  // Makes the report happen once per document: one lost to a failed process is not reported again
  // when the view closes.
  if (!document_alive_) return;
  document_alive_ = false;
  record("document-gone", {{"document", document_}, {"why", why}});
  page::document_gone(document_);
}

void WebView::page_sends(const std::wstring& text) {
  // Undelivered messages are logged too, so a test can see that the page spoke when nobody
  // listened.
  if (closed_ || !document_alive_) {
    record("page-message", {{"text", narrow(text)}, {"delivered", false}});
    return;
  }
  // Read for each message, so a change of the setting applies to the page already loaded.
  const bool enabled = settings_->web_messages();
  record("page-message", {{"text", narrow(text)}, {"delivered", enabled}, {"source", narrow(source_)}});
  if (!enabled) return;
  auto args = make<WebMessageArgs>(source_, text);
  ComPtr<WebView> self(this);
  for (auto& handler : web_message_.snapshot()) handler->Invoke(this, args.Get());
}

void WebView::process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (closed_) return;
  // The number of handlers is logged before they run, which shows whether the host was listening
  // when the process failed.
  record("process-failed", {{"kind", kind_name(kind)}, {"handlers", process_failed_.size()}});
  // An unresponsive page keeps its document; an ended process leaves none.
  if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) document_gone(kind_name(kind));
  auto args = make<ProcessFailedArgs>(kind);
  ComPtr<WebView> self(this);
  // The document is already gone by now, so a handler that posts a message reaches no page, and
  // one that calls Reload only queues the work.
  for (auto& handler : process_failed_.snapshot()) handler->Invoke(this, args.Get());
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (script == nullptr) return E_POINTER;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  const std::wstring id = std::to_wstring(next_script_++);
  // Documents already loaded are unaffected; commit looks at the list anew for each document.
  scripts_.push_back({id, script});
  record("script-added", {{"id", narrow(id)}, {"length", std::wcslen(script)}, {"text", narrow(script)}});
  if (handler != nullptr) {
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> keep_handler(handler);
    // Posted so that the handler never runs inside this call. The captured pointer keeps it alive,
    // and the id is captured by value because its buffer is handed to Invoke later.
    post_to_host_thread([keep_handler, id] { keep_handler->Invoke(S_OK, id.c_str()); });
  }
  return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  if (id == nullptr) return E_POINTER;
  // An unknown id erases nothing and still gives S_OK and a log entry.
  std::erase_if(scripts_, [id](const Script& script) { return script.id == id; });
  record("script-removed", {{"id", narrow(id)}});
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (script == nullptr) return E_POINTER;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // No script engine here: the script is recorded and yields undefined, as
  // JSON "null".
  record("execute-script", {{"text", narrow(script)}});
  if (handler != nullptr) {
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> keep_handler(handler);
    post_to_host_thread([keep_handler] { keep_handler->Invoke(S_OK, L"null"); });
  }
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  if (json == nullptr) return E_POINTER;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  const std::string text = narrow(json);
  // Tested without exceptions first, so the parse for the log below cannot throw on the host's
  // text.
  if (!nlohmann::json::accept(text)) {
    record("posted", {{"json", text}, {"valid", false}});
    return E_INVALIDARG;
  }
  // A message reaches the document that is there when it arrives; one posted
  // while no page is loaded is lost.
  const bool delivered = document_alive_ && settings_->web_messages();
  // The log entry tells the state at the time of posting, with the number of the latest document
  // even if that one is gone.
  record("posted",
         {{"message", nlohmann::json::parse(text)}, {"document", document_}, {"delivered", delivered}});
  if (delivered) {
    const std::uint64_t document = document_;
    ComPtr<WebView> self(this);
    post_to_host_thread([self, document, text] {
      // Checked again on arrival: a navigation or a failed process may have come between, and a
      // message for document 3 must not reach document 4.
      if (self->document_alive_ && self->document_ == document) page::message_posted(document, text);
    });
  }
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
  if (text == nullptr) return E_POINTER;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // The text becomes a JSON string, hello turning into "hello" with quotes, and takes the same
  // path, so the checks for a live document and the setting apply here too.
  return PostWebMessageAsJson(wide(nlohmann::json(narrow(text)).dump()).c_str());
}

HRESULT WebView::get_BrowserProcessId(UINT32* id) {
  // No browser process of its own exists here, so the id is that of the process this code runs in.
  if (id == nullptr) return E_POINTER;
  *id = ::GetCurrentProcessId();
  return S_OK;
}

HRESULT WebView::get_CanGoBack(BOOL* can) {
  // No history is kept, so there is nothing to go back to; the same holds for going forward.
  if (can == nullptr) return E_POINTER;
  *can = FALSE;
  return S_OK;
}

HRESULT WebView::get_CanGoForward(BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = FALSE;
  return S_OK;
}

HRESULT WebView::OpenDevToolsWindow() {
  // No window opens; the log shows whether the settings would have allowed one.
  record("dev-tools-opened", {{"allowed", settings_->all()["AreDevToolsEnabled"]}});
  return S_OK;
}

HRESULT WebView::get_ContainsFullScreenElement(BOOL* contains) {
  if (contains == nullptr) return E_POINTER;
  *contains = FALSE;
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                               const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (uri == nullptr) return E_POINTER;
  // The same filter may be added twice and is then stored twice; one match suffices in fetch, so
  // that changes nothing there.
  filters_.push_back({uri, context});
  record("filter-added", {{"uri", narrow(uri)}, {"context", context_name(context)}});
  return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                                  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (uri == nullptr) return E_POINTER;
  const auto before = filters_.size();
  std::erase_if(filters_,
                [&](const Filter& filter) { return filter.uri == uri && filter.context == context; });
  record("filter-removed", {{"uri", narrow(uri)}, {"context", context_name(context)}});
  return filters_.size() == before ? HRESULT_FROM_WIN32(ERROR_NOT_FOUND) : S_OK;
}

}  // namespace zorvane::test_runtime
