/*
 * Hosts a WebView2 page in a parent window and brings it back when its processes fail. start asks
 * for an environment, whose callback asks for a controller, composition or windowed, and both
 * kinds meet in controller_created, which configures the view, registers the scripts and
 * navigates. Bounds, visibility, URL and scripts are stored in the View, so they can be set before
 * the controller exists and are applied again after a restart. Callbacks hold weak pointers, so a
 * View must be owned by a shared_ptr before start is called.
 */
#include "shell/win32/webview2_view.hpp"

#include <shlwapi.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/win32/wide_text.hpp"
#include "shell/win32/webview2_environment_options.hpp"

namespace zorvane::shell::win32::webview2 {

namespace {

using platform::win32::wide;

// A page that stays busy is reported unresponsive every few seconds; only a
// page that still does not answer after this many reports in a row is loaded
// again (a reload loses its state and its calls in flight).
constexpr int kUnresponsiveReportsBeforeReload = 3;
// At most this many recoveries within the window; a runtime that keeps
// failing is given up rather than restarted for ever.
constexpr std::size_t kRecoveriesAllowed = 3;
constexpr std::chrono::seconds kRecoveryWindow{60};
// How long a failed browser's environment is given to end its processes
// (and let go of the user-data folder) before the page is given up.
constexpr UINT kBrowserExitWaitMs = 20000;

// Work done later, from the loop rather than inside the runtime's own event
// (a view closed there would be closed under its own feet).
class Later {
 public:
  // Sets a thread timer with no window, so the calling thread must run a message loop for the task
  // to fire. If no timer can be had, the task runs at once inside the caller rather than being
  // lost.
  static void run(std::function<void()> task, UINT delay_ms = 0) {
    const UINT_PTR id = ::SetTimer(nullptr, 0, delay_ms, &Later::fire);
    if (id == 0) {
      task();
      return;
    }
    // The timer's id is known only after SetTimer returns. Storing the task afterwards is early
    // enough, because fire is called from this same thread's message loop.
    tasks()[id] = std::move(task);
  }

 private:
  static std::map<UINT_PTR, std::function<void()>>& tasks() {
    static std::map<UINT_PTR, std::function<void()>> waiting;  // the loop's thread only
    return waiting;
  }
  // Windows timers repeat until killed, so the timer is ended before its task runs; each task runs
  // once.
  static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    auto it = tasks().find(id);
    if (it == tasks().end()) return;
    // The task is moved out and erased before it runs, because it may call run again and change
    // the map, as process_failed does when it starts its exit timeout.
    std::function<void()> task = std::move(it->second);
    tasks().erase(it);
    task();
  }
};

}  // namespace

View::View(Loader loader, HWND parent, WebViewOptions options, WebViewEvents& events)
    : loader_(loader), parent_(parent), options_(std::move(options)), events_(events) {
  transparent_ = options_.transparent;
}

// close leaves the environment and its exit event in place, since a restart needs them, so the
// destructor ends the watch separately.
View::~View() {
  close();
  stop_watching_browser_exit();
}

// Begins the chain of asynchronous steps; the outcome arrives later through events_, or during
// this call if the request fails at once. It also runs again from new_environment_after_exit, so
// it relies only on state that close keeps.
void View::start() {
  // The runtime reads the first frame's background from the environment
  // before any put_DefaultBackgroundColor can reach it.
  ::SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", transparent_ ? L"0" : nullptr);
  const std::wstring scheme = wide(options_.app_scheme);
  auto environment_options =
      make_environment_options(scheme, scheme + L"://" + wide(options_.app_host), kRuntimeFloor);
  // The callback may come after the View is destroyed; a weak pointer lets it do nothing then,
  // where a raw this would dangle.
  std::weak_ptr<View> weak = weak_from_this();
  auto done =
      handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [weak](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (auto self = weak.lock()) self->environment_created(result, environment);
            return S_OK;
          });
  // A null first argument selects the installed runtime rather than a fixed copy, and a null
  // folder leaves the choice of user-data folder to WebView2.
  const HRESULT started = loader_.create_environment(
      nullptr, options_.user_data_folder.empty() ? nullptr : options_.user_data_folder.c_str(),
      environment_options.Get(), done.Get());
  if (FAILED(started)) failed("the WebView2 environment", started);
}

// The stored rectangle is what controller_created applies, so a resize during the asynchronous
// start is not lost.
void View::set_bounds(RECT bounds) {
  bounds_ = bounds;
  if (controller_) controller_->put_Bounds(bounds);
}

void View::set_visible(bool visible) {
  visible_ = visible;
  if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

// There is no way back to opaque. On a view that already exists this changes only the page's
// background; the choice between composition and windowed hosting is made in environment_created.
void View::set_transparent() {
  transparent_ = true;
  apply_background();
}

void View::focus() {
  active();
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// Before the view is ready the URL is only remembered, and add_scripts_then_navigate loads it. It
// is kept afterwards too, so a recreated view opens the last URL given here.
void View::navigate(const std::string& url) {
  url_ = url;
  if (ready_) view_->Navigate(wide(url).c_str());
}

// Scripts are kept in order so that a recreated view can register them all again. One added to a
// ready view takes effect from the next document, not the current one.
void View::add_script(const std::string& script) {
  scripts_.push_back(script);
  if (ready_) view_->AddScriptToExecuteOnDocumentCreated(wide(script).c_str(), nullptr);
}

Status View::post(std::string_view json) {
  if (!ready_) return make_error("the page is not loaded yet");
  // Returns the page to its normal memory level before it is given work.
  active();
  const HRESULT posted = view_->PostWebMessageAsJson(wide(json).c_str());
  if (FAILED(posted)) return make_error("the message to the page: " + hresult_text(posted));
  return {};
}

void View::release_memory() {
  // The page keeps running; the runtime trims what it can until it is asked
  // to work again.
  if (auto newer = query<ICoreWebView2_19>(view_, IID_ICoreWebView2_19)) {
    // The level is lowered only where the runtime offers this interface; elsewhere low_memory_
    // stays false and active has nothing to undo.
    newer->put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
    low_memory_ = true;
  }
}

// Called when the page is used or heard from: it restarts the count of unresponsive reports and
// undoes release_memory. The flag spares a call into the runtime on each message when memory was
// not lowered.
void View::active() {
  unresponsive_reports_ = 0;
  if (!low_memory_) return;
  low_memory_ = false;
  if (auto newer = query<ICoreWebView2_19>(view_, IID_ICoreWebView2_19))
    newer->put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
}

// The same failure is reported in two ways. During the first start the owner is still waiting for
// web_view_created, so it gets the error there; during a recovery it already has a view, so it
// hears web_process_failed with false for not recovered.
void View::failed(const char* what, HRESULT result) {
  const std::string message = std::string(what) + ": " + hresult_text(result);
  if (recreating_) {
    recreating_ = false;
    events_.web_process_failed(message, false);
  } else {
    events_.web_view_created(make_error(message));
  }
}

void View::environment_created(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || environment == nullptr) return failed("the WebView2 environment", result);
  environment_ = environment;
  // Watching begins before any controller exists, so the exit event is already in place if the
  // browser process ends early.
  watch_browser_exit();
  // Only composition shows the desktop through a transparent page; a
  // windowed view stays the fallback wherever it cannot be had.
  if (transparent_ && !windowed_only_) {
    // Each missing piece on the way to composition, whether interface, visual or controller, ends
    // in create_windowed with its reason, so transparency can be lost but the page still gets a
    // host.
    auto newer = query<ICoreWebView2Environment3>(environment_, IID_ICoreWebView2Environment3);
    if (!newer) return create_windowed("the runtime has no composition controller");
    auto target = CompositionTarget::create(parent_);
    if (!target) return create_windowed(target.error());
    composition_target_ = std::move(target).value();
    std::weak_ptr<View> weak = weak_from_this();
    auto done = handler<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, HRESULT,
                        ICoreWebView2CompositionController*>(
        IID_ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
        [weak](HRESULT created, ICoreWebView2CompositionController* controller) -> HRESULT {
          if (auto self = weak.lock()) self->composition_created(created, controller);
          return S_OK;
        });
    const HRESULT started = newer->CreateCoreWebView2CompositionController(parent_, done.Get());
    if (FAILED(started)) create_windowed("the composition controller: " + hresult_text(started));
    return;
  }
  create_windowed({});
}

// An empty reason means windowed hosting was chosen from the start; any other marks a fallback.
// The fallback sets windowed_only_, so a restart after a browser failure goes straight to a
// windowed view instead of failing at composition again.
void View::create_windowed(const std::string& why) {
  if (!why.empty()) {
    windowed_only_ = true;
    // The visual is released before the windowed controller is requested, so nothing of the
    // abandoned attempt stays attached to the window.
    composition_target_.reset();
    events_.web_view_note(
        "hosted in a window of its own, so the window's transparent parts are not the desktop's (" + why +
        ")");
  }
  std::weak_ptr<View> weak = weak_from_this();
  auto done =
      handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
          [weak](HRESULT created, ICoreWebView2Controller* controller) -> HRESULT {
            if (auto self = weak.lock()) self->controller_created(created, controller);
            return S_OK;
          });
  const HRESULT started = environment_->CreateCoreWebView2Controller(parent_, done.Get());
  if (FAILED(started)) failed("the WebView2 view", started);
}

void View::composition_created(HRESULT result, ICoreWebView2CompositionController* controller) {
  if (FAILED(result) || controller == nullptr)
    return create_windowed("the composition controller: " + hresult_text(result));
  ComPtr<ICoreWebView2CompositionController> composition = controller;
  // The ordinary controller interface of the same object: it is needed both to close the
  // controller if attaching fails and to continue in controller_created.
  auto plain = query<ICoreWebView2Controller>(composition, IID_ICoreWebView2Controller);
  const HRESULT attached = plain ? composition_target_->attach(controller) : E_NOINTERFACE;
  if (FAILED(attached)) {
    // The controller is closed before a windowed one is made for the same parent window, otherwise
    // two would share it.
    if (plain) plain->Close();
    return create_windowed("the composition visual: " + hresult_text(attached));
  }
  composition_ = std::move(composition);
  events_.web_view_note("hosted by DirectComposition, transparent over the desktop");
  // From here both kinds of hosting follow the same path; only composition_ being set tells them
  // apart.
  controller_created(S_OK, plain.Get());
}

// Returns true when the page took the message and false when the window should handle it itself. A
// windowed view has a window that receives its own input, so nothing is forwarded for it.
bool View::forward_input(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!composition_) return false;
  if (message == WM_SETCURSOR) {
    // Borders and the caption keep the system's cursors; the page's cursor is used only over the
    // client area.
    if (LOWORD(lparam) != HTCLIENT) return false;
    HCURSOR cursor = nullptr;
    if (FAILED(composition_->get_Cursor(&cursor)) || cursor == nullptr) return false;
    ::SetCursor(cursor);
    return true;
  }
  return forward_mouse(composition_.Get(), parent_, message, wparam, lparam);
}

// The common end of both hosting paths. The event handlers, the bounds and the background are all
// in place before the first navigation, so the page's first request is served and its first frame
// has the right size.
void View::controller_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) return failed("the WebView2 view", result);
  controller_ = controller;
  if (FAILED(controller_->get_CoreWebView2(view_.ReleaseAndGetAddressOf())) || !view_) {
    // A controller without a usable view is closed and dropped, so later calls that test
    // controller_ do not reach it.
    controller_->Close();
    controller_.Reset();
    return failed("the WebView2 view", E_NOINTERFACE);
  }
  configure();
  controller_->put_Bounds(bounds_);
  controller_->put_IsVisible(visible_ ? TRUE : FALSE);
  apply_background();
  // From this point navigate, add_script and post act on the view directly; the script callbacks
  // also check this flag to notice that the view was closed meanwhile.
  ready_ = true;
  // The page loads once the bridge is in place for its first document.
  add_scripts_then_navigate();
  // recreating_ is set only by a browser failure, so this separates a finished recovery from the
  // first creation and gives the owner the matching event.
  if (recreating_) {
    recreating_ = false;
    events_.web_process_failed("the browser process ended", true);
  } else {
    events_.web_view_created({});
  }
}

// Expects view_ to be set and runs once for each new view. Every registration stores its token in
// tokens_, which close needs to remove the handlers again.
void View::configure() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.GetAddressOf())) && settings) {
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    // No reload by F5 or Ctrl+R, no find or print by their keys.
    if (auto keys = query<ICoreWebView2Settings3>(settings, IID_ICoreWebView2Settings3))
      keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    if (auto pinch = query<ICoreWebView2Settings5>(settings, IID_ICoreWebView2Settings5))
      pinch->put_IsPinchZoomEnabled(FALSE);
  } else {
    events_.web_view_error("the WebView2 view's settings cannot be read; its defaults stay");
  }
  std::weak_ptr<View> weak = weak_from_this();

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
          .Get(),
      &tokens_.resource);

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
            // A message shows that the page is answering, so earlier unresponsive reports no
            // longer count towards a reload.
            self->active();
            self->events_.page_message(source_url, message);
            return S_OK;
          })
          .Get(),
      &tokens_.message);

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
            // The owner decides before anything is loaded; a refused URL is cancelled and
            // page_load_started is not reported for it.
            if (!self->events_.navigation_allowed(url)) {
              args->put_Cancel(TRUE);
              return S_OK;
            }
            self->unresponsive_reports_ = 0;
            self->events_.page_load_started(url);
            return S_OK;
          })
          .Get(),
      &tokens_.navigation);

  // The program opens no windows of the page's: window.open answers null.
  view_->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2NewWindowRequestedEventArgs*>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            args->put_Handled(TRUE);
            return S_OK;
          })
          .Get(),
      &tokens_.new_window);

  view_->add_ProcessFailed(
      handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            // The kind is read now because the event's arguments are not to be relied on after the
            // handler returns. The handling itself is put off, since process_failed may close the
            // view that is raising this event.
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            args->get_ProcessFailedKind(&kind);
            Later::run([weak, kind] {
              if (auto self = weak.lock()) self->process_failed(kind);
            });
            return S_OK;
          })
          .Get(),
      &tokens_.process);
}

// Script registration is asynchronous, so navigating at once could load a document without the
// bridge. Navigation therefore waits until each script has been answered for.
void View::add_scripts_then_navigate() {
  if (scripts_.empty()) {
    if (!url_.empty()) view_->Navigate(wide(url_).c_str());
    return;
  }
  // Counts the answers still due and is shared by all the handlers. With three scripts it goes 3,
  // 2, 1, 0, and the handler that reaches 0 navigates.
  auto left = std::make_shared<std::size_t>(scripts_.size());
  std::weak_ptr<View> weak = weak_from_this();
  for (const std::string& script : scripts_) {
    const HRESULT asked = view_->AddScriptToExecuteOnDocumentCreated(
        wide(script).c_str(),
        handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [weak, left](HRESULT added, LPCWSTR) -> HRESULT {
              auto self = weak.lock();
              if (!self || !self->ready_) return S_OK;
              // A script that fails is reported but still counted down; otherwise one bad script
              // would keep the page from ever loading.
              if (FAILED(added))
                self->events_.web_view_error("the page bridge's script: " + hresult_text(added));
              if (--*left == 0 && !self->url_.empty()) self->view_->Navigate(wide(self->url_).c_str());
              return S_OK;
            })
            .Get());
    // A request refused at once is counted here in place of its handler, and navigates itself if
    // it was the last one due.
    if (FAILED(asked)) {
      events_.web_view_error("the page bridge's script: " + hresult_text(asked));
      if (--*left == 0 && !url_.empty()) view_->Navigate(wide(url_).c_str());
    }
  }
}

// Does nothing until there is a controller, so set_transparent may come early; controller_created
// calls this again.
void View::apply_background() {
  if (!transparent_ || !controller_) return;
  if (auto newer = query<ICoreWebView2Controller2>(controller_, IID_ICoreWebView2Controller2)) {
    COREWEBVIEW2_COLOR clear{};
    clear.A = 0;
    const HRESULT put = newer->put_DefaultBackgroundColor(clear);
    if (FAILED(put)) events_.web_view_error("the page's transparent background: " + hresult_text(put));
  }
}

// Answers one page request within the event itself: no deferral is taken, so the response must be
// set before this returns. Each failure is reported, and the request is then left without a
// response from here.
void View::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.GetAddressOf())) || !request) {
    events_.web_view_error("a page request that cannot be read");
    return;
  }
  LPWSTR uri = nullptr;
  request->get_Uri(&uri);
  WebResponse answer = events_.serve_request(take_string(uri));
  std::wstring headers;
  // The runtime takes all headers as one string with a CRLF after each, for example "Content-Type:
  // text/html\r\n".
  for (const auto& [name, value] : answer.headers) headers += wide(name) + L": " + wide(value) + L"\r\n";
  ComPtr<IStream> body;
  // SHCreateMemStream copies the bytes, so the stream does not depend on answer, which ends with
  // this call. Attach takes over the new stream's reference without adding another.
  body.Attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                  static_cast<UINT>(answer.body.size())));
  if (!body) {
    events_.web_view_error("the answer to a page request: no memory for its body");
    return;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT made = environment_->CreateWebResourceResponse(
      body.Get(), answer.status, wide(answer.reason).c_str(), headers.c_str(), response.GetAddressOf());
  if (FAILED(made)) {
    events_.web_view_error("the answer to a page request: " + hresult_text(made));
    return;
  }
  const HRESULT put = args->put_Response(response.Get());
  if (FAILED(put)) events_.web_view_error("the answer to a page request: " + hresult_text(put));
}

// Decides whether one more recovery is allowed and, if so, records it. Recoveries at 0, 20 and 40
// s use up the three; a failure at 50 s is refused, while one at 61 s is allowed because the entry
// at 0 s is then older than 60 s and dropped.
bool View::may_recover() {
  const auto now = std::chrono::steady_clock::now();
  while (!recoveries_.empty() && now - recoveries_.front() > kRecoveryWindow) recoveries_.pop_front();
  if (recoveries_.size() >= kRecoveriesAllowed) return false;
  recoveries_.push_back(now);
  return true;
}

// The documented recoveries: a render process that exited is replaced by
// loading the page again in the same view; a page that hangs is given time;
// after the browser process exited, a new environment is made only once the
// old one has let go of the user-data folder. Other helper processes come
// back by themselves.
void View::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // This runs later than the event, so the view may have been closed in between, for instance by
  // an earlier failure; then there is nothing to recover.
  if (!view_) return;
  // Cases that return have dealt with the failure. Those that break were refused by may_recover
  // and fall to the end, where the view is closed for good.
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // Reports one and two only give the page time; the third in a row reloads it. A message from
      // the page or a new navigation sets the count back to 0.
      if (++unresponsive_reports_ < kUnresponsiveReportsBeforeReload) {
        events_.web_view_error("the page stopped answering; it is given time");
        return;
      }
      unresponsive_reports_ = 0;
      if (!may_recover()) break;
      view_->Reload();
      events_.web_process_failed("the page stopped answering", true);
      return;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      if (!may_recover()) break;
      view_->Reload();
      events_.web_process_failed("the page's process ended", true);
      return;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: {
      if (!may_recover()) break;
      // Closes the view but keeps environment_ and exit_source_, because the exit of the old
      // environment's processes still has to be heard.
      close();
      recreating_ = true;
      // There is no wait if the environment cannot report its exit, or if the exit was handled
      // before this failure was.
      if (!exit_source_ || browser_gone_) {
        new_environment_after_exit();
        return;
      }
      awaiting_exit_ = true;
      std::weak_ptr<View> weak = weak_from_this();
      // Races with browser_exited: whichever comes first clears awaiting_exit_, and the other then
      // does nothing. The environment number keeps a timer left from an earlier failure from
      // ending the wait of a later one.
      Later::run(
          [weak, number = environment_number_] {
            auto self = weak.lock();
            if (!self || !self->awaiting_exit_ || number != self->environment_number_) return;
            self->awaiting_exit_ = false;
            self->recreating_ = false;
            self->stop_watching_browser_exit();
            self->environment_.Reset();
            self->events_.web_process_failed(
                "the browser process ended, and its environment's processes did not end within " +
                    std::to_string(kBrowserExitWaitMs / 1000) + " s",
                false);
          },
          kBrowserExitWaitMs);
      return;
    }
    default:
      events_.web_view_error("a helper process of the web view ended; the runtime makes it again");
      return;
  }
  // Reached only when the allowance of recoveries is used up; false tells the owner that no page
  // will come back.
  close();
  events_.web_process_failed("the web view's processes keep failing", false);
}

void View::watch_browser_exit() {
  stop_watching_browser_exit();
  // Each environment gets a new number, and tasks already queued for the previous one carry the
  // old number, by which browser_exited and the timeout recognise and ignore them.
  ++environment_number_;
  browser_gone_ = false;
  exit_source_ = query<ICoreWebView2Environment5>(environment_, IID_ICoreWebView2Environment5);
  if (!exit_source_) return;
  std::weak_ptr<View> weak = weak_from_this();
  const unsigned number = environment_number_;
  const HRESULT added = exit_source_->add_BrowserProcessExited(
      handler<ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
              ICoreWebView2BrowserProcessExitedEventArgs*>(
          IID_ICoreWebView2BrowserProcessExitedEventHandler,
          [weak, number](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) -> HRESULT {
            // Put off to the loop because browser_exited removes this very handler and may release
            // the environment that is raising the event.
            Later::run([weak, number] {
              if (auto self = weak.lock()) self->browser_exited(number);
            });
            return S_OK;
          })
          .Get(),
      &exit_token_);
  // Without the event there is nothing to wait for: a failed browser's
  // environment is replaced at once.
  if (FAILED(added)) exit_source_.Reset();
}

// Harmless to repeat: the source is dropped with the handler, so a second call finds nothing to
// remove. Several paths depend on this, among them the destructor and each new watch.
void View::stop_watching_browser_exit() {
  if (exit_source_) exit_source_->remove_BrowserProcessExited(exit_token_);
  exit_source_.Reset();
}

void View::browser_exited(unsigned environment) {
  if (environment != environment_number_) return;
  stop_watching_browser_exit();
  // Recorded even when nobody waits yet. The exit and the process failure can be handled in either
  // order, and process_failed checks this flag to avoid waiting for an event that has already
  // passed.
  browser_gone_ = true;
  if (awaiting_exit_) new_environment_after_exit();
}

// The old environment's processes have ended (or it cannot say when they
// do): the user-data folder is free for a new one.
void View::new_environment_after_exit() {
  // Clearing this first makes the pending timeout a no-op. recreating_ stays true, so the outcome
  // of the new start is reported as a recovery and not as a first creation.
  awaiting_exit_ = false;
  stop_watching_browser_exit();
  environment_.Reset();
  start();
}

// Returns the View to its state before a controller existed; a second call does no harm. URL,
// scripts, bounds and visibility are kept, which is what allows start to rebuild the same page.
void View::close() {
  ready_ = false;
  low_memory_ = false;
  if (view_) {
    // Handlers are removed while the view is still held, so closing the controller cannot call
    // back into this object through them.
    view_->remove_WebResourceRequested(tokens_.resource);
    view_->remove_WebMessageReceived(tokens_.message);
    view_->remove_NavigationStarting(tokens_.navigation);
    view_->remove_NewWindowRequested(tokens_.new_window);
    view_->remove_ProcessFailed(tokens_.process);
  }
  if (controller_) controller_->Close();
  view_.Reset();
  controller_.Reset();
  // The visual goes last, after the controller that draws into it has been closed and released.
  composition_.Reset();
  composition_target_.reset();
}

}  // namespace zorvane::shell::win32::webview2
