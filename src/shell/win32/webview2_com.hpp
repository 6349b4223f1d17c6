#pragma once

// The COM plumbing of the WebView2 host: references held by WRL's ComPtr,
// the runtime's strings, and the handler objects the SDK's completion and
// event interfaces take. mingw-w64 ships wrl/client.h but no
// wrl/implements.h, so the objects the runtime calls back are our own.

#include <WebView2.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/win32/com_instance.hpp"

namespace zorvane::shell::win32::webview2 {

using Microsoft::WRL::ComPtr;

std::string hresult_text(HRESULT result);

// A string the runtime handed over (CoTaskMemAlloc), as UTF-8; frees it.
std::string take_string(LPWSTR text);

// A copy the runtime frees with CoTaskMemFree.
HRESULT give_string(const std::wstring& text, LPWSTR* out);

// The newer interface `iid` of the same object, empty on an older runtime.
// The SDK's interfaces carry no __uuidof under mingw-w64, so ComPtr::As
// cannot name them.
template <typename U, typename T>
ComPtr<U> query(const ComPtr<T>& from, REFIID iid) {
  ComPtr<U> out;
  if (from) from->QueryInterface(iid, reinterpret_cast<void**>(out.GetAddressOf()));
  return out;
}

// COM interfaces have no virtual destructor; ours delete themselves through
// their own, virtual one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The reference count and IUnknown of an object of ours that implements the
// SDK's interface `Interface` (identified by `iid`).
template <typename Interface>
class Unknown : public platform::win32::ComInstance<Interface> {
 public:
  explicit Unknown(REFIID iid) : iid_(iid) {}

 private:
  bool answers_for(REFIID iid) const override { return IsEqualIID(iid, iid_); }
  IID iid_;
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

#pragma GCC diagnostic pop

// Takes the one reference a new object of ours starts with.
template <typename T, typename Object>
ComPtr<T> adopt(Object* object) {
  ComPtr<T> out;
  out.Attach(object);
  return out;
}

// The function's type is named, not deduced, so a lambda converts to it.
template <typename Interface, typename... Args>
ComPtr<Interface> handler(REFIID iid, std::type_identity_t<std::function<HRESULT(Args...)>> call) {
  return adopt<Interface>(new Handler<Interface, Args...>(iid, std::move(call)));
}

}  // namespace zorvane::shell::win32::webview2
