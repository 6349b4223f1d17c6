// The web view of the Windows build: the WebView2 runtime, reached through
// WebView2Loader.dll at run time, written against the SDK's documented
// interfaces (WebView2.h). This is the one file that includes the SDK's
// header; CMake compiles it only when the build is given the SDK's folder.

#include <WebView2.h>
#include <objbase.h>
#include <shlwapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "shell/win32/web_view.hpp"

namespace zorvane::shell::win32 {

namespace {

using platform::win32::narrow;
using platform::win32::wide;

// The oldest runtime with what this file needs at least: custom schemes with
// an authority, served through WebResourceRequested.
constexpr wchar_t kTargetRuntimeVersion[] = L"101.0.1210.39";

std::string hresult_text(HRESULT result) {
  return platform::win32::system_win_error(static_cast<std::uint32_t>(result)).message;
}

// --- COM plumbing ----------------------------------------------------------

// Holds one reference of a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr& operator=(ComPtr other) {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { reset(); }
  // Takes a reference the caller already holds (a result of the runtime's).
  static ComPtr adopt(T* pointer) {
    ComPtr out;
    out.pointer_ = pointer;
    return out;
  }
  // Adds a reference of its own (an argument of a callback).
  static ComPtr share(T* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    return adopt(pointer);
  }
  void reset() {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }
  T** out() {
    reset();
    return &pointer_;
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // The newer interface of the same object, empty on an older runtime.
  template <typename U>
  ComPtr<U> as(REFIID iid) const {
    ComPtr<U> out;
    if (pointer_ != nullptr) pointer_->QueryInterface(iid, reinterpret_cast<void**>(out.out()));
    return out;
  }

 private:
  T* pointer_ = nullptr;
};

// A string the runtime handed over (CoTaskMemAlloc), as UTF-8.
std::string take_string(LPWSTR text) {
  std::string out = text != nullptr ? narrow(text) : std::string();
  ::CoTaskMemFree(text);
  return out;
}

// A copy the runtime frees with CoTaskMemFree.
HRESULT give_string(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// The reference count and IUnknown of an object of ours that implements the
// SDK's interface `Interface` (identified by `iid`).
template <typename Interface>
class Unknown : public Interface {
 public:
  explicit Unknown(REFIID iid) : iid_(iid) {}
  virtual ~Unknown() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  IID iid_;
  std::atomic<ULONG> references_{1};
};

// A completion or event handler of the SDK's kind `Interface`, whose Invoke
// takes `Args`, calling a function of ours.
template <typename Interface, typename... Args>
class Handler final : public Unknown<Interface> {
 public:
  Handler(REFIID iid, std::function<HRESULT(Args...)> call)
      : Unknown<Interface>(iid), call_(std::move(call)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return call_(args...); }

 private:
  std::function<HRESULT(Args...)> call_;
};

// The function's type is named, not deduced, so a lambda converts to it.
template <typename Interface, typename... Args>
ComPtr<Interface> handler(REFIID iid, std::type_identity_t<std::function<HRESULT(Args...)>> call) {
  return ComPtr<Interface>::adopt(new Handler<Interface, Args...>(iid, std::move(call)));
}

// The application's scheme, registered so that its pages have an origin of
// their own ("zorvane://localhost") and are served by WebResourceRequested.
class SchemeRegistration final : public Unknown<ICoreWebView2CustomSchemeRegistration> {
 public:
  SchemeRegistration(std::wstring scheme, std::wstring origin)
      : Unknown(IID_ICoreWebView2CustomSchemeRegistration),
        scheme_(std::move(scheme)),
        origin_(std::move(origin)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return give_string(scheme_, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = treat_as_secure_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override {
    treat_as_secure_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *origins = static_cast<LPWSTR*>(::CoTaskMemAlloc(sizeof(LPWSTR)));
    if (*origins == nullptr) return E_OUTOFMEMORY;
    *count = 1;
    return give_string(origin_, &(*origins)[0]);
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    origin_ =
        count > 0 && origins != nullptr && origins[0] != nullptr ? std::wstring(origins[0]) : std::wstring();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return S_OK; }

 private:
  std::wstring scheme_;
  std::wstring origin_;
  BOOL treat_as_secure_ = TRUE;
};

// The environment's options: the runtime it needs and the application's scheme.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4 {
 public:
  explicit EnvironmentOptions(ComPtr<ICoreWebView2CustomSchemeRegistration> scheme)
      : scheme_(std::move(scheme)) {}
  virtual ~EnvironmentOptions() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return give_string(L"", value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give_string(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return give_string(kTargetRuntimeVersion, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (count == nullptr || registrations == nullptr) return E_POINTER;
    *registrations = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        ::CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (*registrations == nullptr) return E_OUTOFMEMORY;
    scheme_->AddRef();
    (*registrations)[0] = scheme_.get();
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32,
                                                         ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme_;
  std::atomic<ULONG> references_{1};
};

// --- the loader ------------------------------------------------------------

struct Loader {
  HMODULE module = nullptr;
  decltype(&::CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&::GetAvailableCoreWebView2BrowserVersionString) runtime_version = nullptr;
};

// The loader beside the program; kept for the process's life, since every
// environment keeps using it.
Result<Loader> load_loader() {
  static Loader loader;
  if (loader.module != nullptr) return loader;
  HMODULE module = ::LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    return make_error("the WebView2 web view cannot start: WebView2Loader.dll is not beside the program (" +
                      platform::win32::last_win_error().message + ")");
  }
  Loader found;
  found.module = module;
  found.create_environment = reinterpret_cast<decltype(found.create_environment)>(
      reinterpret_cast<void*>(::GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  found.runtime_version = reinterpret_cast<decltype(found.runtime_version)>(
      reinterpret_cast<void*>(::GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (found.create_environment == nullptr || found.runtime_version == nullptr) {
    ::FreeLibrary(module);
    return make_error("the WebView2 web view cannot start: WebView2Loader.dll lacks its entry points");
  }
  loader = found;
  return loader;
}

// --- one view --------------------------------------------------------------

// Work the view does later, from the loop rather than inside the runtime's
// own event (a view closed there would be closed under its own feet).
class Later {
 public:
  static void run(std::function<void()> task) {
    const UINT_PTR id = ::SetTimer(nullptr, 0, 0, &Later::fire);
    if (id == 0) {
      task();
      return;
    }
    tasks()[id] = std::move(task);
  }

 private:
  static std::map<UINT_PTR, std::function<void()>>& tasks() {
    static std::map<UINT_PTR, std::function<void()>> waiting;  // the loop's thread only
    return waiting;
  }
  static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    auto it = tasks().find(id);
    if (it == tasks().end()) return;
    std::function<void()> task = std::move(it->second);
    tasks().erase(it);
    task();
  }
};

class View : public std::enable_shared_from_this<View> {
 public:
  View(Loader loader, HWND parent, WebViewOptions options, WebViewEvents& events)
      : loader_(loader), parent_(parent), options_(std::move(options)), events_(events) {}

  ~View() { close(); }

  void start() {
    const std::wstring scheme = wide(options_.app_scheme);
    const std::wstring origin = scheme + L"://" + wide(options_.app_host);
    auto registration =
        ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(new SchemeRegistration(scheme, origin));
    auto environment_options =
        ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(registration)));
    std::weak_ptr<View> weak = weak_from_this();
    auto done = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                        ICoreWebView2Environment*>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [weak](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
          if (auto self = weak.lock()) self->environment_created(result, environment);
          return S_OK;
        });
    const HRESULT started = loader_.create_environment(
        nullptr, options_.user_data_folder.empty() ? nullptr : options_.user_data_folder.c_str(),
        environment_options.get(), done.get());
    if (FAILED(started)) failed("the WebView2 environment", started);
  }

  void set_bounds(RECT bounds) {
    bounds_ = bounds;
    if (controller_) controller_->put_Bounds(bounds);
  }
  void set_visible(bool visible) {
    visible_ = visible;
    if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
  }
  void set_transparent() {
    transparent_ = true;
    apply_background();
  }
  void focus() {
    active();
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void navigate(const std::string& url) {
    url_ = url;
    if (ready_) view_->Navigate(wide(url).c_str());
  }
  void add_script(const std::string& script) {
    scripts_.push_back(script);
    if (ready_) view_->AddScriptToExecuteOnDocumentCreated(wide(script).c_str(), nullptr);
  }
  Status post(std::string_view json) {
    if (!ready_) return make_error("the page is not loaded yet");
    active();
    const HRESULT posted = view_->PostWebMessageAsJson(wide(json).c_str());
    if (FAILED(posted)) return make_error("the message to the page: " + hresult_text(posted));
    return {};
  }
  void release_memory() {
    // The page keeps running; the runtime trims what it can until it is
    // asked to work again.
    if (auto newer = view_.as<ICoreWebView2_19>(IID_ICoreWebView2_19)) {
      newer->put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
      low_memory_ = true;
    }
  }

 private:
  void active() {
    if (!low_memory_) return;
    low_memory_ = false;
    if (auto newer = view_.as<ICoreWebView2_19>(IID_ICoreWebView2_19))
      newer->put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
  }

  void failed(const char* what, HRESULT result) {
    const std::string message = std::string(what) + ": " + hresult_text(result);
    if (recreating_) {
      events_.web_process_failed(message, false);
    } else {
      events_.web_view_created(make_error(message));
    }
  }

  void environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) return failed("the WebView2 environment", result);
    environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
    std::weak_ptr<View> weak = weak_from_this();
    auto done =
        handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            [weak](HRESULT created, ICoreWebView2Controller* controller) -> HRESULT {
              if (auto self = weak.lock()) self->controller_created(created, controller);
              return S_OK;
            });
    const HRESULT started = environment_->CreateCoreWebView2Controller(parent_, done.get());
    if (FAILED(started)) failed("the WebView2 view", started);
  }

  void controller_created(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) return failed("the WebView2 view", result);
    controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
    if (FAILED(controller_->get_CoreWebView2(view_.out())) || !view_) {
      return failed("the WebView2 view", E_NOINTERFACE);
    }
    configure();
    controller_->put_Bounds(bounds_);
    controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    apply_background();
    ready_ = true;
    // The page loads once the bridge is in place for its first document.
    add_scripts_then_navigate();
    if (recreating_) {
      recreating_ = false;
      events_.web_process_failed(failure_, true);
    } else {
      events_.web_view_created({});
    }
  }

  void configure() {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(settings.out())) && settings) {
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_IsBuiltInErrorPageEnabled(FALSE);
      settings->put_IsWebMessageEnabled(TRUE);
      // No reload by F5 or Ctrl+R, no find or print by their keys.
      if (auto keys = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      if (auto pinch = settings.as<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5))
        pinch->put_IsPinchZoomEnabled(FALSE);
    }
    std::weak_ptr<View> weak = weak_from_this();
    EventRegistrationToken token{};

    const std::wstring filter = wide(options_.app_scheme + "://" + options_.app_host + "/*");
    view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view_->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2WebResourceRequestedEventArgs*>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
              if (auto self = weak.lock()) self->serve(args);
              return S_OK;
            })
            .get(),
        &token);

    view_->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                ICoreWebView2WebMessageReceivedEventArgs*>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
              auto self = weak.lock();
              if (!self) return S_OK;
              LPWSTR source = nullptr;
              LPWSTR text = nullptr;
              args->get_Source(&source);
              const std::string source_url = take_string(source);
              // Only the bridge's texts; any other message is not ours.
              if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;
              const std::string message = take_string(text);
              self->active();
              self->events_.page_message(source_url, message);
              return S_OK;
            })
            .get(),
        &token);

    view_->add_NavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                ICoreWebView2NavigationStartingEventArgs*>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
              auto self = weak.lock();
              if (!self) return S_OK;
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              const std::string url = take_string(uri);
              if (!self->events_.navigation_allowed(url)) {
                args->put_Cancel(TRUE);
                return S_OK;
              }
              self->events_.page_load_started(url);
              return S_OK;
            })
            .get(),
        &token);

    // The program opens no windows of the page's: window.open answers null.
    view_->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2NewWindowRequestedEventArgs*>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
              args->put_Handled(TRUE);
              return S_OK;
            })
            .get(),
        &token);

    view_->add_ProcessFailed(
        handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
              args->get_ProcessFailedKind(&kind);
              Later::run([weak, kind] {
                if (auto self = weak.lock()) self->process_failed(kind);
              });
              return S_OK;
            })
            .get(),
        &token);
  }

  void add_scripts_then_navigate() {
    if (scripts_.empty()) {
      if (!url_.empty()) view_->Navigate(wide(url_).c_str());
      return;
    }
    auto left = std::make_shared<std::size_t>(scripts_.size());
    std::weak_ptr<View> weak = weak_from_this();
    for (const std::string& script : scripts_) {
      view_->AddScriptToExecuteOnDocumentCreated(
          wide(script).c_str(),
          handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
              IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
              [weak, left](HRESULT added, LPCWSTR) -> HRESULT {
                auto self = weak.lock();
                if (!self) return S_OK;
                if (FAILED(added))
                  std::fprintf(stderr, "zorvane: the page bridge: %s\n", hresult_text(added).c_str());
                if (--*left == 0 && !self->url_.empty()) self->view_->Navigate(wide(self->url_).c_str());
                return S_OK;
              })
              .get());
    }
  }

  void apply_background() {
    if (!transparent_ || !controller_) return;
    if (auto newer = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
      COREWEBVIEW2_COLOR clear{};
      clear.A = 0;
      clear.R = 0;
      clear.G = 0;
      clear.B = 0;
      newer->put_DefaultBackgroundColor(clear);
    }
  }

  void serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.out())) || !request) return;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    WebResponse answer = events_.serve_request(take_string(uri));
    std::wstring headers;
    for (const auto& [name, value] : answer.headers) headers += wide(name) + L": " + wide(value) + L"\r\n";
    ComPtr<IStream> body = ComPtr<IStream>::adopt(::SHCreateMemStream(
        reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment_->CreateWebResourceResponse(
        body.get(), answer.status, wide(answer.reason).c_str(), headers.c_str(), response.out());
    if (FAILED(made)) {
      std::fprintf(stderr, "zorvane: the answer to a page request: %s\n", hresult_text(made).c_str());
      return;
    }
    args->put_Response(response.get());
  }

  // The page's process ended or hung: the view is made again, in a new
  // environment when the browser process itself is gone. Other helper
  // processes come back by themselves.
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    const bool page = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                      kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    if (!browser && !page) return;
    failure_ = browser ? "the browser process ended"
               : kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                   ? "the page's process ended"
                   : "the page stopped answering";
    close();
    recreating_ = true;
    if (browser) {
      environment_.reset();
      start();
      return;
    }
    environment_created(S_OK, environment_.get());
  }

  void close() {
    ready_ = false;
    low_memory_ = false;
    if (controller_) controller_->Close();
    view_.reset();
    controller_.reset();
  }

  Loader loader_;
  HWND parent_;
  WebViewOptions options_;
  WebViewEvents& events_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  bool ready_ = false;
  bool recreating_ = false;
  bool low_memory_ = false;
  std::string failure_;
  // What the window asked for, applied once the view exists (again).
  RECT bounds_{};
  bool visible_ = false;
  bool transparent_ = false;
  std::string url_;
  std::vector<std::string> scripts_;
};

class WebView2WebView final : public WebView {
 public:
  explicit WebView2WebView(std::shared_ptr<View> view) : view_(std::move(view)) {}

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

 private:
  std::shared_ptr<View> view_;
};

class WebView2Factory final : public WebViewFactory {
 public:
  Result<std::string> runtime_version() override {
    auto loader = load_loader();
    if (!loader) return std::move(loader).take_error();
    LPWSTR version = nullptr;
    const HRESULT asked = loader.value().runtime_version(nullptr, &version);
    if (FAILED(asked) || version == nullptr) {
      ::CoTaskMemFree(version);
      return make_error("the WebView2 runtime is not installed" +
                        (FAILED(asked) ? " (" + hresult_text(asked) + ")" : std::string()));
    }
    return "WebView2 " + take_string(version);
  }

  Result<std::unique_ptr<WebView>> create(HWND parent, const WebViewOptions& options,
                                          WebViewEvents& events) override {
    auto loader = load_loader();
    if (!loader) return std::move(loader).take_error();
    auto view = std::make_shared<View>(loader.value(), parent, options, events);
    view->start();
    return std::unique_ptr<WebView>(std::make_unique<WebView2WebView>(std::move(view)));
  }
};

}  // namespace

std::unique_ptr<WebViewFactory> make_system_web_view_factory() { return std::make_unique<WebView2Factory>(); }

}  // namespace zorvane::shell::win32
