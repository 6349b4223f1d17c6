#pragma once
// The reference count and IUnknown of a COM object of ours. Each kind says
// which interfaces, besides IUnknown, its one pointer answers for.

#include <unknwn.h>

#include <atomic>

namespace zorvane::platform::win32 {

// COM interfaces have no virtual destructor; ours delete themselves through
// their own, virtual one, in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Main>
class ComInstance : public Main {
 public:
  ComInstance(const ComInstance&) = delete;
  ComInstance& operator=(const ComInstance&) = delete;
  virtual ~ComInstance() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || answers_for(riid)) {
      *out = static_cast<Main*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComInstance() = default;
  // Whether the object's pointer stands for the interface `iid` (IUnknown aside).
  virtual bool answers_for(REFIID iid) const = 0;

 private:
  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace zorvane::platform::win32
