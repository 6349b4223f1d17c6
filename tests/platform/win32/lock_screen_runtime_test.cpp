// The lock-screen change through the Windows Runtime adapter. Wine registers
// neither StorageFile nor LockScreen, so the real factories answer "class not
// registered"; a watching getter records every class asked for and can serve
// stand-in statics in place of the system's, whose operations finish on a
// thread of their own as the Runtime's do.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <oleauto.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/winrt_lock_screen_abi.hpp"
#include "system/lock_screen_image.hpp"

// The COM objects here end through their own Release, as COM's interfaces
// (which have no virtual destructor) expect.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace zorvane::platform::win32 {
namespace {

namespace abi = winrt_abi;

// The cast is needed because the value has its top bit set and does not fit the signed HRESULT as
// written.
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000Eu);  // E_ILLEGAL_METHOD_CALL

// Reference counts that tell a leak or a double release.
template <typename Interface>
class Counted : public Interface {
 public:
  // The pointer is cleared first so that a refused request leaves null behind. A granted one adds
  // a reference, which the asker must release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** object) override {
    *object = nullptr;
    if (asked == __uuidof(IUnknown) || asked == __uuidof(IInspectable))
      *object = static_cast<Interface*>(this);
    // Interfaces that declare no static iid drop this check at compile time, so the template also
    // serves those; a request for such an interface's own id then ends in E_NOINTERFACE unless
    // other_interface knows it.
    if constexpr (requires { Interface::iid; })
      if (asked == Interface::iid) *object = static_cast<Interface*>(this);
    if (*object == nullptr) *object = other_interface(asked);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Reaching zero deletes nothing, since the tests keep these objects on the stack. The count is a
  // record to compare, not a lifetime.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }

  // Starts at one for the test's own hold, so balanced use ends at exactly 1: a leaked reference
  // leaves 2 and a double release leaves 0. Atomic because a finisher thread may run while the
  // test thread counts.
  std::atomic<ULONG> references{1};

 protected:
  // Hook for interfaces that live in another object. It returns a bare pointer; QueryInterface
  // adds the reference.
  virtual void* other_interface(REFIID) { return nullptr; }
};

// Needs no behaviour: the tests look at its address and its count.
struct FakeFile final : Counted<abi::IStorageFile> {};

// An operation still Started when asked, which finishes with `outcome` on
// another thread once a handler is registered.
template <typename Operation>
struct FakeOperation : Counted<Operation> {
  // The IAsyncInfo side of the operation, a separate object with its own vtable. Identity and
  // counting go to the owner, so a reference taken through either pointer shows up in the one
  // count the tests check.
  struct Info final : IAsyncInfo {
    FakeOperation* owner;
    explicit Info(FakeOperation* o) : owner(o) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** object) override {
      return owner->QueryInterface(asked, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override { return *id = 1, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
      return *status = owner->status, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override { return *code = owner->outcome, S_OK; }
    HRESULT STDMETHODCALLTYPE Cancel() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  } info{this};

  // Set this before the operation is handed out: the finisher thread reads it without a lock.
  HRESULT outcome = S_OK;
  // Atomic because the finisher thread writes it while the adapter may be asking.
  std::atomic<AsyncStatus> status{Started};
  std::thread finisher;

  // Destroying a joinable std::thread ends the program, so the finisher is joined first. An
  // operation that never got a handler has no thread and skips this.
  ~FakeOperation() {
    if (finisher.joinable()) finisher.join();
  }
  // Takes one handler per operation, as assigning over a thread still joinable would end the
  // program. The extra reference keeps the handler alive for the thread after this call returns.
  HRESULT STDMETHODCALLTYPE put_Completed(typename Operation::Handler* handler) override {
    handler->AddRef();
    finisher = std::thread([this, handler] {
      // The pause lets put_Completed return while the status is still Started, so a caller that
      // asks for results without waiting gets kIllegalMethodCall.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // The status must change before Invoke: whoever the handler wakes may ask for the results at
      // once, and results() refuses while it reads Started.
      status = SUCCEEDED(outcome) ? ::Completed : ::Error;
      handler->Invoke(this, status);
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Completed(typename Operation::Handler**) override { return E_NOTIMPL; }
  // As the Runtime's: no results before the operation has finished.
  HRESULT results() const { return status == ::Started ? kIllegalMethodCall : outcome; }

 protected:
  void* other_interface(REFIID asked) override { return asked == __uuidof(IAsyncInfo) ? &info : nullptr; }
};

struct FakeFileOperation final : FakeOperation<abi::IAsyncOperationStorageFile> {
  abi::IStorageFile* file = nullptr;
  HRESULT STDMETHODCALLTYPE GetResults(abi::IStorageFile** result) override {
    if (FAILED(results())) return results();
    // The result goes out with a reference of its own, which the adapter has to release for the
    // file's count to return to 1.
    file->AddRef();
    *result = file;
    return S_OK;
  }
};

struct FakeAction final : FakeOperation<abi::IAsyncAction> {
  HRESULT STDMETHODCALLTYPE GetResults() override { return results(); }
};

struct FakeFileStatics final : Counted<abi::IStorageFileStatics> {
  FakeFileOperation* operation = nullptr;
  std::wstring path;
  HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING text,
                                                 abi::IAsyncOperationStorageFile** out) override {
    UINT32 length = 0;
    // The text belongs to the caller, so it is copied, by its stated length, for the test to
    // compare later.
    const wchar_t* units = ::WindowsGetStringRawBuffer(text, &length);
    path.assign(units, length);
    operation->AddRef();
    *out = operation;
    return S_OK;
  }
};

struct FakeLockScreenStatics final : Counted<abi::ILockScreenStatics> {
  FakeAction* action = nullptr;
  // A failure here means no action is ever handed out, unlike a failure in the action's outcome,
  // which shows up after the wait.
  HRESULT refusal = S_OK;  // SetImageFileAsync's own answer
  // Kept for comparing addresses only, so it takes no reference and does not disturb the file's
  // count.
  abi::IStorageFile* given = nullptr;
  HRESULT STDMETHODCALLTYPE get_OriginalImageFile(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetImageStream(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetImageFileAsync(abi::IStorageFile* file, abi::IAsyncAction** out) override {
    given = file;
    if (FAILED(refusal)) {
      ICreateErrorInfo* create = nullptr;
      IErrorInfo* info = nullptr;
      ::CreateErrorInfo(&create);
      // The description is left on the calling thread as COM error information. The adapter is
      // expected to prefer it to the system's text: E_ACCESSDENIED then reads "The lock screen is
      // managed by policy." and not "Access is denied."
      create->SetDescription(const_cast<wchar_t*>(L"The lock screen is managed by policy."));
      create->QueryInterface(__uuidof(IErrorInfo), reinterpret_cast<void**>(&info));
      ::SetErrorInfo(0, info);
      // SetErrorInfo holds its own reference, so both local ones are dropped here.
      info->Release();
      create->Release();
      return refusal;
    }
    action->AddRef();
    *out = action;
    return S_OK;
  }
};

// What the getter saw, and the stand-ins it serves (none: the system's).
struct Watch {
  // The three lists grow together, one entry per request, so the same index in each describes the
  // same request.
  std::vector<std::wstring> classes;
  std::vector<GUID> interfaces;
  std::vector<HRESULT> answers;
  IInspectable* file_statics = nullptr;
  IInspectable* lock_screen_statics = nullptr;
};
// The getter is a plain function with no context argument, so it finds the current test's record
// through this pointer. It does not check for null: the getter may be called only between SetUp
// and TearDown.
Watch* watch = nullptr;

long __stdcall watching_getter(HSTRING class_id, const GUID& iid, void** factory) {
  UINT32 length = 0;
  const wchar_t* units = ::WindowsGetStringRawBuffer(class_id, &length);
  const std::wstring name(units, length);
  watch->classes.push_back(name);
  watch->interfaces.push_back(iid);
  // A known class whose slot is still null also falls through to the system's factory, which lets
  // a test replace one class and leave the other real.
  IInspectable* stand_in = name == L"Windows.Storage.StorageFile"             ? watch->file_statics
                           : name == L"Windows.System.UserProfile.LockScreen" ? watch->lock_screen_statics
                                                                              : nullptr;
  const HRESULT answer = stand_in != nullptr ? stand_in->QueryInterface(iid, factory)
                                             : ::RoGetActivationFactory(class_id, iid, factory);
  watch->answers.push_back(answer);
  return answer;
}

class LockScreenRuntime : public ::testing::Test {
 protected:
  void SetUp() override { watch = &seen_; }
  void TearDown() override { watch = nullptr; }

  // Gives nullopt on success and the message for the user on failure. The ë in the path shows
  // whether text outside ASCII arrives unchanged.
  std::optional<std::string> set_image() {
    return system::set_winrt_lock_screen_image(session_, u"C:\\users\\Zoë\\lock.jpg");
  }

  Watch seen_;
  Win32DesktopSession session_{&watching_getter};
};

TEST_F(LockScreenRuntime, WineHasNoStorageFileClass) {
  EXPECT_EQ(set_image(), "Windows could not open that lock-screen image: Class not registered (0x80040154)");
  // A single entry proves that the change stopped at the file and never asked for the lock screen.
  ASSERT_EQ(seen_.classes, std::vector<std::wstring>{L"Windows.Storage.StorageFile"});
  EXPECT_EQ(seen_.interfaces[0], abi::IStorageFileStatics::iid);
  EXPECT_EQ(seen_.answers[0], kClassNotRegistered);
}

// The file comes from a stand-in, so the change goes on to Wine's own
// LockScreen factory, which refuses it.
TEST_F(LockScreenRuntime, ReachesTheLockScreenFactory) {
  FakeFile file;
  FakeFileOperation operation;
  operation.file = &file;
  FakeFileStatics files;
  files.operation = &operation;
  seen_.file_statics = &files;

  // "Refused" in place of "could not open" tells that the same error code came from the later
  // stage.
  EXPECT_EQ(set_image(), "Windows refused that lock-screen image: Class not registered (0x80040154)");
  EXPECT_EQ(files.path, L"C:\\users\\Zoë\\lock.jpg");
  ASSERT_EQ(seen_.classes, (std::vector<std::wstring>{L"Windows.Storage.StorageFile",
                                                      L"Windows.System.UserProfile.LockScreen"}));
  EXPECT_EQ(seen_.interfaces[1], abi::ILockScreenStatics::iid);
  EXPECT_EQ(seen_.answers[1], kClassNotRegistered);
  // Everything the adapter took is given back.
  EXPECT_EQ(file.references, 1u);
  EXPECT_EQ(operation.references, 1u);
  EXPECT_EQ(files.references, 1u);
}

// Each later stage with stand-ins for both classes: the waits, the file handed
// on, the texts of each failure and the references given back on every path.
TEST_F(LockScreenRuntime, LaterStagesThroughStandIns) {
  struct Case {
    const char* name;
    HRESULT load = S_OK;
    // The stages in order: the file operation's outcome, SetImageFileAsync's immediate answer, and
    // the action's outcome. In "not applied" the first two succeed and E_INVALIDARG comes out of
    // the finished action as 0x80070057.
    HRESULT refusal = S_OK;
    HRESULT applied = S_OK;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"applied", S_OK, S_OK, S_OK, std::nullopt},
      {"file not loaded", E_ACCESSDENIED, S_OK, S_OK,
       "Windows could not load that lock-screen image: Access is denied. (0x80070005)"},
      {"refused with a description", S_OK, E_ACCESSDENIED, S_OK,
       "Windows refused that lock-screen image: The lock screen is managed by policy. (0x80070005)"},
      {"not applied", S_OK, S_OK, E_INVALIDARG,
       "Windows could not apply that lock-screen image: The parameter is incorrect. (0x80070057)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file;
    FakeFileOperation operation;
    operation.file = &file;
    operation.outcome = c.load;
    FakeFileStatics files;
    files.operation = &operation;
    FakeAction action;
    action.outcome = c.applied;
    FakeLockScreenStatics lock_screen;
    lock_screen.action = &action;
    lock_screen.refusal = c.refusal;
    seen_ = {};
    seen_.file_statics = &files;
    seen_.lock_screen_statics = &lock_screen;

    EXPECT_EQ(set_image(), c.answer);
    // With a failed load there is no file to hand on, so there is nothing to compare.
    if (SUCCEEDED(c.load)) {
      EXPECT_EQ(lock_screen.given, static_cast<abi::IStorageFile*>(&file));
    }
    // The action runs only when both earlier stages succeeded; otherwise it keeps its initial
    // Started.
    if (SUCCEEDED(c.load) && SUCCEEDED(c.refusal)) {
      EXPECT_EQ(action.status, FAILED(c.applied) ? ::Error : ::Completed);
    }
    for (const ULONG left : {file.references.load(), operation.references.load(), files.references.load(),
                             action.references.load(), lock_screen.references.load()})
      EXPECT_EQ(left, 1u);
  }
}

}  // namespace
}  // namespace zorvane::platform::win32
