#pragma once

// The COM plumbing of the test runtime: one reference count and
// QueryInterface over a chain of the SDK's interfaces, the runtime's strings
// (CoTaskMemAlloc), event handler lists with their tokens, and work posted to
// the thread that made the environment, where the real runtime calls back.

#include <WebView2.h>
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/com_instance.hpp"

namespace zorvane::test_runtime {

using Microsoft::WRL::ComPtr;

std::string narrow(std::wstring_view text);
std::wstring wide(std::string_view text);
// A copy the caller frees with CoTaskMemFree; E_POINTER without `out`.
HRESULT give_string(std::wstring_view text, LPWSTR* out);
inline std::string text_or_empty(LPCWSTR text) { return text != nullptr ? narrow(text) : std::string(); }

template <typename I>
const IID& iid_of();
#define ZORVANE_TEST_RUNTIME_IID(I) \
  template <>                       \
  inline const IID& iid_of<I>() {   \
    return IID_##I;                 \
  }

// The reference count and identity of an object of ours implementing `Main`
// and the interfaces `Main` extends (`Also`), which share its pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Main, typename... Also>
class Object : public platform::win32::ComInstance<Main> {
 private:
  bool answers_for(REFIID riid) const override {
    return IsEqualIID(riid, iid_of<Main>()) || (IsEqualIID(riid, iid_of<Also>()) || ...);
  }
};
#pragma GCC diagnostic pop

// A new object of ours, its one reference held by the pointer.
template <typename T, typename... Args>
ComPtr<T> make(Args&&... args) {
  ComPtr<T> out;
  out.Attach(new T(std::forward<Args>(args)...));
  return out;
}

// Hands a reference to the caller (an out argument); ComPtr's own CopyTo needs
// __uuidof, which the SDK's interfaces lack under mingw-w64.
template <typename T, typename Out>
HRESULT hand_out(const ComPtr<T>& object, Out** out) {
  if (out == nullptr) return E_POINTER;
  *out = object.Get();
  if (*out != nullptr) (*out)->AddRef();
  return S_OK;
}

// The handlers of one event, called in the order they were added; a handler
// removed while the event is raised is still called that once, as the
// runtime's own list is copied before it is raised.
template <typename Handler>
class Handlers {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = next_++;
    list_.emplace(token->value, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    list_.erase(token.value);
    return S_OK;
  }
  std::vector<ComPtr<Handler>> snapshot() const {
    std::vector<ComPtr<Handler>> out;
    for (const auto& [token, handler] : list_) out.push_back(handler);
    return out;
  }
  std::size_t size() const { return list_.size(); }
  void clear() { list_.clear(); }

 private:
  std::map<std::int64_t, ComPtr<Handler>> list_;
  std::int64_t next_ = 1;
};

// Runs work later on the thread that first posted (the host's loop), through
// a message-only window of that thread, so that work waits out a modal loop
// (a menu, a message box) as the runtime's own messages do.
void post_to_host_thread(std::function<void()> task);

}  // namespace zorvane::test_runtime
