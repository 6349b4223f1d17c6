// The loader's functions and the environment they make.

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cwchar>

#include "runtime.hpp"
#include "view.hpp"

namespace zorvane::test_runtime {

ZORVANE_TEST_RUNTIME_IID(ICoreWebView2EnvironmentOptions)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2EnvironmentOptions4)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2BrowserProcessExitedEventArgs)

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The arguments processes_exited hands to each exit handler; the kind is fixed when the object is
// made.
class ProcessesExitedArgs final : public Object<ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit ProcessesExitedArgs(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  // Answers with the id of the process this code runs in, as no separate browser process is
  // started here.
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override {
    if (id == nullptr) return E_POINTER;
    *id = ::GetCurrentProcessId();
    return S_OK;
  }

 private:
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_;
};
#pragma GCC diagnostic pop

// The runtime's version: ZORVANE_TEST_RUNTIME_VERSION, "none" for a machine
// without one.
std::wstring installed_version() {
  const std::string set = test_setting("ZORVANE_TEST_RUNTIME_VERSION");
  return set.empty() ? L"120.0.2210.91" : wide(set);
}

// "a.b.c.d", perhaps followed by a channel's name; false when it is not.
bool version_parts(LPCWSTR text, std::array<unsigned long, 4>& parts) {
  // Parses four runs of digits parted by dots. "120.0.2210.91 beta" gives 120, 0, 2210 and 91;
  // "120.0.2210" fails because no dot follows its third part, and "1.2.3.4.5" fails on the dot
  // after its fourth. On failure, parts already read stay written in the array.
  if (text == nullptr) return false;
  const wchar_t* at = text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // wcstoul would skip blanks and accept a sign, so a part has to begin with a digit before it
    // is called.
    if (!std::iswdigit(*at)) return false;
    wchar_t* end = nullptr;
    parts[i] = std::wcstoul(at, &end, 10);
    at = end;
    if (i + 1 < parts.size()) {
      if (*at != L'.') return false;
      ++at;
    }
  }
  return *at == L'\0' || *at == L' ';
}

// Eight digits with leading zeros, so E_ABORT is written as 0x80004004; the cast keeps the
// negative value from being passed as a signed one.
std::string hresult_hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Copies the registrations into plain values, so the list can outlive the options object and
// travel into the posted task. Null options, or options without the newer interface, give an empty
// list.
std::vector<SchemeRegistration> read_schemes(ICoreWebView2EnvironmentOptions* options) {
  std::vector<SchemeRegistration> out;
  ComPtr<ICoreWebView2EnvironmentOptions4> newer;
  if (options == nullptr || FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4,
                                                           reinterpret_cast<void**>(newer.GetAddressOf()))))
    return out;
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  if (FAILED(newer->GetCustomSchemeRegistrations(&count, &registrations)) || registrations == nullptr)
    return out;
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<ICoreWebView2CustomSchemeRegistration> registration;
    // Attach takes over the reference that came with the array entry without adding one, so it is
    // released at the end of each round; the array itself is freed after the loop.
    registration.Attach(registrations[i]);
    if (!registration) continue;
    SchemeRegistration scheme;
    LPWSTR name = nullptr;
    registration->get_SchemeName(&name);
    scheme.name = text_or_empty(name);
    ::CoTaskMemFree(name);
    BOOL flag = FALSE;
    registration->get_TreatAsSecure(&flag);
    scheme.treat_as_secure = flag != FALSE;
    registration->get_HasAuthorityComponent(&flag);
    scheme.has_authority = flag != FALSE;
    UINT32 origin_count = 0;
    LPWSTR* origins = nullptr;
    if (SUCCEEDED(registration->GetAllowedOrigins(&origin_count, &origins)) && origins != nullptr) {
      for (UINT32 j = 0; j < origin_count; ++j) {
        // Each origin string is a separate allocation, so it is copied and freed before the array
        // that points to it.
        scheme.allowed_origins.push_back(text_or_empty(origins[j]));
        ::CoTaskMemFree(origins[j]);
      }
      ::CoTaskMemFree(origins);
    }
    out.push_back(std::move(scheme));
  }
  ::CoTaskMemFree(registrations);
  return out;
}

// The getter is passed as a member pointer, so one function reads any text option and frees the
// string it returns. Null options and a failing getter both give empty text.
std::string option_text(ICoreWebView2EnvironmentOptions* options,
                        HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
  if (options == nullptr) return {};
  LPWSTR value = nullptr;
  std::string out = SUCCEEDED((options->*get)(&value)) ? text_or_empty(value) : std::string();
  ::CoTaskMemFree(value);
  return out;
}

// Used when the host names no folder: a program at C:\app\tool.exe gets C:\app\tool.exe.WebView2.
std::wstring default_user_data_folder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path) + L".WebView2";
}

}  // namespace

// Shared by the environments, which add and remove their folders, and the loader function, which
// looks its folder up. No lock guards the set, so keep its use on the host's thread.
std::set<std::wstring>& user_data_folders_in_use() {
  static std::set<std::wstring> folders;
  return folders;
}

Environment::Environment(std::wstring user_data_folder, std::vector<SchemeRegistration> schemes)
    : user_data_folder_(std::move(user_data_folder)), schemes_(std::move(schemes)) {
  // The folder counts as taken from construction until processes_exited or the destructor removes
  // it.
  user_data_folders_in_use().insert(user_data_folder_);
}

Environment::~Environment() {
  // Once processes_exited has run, the folder was already given up and may belong to a newer
  // environment, whose entry must not be erased here.
  if (processes_running_) user_data_folders_in_use().erase(user_data_folder_);
}

// Drops the bare pointer to a controller that is going away. When it was the last one, the exit is
// posted instead of run at once, so handlers are not called from inside the closing call.
void Environment::controller_gone(Controller* controller) {
  std::erase(controllers_, controller);
  // The processes end once the last view of the environment is closed.
  if (controllers_.empty() && processes_running_) {
    // The task holds its own reference, so the environment still exists when the task runs even if
    // the host has released it.
    ComPtr<Environment> self(this);
    post_to_host_thread([self] {
      // Checked again because, before the task runs, a new controller may have been added or a
      // browser failure may already have ended the processes.
      if (self->controllers_.empty() && self->processes_running_)
        self->processes_exited(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL);
    });
  }
}

// Tells each open view of the failure first and posts the exit of the processes after that, so the
// exit event comes in a later message.
void Environment::browser_process_failed() {
  if (!processes_running_) return;
  ComPtr<Environment> self(this);
  // A copy, because a handler that closes its view leads to controller_gone, which erases from
  // controllers_ and would upset a loop over it.
  const auto views = controllers_;
  for (Controller* controller : views) {
    if (!controller->closed() && controller->view() != nullptr)
      controller->view()->process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  }
  post_to_host_thread([self] { self->processes_exited(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED); });
}

void Environment::processes_exited(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind) {
  // Normal and failed exits can both be queued for one environment; the first to run decides the
  // kind and the other stops here.
  if (!processes_running_) return;
  processes_running_ = false;
  // The folder is free only now, which is why the event is there.
  user_data_folders_in_use().erase(user_data_folder_);
  record("browser-process-exited",
         {{"kind", kind == COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED ? "failed" : "normal"},
          {"handlers", exited_.size()}});
  auto args = make<ProcessesExitedArgs>(kind);
  for (auto& handler : exited_.snapshot()) handler->Invoke(this, args.Get());
}

// Bad arguments are refused at once. Whatever goes wrong later reaches the handler, after this
// call has returned S_OK, so the host must look at both results.
HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  if (parent == nullptr || ::IsWindow(parent) == FALSE) return E_INVALIDARG;
  ComPtr<Environment> self(this);
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
  post_to_host_thread([self, parent, done] {
    // The setting is read when the task runs, so it can change between two calls. With the
    // processes still running the result is E_ABORT; after their exit it is 0x8007139F, made from
    // ERROR_INVALID_STATE.
    if (test_setting("ZORVANE_TEST_RUNTIME_FAIL") == "controller" || !self->processes_running_) {
      const HRESULT failed = self->processes_running_ ? E_ABORT : HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
      record("controller-failed", {{"result", hresult_hex(failed)}});
      done->Invoke(failed, nullptr);
      return;
    }
    // The window was valid when the call was made but may have been destroyed while the task
    // waited.
    if (::IsWindow(parent) == FALSE) {
      done->Invoke(E_ABORT, nullptr);
      return;
    }
    auto controller = make<Controller>(self, parent);
    // Listed before the handler runs, so that a handler closing the controller straight away finds
    // it in the list. The list holds no reference: the local pointer goes at the end of the task,
    // and the host has to add its own to keep the controller.
    self->controllers_.push_back(controller.Get());
    done->Invoke(S_OK, controller.Get());
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  // Detach passes the new object's reference to the caller, who releases it. A null reason or null
  // headers count as empty.
  if (response == nullptr) return E_POINTER;
  *response = make<Response>(ComPtr<IStream>(content), status, reason != nullptr ? reason : L"",
                             parse_headers(headers != nullptr ? headers : L""))
                  .Detach();
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  return give_string(installed_version(), version);
}

HRESULT Environment::add_NewBrowserVersionAvailable(
    ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  token->value = 1;
  return S_OK;
}

HRESULT Environment::CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* post_data,
                                              LPCWSTR headers, ICoreWebView2WebResourceRequest** request) {
  if (uri == nullptr || method == nullptr || request == nullptr) return E_POINTER;
  *request = make<Request>(uri, method, ComPtr<IStream>(post_data),
                           parse_headers(headers != nullptr ? headers : L""))
                 .Detach();
  return S_OK;
}

HRESULT Environment::CreateCoreWebView2CompositionController(
    HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*) {
  // Recorded so that the log shows the host asked for something this runtime does not offer.
  record("unsupported", {{"call", "CreateCoreWebView2CompositionController"}});
  return E_NOTIMPL;
}

HRESULT Environment::CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo**) { return E_NOTIMPL; }

HRESULT Environment::GetAutomationProviderForWindow(HWND, IUnknown**) { return E_NOTIMPL; }

}  // namespace zorvane::test_runtime

using namespace zorvane::test_runtime;

// Reads the options and records the request on the calling thread, then makes the folder and the
// environment in a posted task. S_OK therefore means only that the request was taken; the outcome
// comes through the handler.
STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  const std::wstring folder = user_data_folder != nullptr && user_data_folder[0] != L'\0'
                                  ? std::wstring(user_data_folder)
                                  : default_user_data_folder();
  // Options are read before the return, so the task needs only its own copies and never touches
  // the host's object.
  std::vector<SchemeRegistration> schemes = read_schemes(options);
  nlohmann::json scheme_list = nlohmann::json::array();
  for (const auto& scheme : schemes) {
    scheme_list.push_back({{"name", scheme.name},
                           {"treatAsSecure", scheme.treat_as_secure},
                           {"hasAuthorityComponent", scheme.has_authority},
                           {"allowedOrigins", scheme.allowed_origins}});
  }
  // Looked up before the new environment adds the folder itself. A folder in use is only recorded,
  // not refused, which leaves the judgement to whoever reads the log.
  const bool in_use = user_data_folders_in_use().count(folder) > 0;
  record("environment",
         {{"browserExecutableFolder", text_or_empty(browser_folder)},
          {"userDataFolder", narrow(folder)},
          {"userDataFolderInUse", in_use},
          {"targetCompatibleBrowserVersion",
           option_text(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion)},
          {"additionalBrowserArguments",
           option_text(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments)},
          {"language", option_text(options, &ICoreWebView2EnvironmentOptions::get_Language)},
          {"schemes", scheme_list}});
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
  // The lambda is mutable because it moves its captured schemes on into the environment.
  post_to_host_thread([done, folder, schemes = std::move(schemes)]() mutable {
    HRESULT result = S_OK;
    if (test_setting("ZORVANE_TEST_RUNTIME_FAIL") == "environment") {
      result = E_ABORT;
    } else {
      const int made = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
      // A folder left by an earlier run is as good as a new one; any other code becomes the
      // HRESULT handed to the handler.
      if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        result = HRESULT_FROM_WIN32(static_cast<DWORD>(made));
    }
    if (FAILED(result)) {
      record("environment-failed", {{"result", hresult_hex(result)}});
      done->Invoke(result, nullptr);
      return;
    }
    auto environment = make<Environment>(folder, std::move(schemes));
    // The handler must add a reference to keep the environment, since the task's own is released
    // when it ends.
    done->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}

STDAPI CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Null options and folders lead to the default folder beside the program and to no custom
  // schemes.
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder, LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  const std::wstring installed = installed_version();
  record("version-asked",
         {{"browserExecutableFolder", text_or_empty(browser_folder)}, {"version", narrow(installed)}});
  if (installed == L"none") {
    *version = nullptr;
    // The output is set to null first, so a caller that frees it regardless frees nothing.
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  return give_string(installed, version);
}

STDAPI GetAvailableCoreWebView2BrowserVersionStringWithOptions(PCWSTR browser_folder,
                                                               ICoreWebView2EnvironmentOptions*,
                                                               LPWSTR* version) {
  // The options have no influence on the answer.
  return GetAvailableCoreWebView2BrowserVersionString(browser_folder, version);
}

// Compares number by number from the left: 120.0.2210.91 against 120.0.2210.133 gives -1, where
// comparing the text would put the first one higher. Text after a blank, such as a channel's name,
// is not compared.
STDAPI CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  if (result == nullptr) return E_POINTER;
  std::array<unsigned long, 4> a{}, b{};
  // When either version cannot be read, result is left as the caller had it, and the log entry
  // carries "valid" in place of a result.
  if (!version_parts(version1, a) || !version_parts(version2, b)) {
    record("versions-compared",
           {{"a", text_or_empty(version1)}, {"b", text_or_empty(version2)}, {"valid", false}});
    return E_INVALIDARG;
  }
  *result = a < b ? -1 : a > b ? 1 : 0;
  record("versions-compared",
         {{"a", text_or_empty(version1)}, {"b", text_or_empty(version2)}, {"result", *result}});
  return S_OK;
}
