#pragma once

// The few Windows Runtime interfaces the lock-screen change calls. Microsoft's
// headers for them do not compile with mingw-w64 and mingw-w64 has none of its
// own, so they are declared here, each up to the last method called (a
// prefix of its table is all a caller relies on). scripts/check-winrt-abi.sh
// holds every one at build time to the Windows SDK package's header named in
// the comment above it: the same IID, the same base, the same methods in the
// same order. Keep that layout when adding one.

#include <windows.h>
// After windows.h, which they need.
#include <asyncinfo.h>
#include <inspectable.h>
#include <winstring.h>

// COM objects go through Release, never delete, as the system's own
// interfaces, which have no virtual destructor either.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace zorvane::platform::win32::winrt_abi {

// Only handed on from one call to the next: none of its own methods is called.
struct IStorageFile : IInspectable {};

struct IAsyncOperationStorageFile;

// windows.storage.h: __FIAsyncOperationCompletedHandler_1_Windows__CStorage__CStorageFile
struct IStorageFileCompletedHandler : IUnknown {
  static constexpr GUID iid = {0xe521c894, 0x2c26, 0x5946, {0x9e, 0x61, 0x2b, 0x5e, 0x18, 0x8d, 0x01, 0xed}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationStorageFile* operation, AsyncStatus status) = 0;
};

// windows.storage.h: __FIAsyncOperation_1_Windows__CStorage__CStorageFile
struct IAsyncOperationStorageFile : IInspectable {
  static constexpr GUID iid = {0x5e52f8ce, 0xaced, 0x5a42, {0x95, 0xb4, 0xf6, 0x74, 0xdd, 0x84, 0x88, 0x5e}};
  using Handler = IStorageFileCompletedHandler;
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IStorageFileCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IStorageFileCompletedHandler** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(IStorageFile** file) = 0;
};

// windows.storage.h: __x_ABI_CWindows_CStorage_CIStorageFileStatics
struct IStorageFileStatics : IInspectable {
  static constexpr GUID iid = {0x5984c710, 0xdaf2, 0x43c8, {0x8b, 0xb4, 0xa4, 0xd3, 0xea, 0xcf, 0xd0, 0x3f}};
  virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path,
                                                         IAsyncOperationStorageFile** operation) = 0;
};

struct IAsyncAction;

// windows.foundation.h: __x_ABI_CWindows_CFoundation_CIAsyncActionCompletedHandler
struct IAsyncActionCompletedHandler : IUnknown {
  static constexpr GUID iid = {0xa4ed5c81, 0x76c9, 0x40bd, {0x8b, 0xe6, 0xb1, 0xd9, 0x0f, 0xb2, 0x0a, 0xe7}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncAction* action, AsyncStatus status) = 0;
};

// windows.foundation.h: __x_ABI_CWindows_CFoundation_CIAsyncAction
struct IAsyncAction : IInspectable {
  static constexpr GUID iid = {0x5a648006, 0x843a, 0x4da9, {0x86, 0x5b, 0x9d, 0x26, 0xe5, 0xdf, 0xad, 0x7b}};
  using Handler = IAsyncActionCompletedHandler;
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncActionCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncActionCompletedHandler** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults() = 0;
};

// windows.system.userprofile.h: __x_ABI_CWindows_CSystem_CUserProfile_CILockScreenStatics
struct ILockScreenStatics : IInspectable {
  static constexpr GUID iid = {0x3ee9d3ad, 0xb607, 0x40ae, {0xb4, 0x26, 0x76, 0x31, 0xd9, 0x82, 0x12, 0x69}};
  virtual HRESULT STDMETHODCALLTYPE get_OriginalImageFile(IInspectable** uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImageStream(IInspectable** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetImageFileAsync(IStorageFile* file, IAsyncAction** action) = 0;
};

}  // namespace zorvane::platform::win32::winrt_abi

#pragma GCC diagnostic pop
