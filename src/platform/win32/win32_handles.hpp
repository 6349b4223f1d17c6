#pragma once

// The conversions every desktop adapter makes at the call: handles between
// the interfaces' integers and the system's pointers, and a failed call's
// answer into the error the interfaces carry.

#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/win32/system_error_text.hpp"
#include "platform/win_error.hpp"

namespace zorvane::platform::win32 {

template <typename Handle>
Handle as_handle(std::int64_t value) {
  return reinterpret_cast<Handle>(static_cast<std::intptr_t>(value));
}

template <typename Handle>
std::int64_t handle_value(Handle handle) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(handle));
}

// A kernel handle closed when it goes out of scope.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { reset(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE* out() {
    reset();
    return &handle_;
  }
  // Closes now; false, with the thread's last error set, when the close
  // failed (a failure a destructor would swallow, e.g. a write-back).
  bool reset() {
    bool closed = true;
    if (valid()) closed = ::CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return closed;
  }

 private:
  HANDLE handle_ = nullptr;
};

inline HWND as_hwnd(std::int64_t value) { return as_handle<HWND>(value); }

// A wrapped Win32 code keeps its own text; any other HRESULT is named with its
// hexadecimal form beside the system's words for it.
inline WinError hresult_error(HRESULT result) {
  const auto code = static_cast<std::uint32_t>(result);
  if ((code & 0xFFFF0000u) == 0x80070000u) return system_win_error(code & 0xFFFFu);
  return WinError{code, describe_hresult(code)};
}

// Some calls report a refusal without setting the thread's last error; the
// refusal then gets the code that names it.
inline WinError last_error_or(std::uint32_t code_when_none) {
  const DWORD code = ::GetLastError();
  return system_win_error(code != 0 ? code : code_when_none);
}

}  // namespace zorvane::platform::win32
