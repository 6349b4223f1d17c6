/*
 * Implements the WebView2 controller, view and settings interfaces in its own classes, so that a
 * host talks to them through the usual COM calls while a scripted page acts from the other side.
 * The controller owns its view and the view owns its settings; the view only points back at the
 * controller without counting. Host calls arrive through the interface overrides, page actions
 * through the view's public page calls, and the two sides meet in the view's handler lists,
 * filters, scripts and document state. A host subscribes first and gets a token, which it later
 * hands back to unsubscribe. Events without a typed list can still be subscribed to, but their
 * handlers are merely held.
 */
#pragma once

// One controller, its view and the view's settings. The page in the view is
// played by page.cpp: what it loads, sends and sees goes through the calls
// below, on the host's thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "resources.hpp"
#include "runtime.hpp"

namespace zorvane::test_runtime {

// Declared early because Controller names the view, as a raw and as a counted pointer, before the
// class is defined below.
class WebView;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Keeps what was put; each put is recorded.
class Settings final : public Object<ICoreWebView2Settings5, ICoreWebView2Settings, ICoreWebView2Settings2,
                                     ICoreWebView2Settings3, ICoreWebView2Settings4> {
 public:
  // Has to leave an IsWebMessageEnabled entry in flags_, since web_messages() looks it up without
  // a fallback.
  Settings();
  nlohmann::json all() const;
  // at() throws std::out_of_range for an absent name instead of adding it, which also lets this
  // stay const.
  bool web_messages() const { return flags_.at("IsWebMessageEnabled"); }

// Makes a property's getter and setter from its name, and the same spelling becomes the key in
// flags_. For IsScriptEnabled this gives get_IsScriptEnabled, which calls get("IsScriptEnabled",
// value), and the matching put. A misspelt name would not override the interface's method, so the
// compiler rejects it.
#define ZORVANE_TEST_RUNTIME_FLAG(NAME)                                                    \
  HRESULT STDMETHODCALLTYPE get_##NAME(BOOL* value) override { return get(#NAME, value); } \
  HRESULT STDMETHODCALLTYPE put_##NAME(BOOL value) override { return put(#NAME, value); }
  ZORVANE_TEST_RUNTIME_FLAG(IsScriptEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(IsWebMessageEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(AreDefaultScriptDialogsEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(IsStatusBarEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(AreDevToolsEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(AreDefaultContextMenusEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(AreHostObjectsAllowed)
  ZORVANE_TEST_RUNTIME_FLAG(IsZoomControlEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(IsBuiltInErrorPageEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(AreBrowserAcceleratorKeysEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(IsPasswordAutosaveEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(IsGeneralAutofillEnabled)
  ZORVANE_TEST_RUNTIME_FLAG(IsPinchZoomEnabled)
#undef ZORVANE_TEST_RUNTIME_FLAG
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override { return give_string(user_agent_, value); }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;

 private:
  // Shared by the generated getters and setters; the name is the stringized property name.
  HRESULT get(const char* name, BOOL* value) const;
  HRESULT put(const char* name, BOOL value);
  // Holds bool while the interface passes BOOL, an int, so which nonzero number was put is not
  // kept. The map is sorted by name, so going through it does not follow the order of the puts.
  std::map<std::string, bool> flags_;
  std::wstring user_agent_;
};

class Controller final : public Object<ICoreWebView2Controller2, ICoreWebView2Controller> {
 public:
  Controller(ComPtr<Environment> environment, HWND parent);
  // Defined out of line because destroying view_ releases a WebView, which is still an incomplete
  // type here.
  ~Controller() override;
  // Lends the pointer without adding a reference. A caller that keeps it beyond the controller's
  // life needs a ComPtr of its own.
  WebView* view() const { return view_.Get(); }
  bool closed() const { return closed_; }
  void focus_changed(bool got);

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                                  EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override;
  // GotFocus and LostFocus each have their own list, so a token must go back to the remove method
  // of the event it was issued for.
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                         EventRegistrationToken* token) override {
    return got_focus_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
    return got_focus_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                          EventRegistrationToken* token) override {
    return lost_focus_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
    return lost_focus_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  // By COM's rule the pointer handed out here carries a reference that the caller releases, unlike
  // the one from view().
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;

 private:
  ComPtr<Environment> environment_;
  // Has no default value, so the constructor must set it.
  HWND parent_;
  HWND window_ = nullptr;
  // The counted half of the link between controller and view; the view's pointer back is raw.
  ComPtr<WebView> view_;
  RECT bounds_{};
  bool visible_ = true;
  // 1.0 stands for 100 percent.
  double zoom_ = 1.0;
  // Opaque white. The first member of COREWEBVIEW2_COLOR is alpha, followed by red, green and
  // blue.
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  bool closed_ = false;
  // Both focus events use the same handler interface, so only the list a handler sits in tells got
  // from lost.
  Handlers<ICoreWebView2FocusChangedEventHandler> got_focus_;
  Handlers<ICoreWebView2FocusChangedEventHandler> lost_focus_;
  // Keyed by token. IUnknown has no Invoke, so a handler cannot be called through this map; the
  // entry just holds a reference to it.
  std::map<std::int64_t, ComPtr<IUnknown>> unraised_;
  // Starting at 1 leaves 0, the value of a zeroed EventRegistrationToken, out of the numbering.
  std::int64_t next_token_ = 1;
};

// Implements the first ICoreWebView2 interface and none of its numbered successors. That interface
// is abstract, so each of its methods needs an override here, even those that do nothing or
// refuse.
class WebView final : public Object<ICoreWebView2> {
 public:
  // The controller is passed as a raw pointer and gains no reference from the view.
  WebView(ComPtr<Environment> environment, Controller* controller);
  ~WebView() override;

  // The page's side, for page.cpp.
  std::uint64_t document() const { return document_; }
  Environment* environment() const { return environment_.Get(); }
  void page_sends(const std::wstring& text);
  // A navigation the page starts itself (location.href): its outcome is
  // "cancelled", "loaded" or "failed: ..." when it has ended.
  void page_navigates(const std::wstring& uri, std::function<void(std::string)> outcome);
  // The answer comes through the callback, not as a return value, so whatever the callback
  // captures must live until it has run.
  void page_fetches(const std::wstring& uri, std::function<void(Answer)> answered);
  void process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // The controller closed: no event is raised any more.
  void closed();

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return give_string(source_, uri); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
// Binds an event to a typed list of its own. For ContentLoading, add_ContentLoading and
// remove_ContentLoading both work on content_loading_, from which the handlers can be invoked with
// their real type.
#define ZORVANE_TEST_RUNTIME_EVENT(NAME, HANDLER, LIST)                                            \
  HRESULT STDMETHODCALLTYPE add_##NAME(HANDLER* handler, EventRegistrationToken* token) override { \
    return LIST.add(handler, token);                                                               \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##NAME(EventRegistrationToken token) override {                 \
    return LIST.remove(token);                                                                     \
  }
// Accepts subscriptions for events that have no list. For SourceChanged, add_SourceChanged passes
// the handler to keep() as a plain IUnknown, so its type is lost, and remove_SourceChanged passes
// just the token to drop(). To raise such an event, give it a typed list and move it to the macro
// above.
#define ZORVANE_TEST_RUNTIME_UNRAISED(NAME, HANDLER)                                               \
  HRESULT STDMETHODCALLTYPE add_##NAME(HANDLER* handler, EventRegistrationToken* token) override { \
    return keep(handler, token);                                                                   \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##NAME(EventRegistrationToken token) override { return drop(token); }
  // The handler type does not decide where an event belongs: NavigationStarting and
  // FrameNavigationStarting take the same one, yet only the former has a list.
  ZORVANE_TEST_RUNTIME_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                             navigation_starting_)
  ZORVANE_TEST_RUNTIME_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, content_loading_)
  ZORVANE_TEST_RUNTIME_UNRAISED(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  ZORVANE_TEST_RUNTIME_UNRAISED(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  ZORVANE_TEST_RUNTIME_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler,
                             navigation_completed_)
  ZORVANE_TEST_RUNTIME_UNRAISED(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  ZORVANE_TEST_RUNTIME_UNRAISED(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  ZORVANE_TEST_RUNTIME_UNRAISED(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  ZORVANE_TEST_RUNTIME_UNRAISED(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  ZORVANE_TEST_RUNTIME_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed_)
  ZORVANE_TEST_RUNTIME_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, web_message_)
  ZORVANE_TEST_RUNTIME_UNRAISED(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  ZORVANE_TEST_RUNTIME_UNRAISED(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  ZORVANE_TEST_RUNTIME_UNRAISED(ContainsFullScreenElementChanged,
                                ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  ZORVANE_TEST_RUNTIME_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                             resource_requested_)
  ZORVANE_TEST_RUNTIME_UNRAISED(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
#undef ZORVANE_TEST_RUNTIME_EVENT
#undef ZORVANE_TEST_RUNTIME_UNRAISED
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  // Fails at once without calling the handler, so a caller must look at the result before waiting
  // for completion.
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override;
  // Takes text that is already JSON, so the word hi has to arrive as "hi" with its quotes;
  // PostWebMessageAsString takes it bare.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  // As with CapturePreview, the completion handler is not called.
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override;
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) override;
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can) override;
  // Reports success but leaves the source and the document as they are, and raises no navigation
  // event.
  HRESULT STDMETHODCALLTYPE GoBack() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return S_OK; }
  // The out pointer is not written, so it must not be read after this result.
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  // Changes no state, so a navigation under way is not cancelled by it.
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  // A fixed title whatever page is loaded, in keeping with DocumentTitleChanged being an event
  // without a list.
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override { return give_string(L"", title); }
  // Refused whatever AreHostObjectsAllowed is set to.
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;

 private:
  // Takes both values to identify a filter, which is why the remove call has the same two
  // parameters as the add call.
  struct Filter {
    std::wstring uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  };
  struct Script {
    std::wstring id;
    std::wstring text;
  };
  // Serves every event made by the unraised macro, so it takes the interface they all share.
  HRESULT keep(IUnknown* handler, EventRegistrationToken* token);
  // Sees a token but not the event it came from, so tokens have to be distinct across all the
  // events that use keep().
  HRESULT drop(EventRegistrationToken token);
  // An empty std::function throws std::bad_function_call when called, so an outcome that nobody
  // supplied must be tested before use.
  void navigate(const std::wstring& uri, const char* by, std::function<void(std::string)> outcome);
  // Carries the result twice: success and status are in WebView2's terms, while outcome is the
  // text meant for done.
  void finish_navigation(std::uint64_t id, const std::wstring& uri, bool success,
                         COREWEBVIEW2_WEB_ERROR_STATUS status, const std::string& outcome,
                         const std::function<void(std::string)>& done);
  void commit(std::uint64_t id, const std::wstring& uri, const Answer& answer,
              const std::function<void(std::string)>& done);
  // Unlike page_fetches(), takes the resource context too, because a filter is made of a URI and a
  // context.
  void fetch(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
             std::function<void(Answer)> answered);
  void document_gone(const char* why);

  ComPtr<Environment> environment_;
  // Not counted, because the controller already holds a reference to the view and a second one
  // back would keep both alive forever. A host's own reference can make the view outlast the
  // controller, and this pointer does not notice that.
  Controller* controller_;
  ComPtr<Settings> settings_;
  // What get_Source() reports until a navigation replaces it.
  std::wstring source_ = L"about:blank";
  // Kept apart from document_alive_, so document() still gives the number when that document is no
  // longer alive.
  std::uint64_t document_ = 0;
  bool document_alive_ = false;
  std::uint64_t next_navigation_ = 1;
  std::uint64_t next_script_ = 1;
  bool closed_ = false;
  // A vector does not merge equal entries, so the same filter can be present twice.
  std::vector<Filter> filters_;
  // Stays in insertion order unless it is rearranged.
  std::vector<Script> scripts_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
  Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> web_message_;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
  // One map for all events without a list, with next_token_ as their common counter.
  std::map<std::int64_t, ComPtr<IUnknown>> unraised_;
  std::int64_t next_token_ = 1;
};

#pragma GCC diagnostic pop

// The view whose page the script plays: the last one that loaded a page and
// is still open.
WebView* current_page();

}  // namespace zorvane::test_runtime
