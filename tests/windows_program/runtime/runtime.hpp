#pragma once

// The runtime's objects: an environment, its controllers and their views.
// Everything here runs on the host's thread; the page (page.hpp) reaches it
// only through posted work.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "com.hpp"
#include "record.hpp"

namespace zorvane::test_runtime {

ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Environment)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Environment2)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Environment3)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Environment4)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Environment5)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Controller)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Controller2)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Settings)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Settings2)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Settings3)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Settings4)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Settings5)

// The answer a request got: from the host's WebResourceRequested handler,
// or none (`answered` false) when no filter took it or no handler answered.
struct Answer {
  bool answered = false;
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct SchemeRegistration {
  std::string name;
  bool treat_as_secure = false;
  bool has_authority = false;
  std::vector<std::string> allowed_origins;
};

class Controller;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Environment final
    : public Object<ICoreWebView2Environment5, ICoreWebView2Environment, ICoreWebView2Environment2,
                    ICoreWebView2Environment3, ICoreWebView2Environment4> {
 public:
  Environment(std::wstring user_data_folder, std::vector<SchemeRegistration> schemes);
  ~Environment() override;

  const std::vector<SchemeRegistration>& schemes() const { return schemes_; }
  void controller_gone(Controller* controller);
  // Every process of this environment ends: its views fail, then the
  // environment reports that its processes are gone.
  void browser_process_failed();

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* post_data,
                                                     LPCWSTR headers,
                                                     ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo**) override;
  HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND, IUnknown**) override;
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return exited_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override {
    return exited_.remove(token);
  }

 private:
  void processes_exited(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind);

  std::wstring user_data_folder_;
  std::vector<SchemeRegistration> schemes_;
  std::vector<Controller*> controllers_;
  Handlers<ICoreWebView2BrowserProcessExitedEventHandler> exited_;
  bool processes_running_ = true;
};

// The folders of environments whose processes still run: a new environment
// on one of them would share or wait for those processes.
std::set<std::wstring>& user_data_folders_in_use();

std::string color_text(COREWEBVIEW2_COLOR color);

#pragma GCC diagnostic pop

}  // namespace zorvane::test_runtime
