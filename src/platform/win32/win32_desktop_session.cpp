/*
 * Sets the desktop background with one system call, and the lock screen image as a chain of
 * Runtime steps that the caller drives one at a time. The steps run in order: initialise the
 * Runtime, ask for the file at a path, wait for it, hand the file to the lock screen, wait for
 * that action, then uninitialise. Each object passed between steps is a bare interface pointer
 * carried as a number; the caller holds its reference and gives it back through
 * release_runtime_object before uninitialising. A failed Runtime step answers with the HRESULT and
 * the error text left on the thread.
 */
#include <windows.h>
// After windows.h, which they need.
#include <oleauto.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>

#include "platform/win32/com_instance.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/winrt_lock_screen_abi.hpp"

namespace zorvane::platform::win32 {

namespace {

namespace abi = winrt_abi;

// The description a failing Runtime call left in the thread's error object,
// empty when it left none.
std::string supplied_description() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo answers S_FALSE, a success code, when there is no object, so the test is for
  // S_OK. It also takes the object off the thread: a second call for the same failure would find
  // nothing.
  if (::GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
  std::string description;
  BSTR text = nullptr;
  if (SUCCEEDED(info->GetDescription(&text)) && text != nullptr) {
    description = narrow(std::wstring_view(text, ::SysStringLen(text)));
    ::SysFreeString(text);
  }
  info->Release();
  return description;
}

RuntimeAnswer failure(HRESULT result) {
  return {static_cast<std::uint32_t>(result), supplied_description(), 0};
}

// The call's failure, or the object it handed out.
RuntimeAnswer answer_of(HRESULT result, IUnknown* object) {
  if (FAILED(result)) return failure(result);
  return {0, {}, reinterpret_cast<std::uintptr_t>(object)};
}

template <typename Interface>
Interface* object_of(ComObject object) {
  return reinterpret_cast<Interface*>(static_cast<std::uintptr_t>(object));
}

template <typename Interface, std::size_t N>
HRESULT class_statics(ActivationFactoryGetter get_factory, const wchar_t (&class_name)[N],
                      Interface** statics) {
  HSTRING_HEADER header{};
  HSTRING name = nullptr;
  // N counts the literal's closing NUL, which the length must leave out: L"abc" has N = 4 and
  // length 3. The reference borrows the literal and the header instead of copying, so the name is
  // valid only inside this function and needs no delete.
  const HRESULT result = ::WindowsCreateStringReference(class_name, N - 1, &header, &name);
  if (FAILED(result)) return result;
  return get_factory(name, Interface::iid, reinterpret_cast<void**>(statics));
}

// Sets its event when the operation completes. It is called on a thread of
// the Runtime's pool, so it is agile and counts its references atomically;
// the event lives as long as the handler, which the operation may keep.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Operation>
class CompletionSignal final : public ComInstance<typename Operation::Handler> {
 public:
  // Manual reset: once set, the event stays set, so a completion that comes before the wait begins
  // is not lost.
  CompletionSignal() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  HANDLE event() const { return event_; }

  HRESULT STDMETHODCALLTYPE Invoke(Operation*, AsyncStatus) override {
    ::SetEvent(event_);
    return S_OK;
  }

 private:
  ~CompletionSignal() {
    if (event_ != nullptr) ::CloseHandle(event_);
  }
  bool answers_for(REFIID asked) const override {
    return asked == __uuidof(IAgileObject) || asked == Operation::Handler::iid;
  }
  HANDLE event_;
};
#pragma GCC diagnostic pop

// Waits, without a time-out, until an operation that has not finished yet
// calls its completion handler.
template <typename Operation>
HRESULT wait_until_finished(Operation* operation) {
  IAsyncInfo* info = nullptr;
  HRESULT result = operation->QueryInterface(__uuidof(IAsyncInfo), reinterpret_cast<void**>(&info));
  if (FAILED(result)) return result;
  AsyncStatus status = ::Started;
  result = info->get_Status(&status);
  info->Release();
  // Only Started needs a wait. An operation that ended in error or was cancelled also returns
  // success here, and its failure comes out when the caller asks for GetResults.
  if (FAILED(result) || status != ::Started) return result;
  auto* signal = new CompletionSignal<Operation>();
  if (signal->event() == nullptr) {
    result = HRESULT_FROM_WIN32(::GetLastError());
  } else {
    result = operation->put_Completed(signal);
    if (SUCCEEDED(result) && ::WaitForSingleObject(signal->event(), INFINITE) == WAIT_FAILED)
      result = HRESULT_FROM_WIN32(::GetLastError());
  }
  signal->Release();
  return result;
}

}  // namespace

Win32DesktopSession::Win32DesktopSession(ActivationFactoryGetter get_factory)
    : get_factory_(get_factory != nullptr ? get_factory : &::RoGetActivationFactory) {}

SystemCallAnswer Win32DesktopSession::set_desktop_wallpaper(const std::u16string& path_with_nul,
                                                            std::uint32_t flags) {
  // The system reads up to the NUL: a text without one is never handed over.
  if (path_with_nul.empty() || path_with_nul.back() != u'\0') return {false, win_code::invalid_parameter};
  // A copy, because the call takes a pointer to writable text.
  std::wstring path(path_with_nul.begin(), path_with_nul.end());
  ::SetLastError(0);
  if (::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path.data(), flags)) return {true, 0};
  return {false, static_cast<std::uint32_t>(::GetLastError())};
}

RuntimeAnswer Win32DesktopSession::runtime_initialize() {
  const HRESULT result = ::RoInitialize(RO_INIT_MULTITHREADED);
  if (FAILED(result)) return failure(result);
  // S_FALSE, 1, is kept in the answer: the thread was already initialised the same way, and this
  // call still needs its own runtime_uninitialize.
  return {static_cast<std::uint32_t>(result), {}, 0};
}

RuntimeAnswer Win32DesktopSession::storage_file_from_path(const std::u16string& path) {
  abi::IStorageFileStatics* statics = nullptr;
  HRESULT result = class_statics(get_factory_, L"Windows.Storage.StorageFile", &statics);
  if (FAILED(result)) return failure(result);
  const std::wstring text = wide(path);
  HSTRING name = nullptr;
  result = ::WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &name);
  abi::IAsyncOperationStorageFile* operation = nullptr;
  if (SUCCEEDED(result)) {
    result = statics->GetFileFromPathAsync(name, &operation);
    ::WindowsDeleteString(name);
  }
  // Built before the release, so that the error text is read before Release can run other code on
  // this thread.
  RuntimeAnswer answer = answer_of(result, operation);
  statics->Release();
  return answer;
}

RuntimeAnswer Win32DesktopSession::await_storage_file(ComObject operation) {
  auto* pending = object_of<abi::IAsyncOperationStorageFile>(operation);
  abi::IStorageFile* file = nullptr;
  HRESULT result = wait_until_finished(pending);
  // The file comes with a reference for the caller; the operation is not released here, whether
  // the wait succeeds or fails.
  if (SUCCEEDED(result)) result = pending->GetResults(&file);
  return answer_of(result, file);
}

RuntimeAnswer Win32DesktopSession::set_lock_screen_image_file(ComObject file) {
  abi::ILockScreenStatics* statics = nullptr;
  HRESULT result = class_statics(get_factory_, L"Windows.System.UserProfile.LockScreen", &statics);
  if (FAILED(result)) return failure(result);
  abi::IAsyncAction* action = nullptr;
  result = statics->SetImageFileAsync(object_of<abi::IStorageFile>(file), &action);
  RuntimeAnswer answer = answer_of(result, action);
  statics->Release();
  return answer;
}

RuntimeAnswer Win32DesktopSession::await_lock_screen_action(ComObject action) {
  auto* pending = object_of<abi::IAsyncAction>(action);
  HRESULT result = wait_until_finished(pending);
  if (SUCCEEDED(result)) result = pending->GetResults();
  return answer_of(result, nullptr);
}

void Win32DesktopSession::release_runtime_object(ComObject object) {
  if (object != 0) object_of<IUnknown>(object)->Release();
}

void Win32DesktopSession::runtime_uninitialize() { ::RoUninitialize(); }

}  // namespace zorvane::platform::win32
