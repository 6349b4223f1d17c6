/*
 * Builds the options object from which the WebView2 runtime reads the browser version the program
 * targets and the one custom scheme it registers. make_environment_options wraps scheme and origin
 * in a registration object and hands that to the options object, which keeps a reference to it.
 * The runtime then asks for both through COM getters. Arrays given out are allocated with
 * CoTaskMemAlloc on each call and belong to the caller.
 */
#include "shell/win32/webview2_environment_options.hpp"

#include <objbase.h>

#include <atomic>
#include <utility>

namespace zorvane::shell::win32::webview2 {

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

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
  // Gives out an array of exactly one origin. The array and the string in it are separate
  // allocations, so when the string fails the array is freed and the pointer nulled, and the
  // caller has nothing to clean up. The count is written only on success.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *origins = static_cast<LPWSTR*>(::CoTaskMemAlloc(sizeof(LPWSTR)));
    if (*origins == nullptr) return E_OUTOFMEMORY;
    const HRESULT given = give_string(origin_, &(*origins)[0]);
    if (FAILED(given)) {
      ::CoTaskMemFree(*origins);
      *origins = nullptr;
      return given;
    }
    *count = 1;
    return S_OK;
  }
  // There is room for one origin: entries after the first are dropped. A zero count, a null array
  // or a null first entry clears the stored origin.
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

// Two COM interfaces on one object, each with its own IUnknown base, so this class implements
// QueryInterface and a single shared reference count itself.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4 {
 public:
  EnvironmentOptions(ComPtr<ICoreWebView2CustomSchemeRegistration> scheme, std::wstring target_version)
      : scheme_(std::move(scheme)), target_version_(std::move(target_version)) {}
  virtual ~EnvironmentOptions() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // COM requires the same pointer for every IUnknown request on an object, so IUnknown is always
    // answered through the first base. The casts matter: the two bases sit at different addresses
    // within the object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer given out carries a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return give_string(L"", value);
  }
  // Setters like this one report success and discard the value; what the getters answer is fixed
  // at construction.
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give_string(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return give_string(target_version_, value);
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
    // The caller releases the entries and frees the array.
    scheme_.CopyTo(&(*registrations)[0]);
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32,
                                                         ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme_;
  std::wstring target_version_;
  // Starts at one for the creator's own reference, which make_environment_options passes to adopt;
  // an extra AddRef there would keep the object alive for ever.
  std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(const std::wstring& scheme,
                                                                 const std::wstring& origin,
                                                                 const std::wstring& target_version) {
  auto registration = adopt<ICoreWebView2CustomSchemeRegistration>(new SchemeRegistration(scheme, origin));
  return adopt<ICoreWebView2EnvironmentOptions>(
      new EnvironmentOptions(std::move(registration), target_version));
}

}  // namespace zorvane::shell::win32::webview2
