#include "platform/sized_thread.hpp"

#include <windows.h>

#include <memory>

#include "platform/win_error.hpp"

namespace zorvane::platform {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

DWORD WINAPI thread_entry(void* raw) noexcept {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  name_this_thread(start->name);
  start->body();
  return 0;
}

std::wstring wide_from_utf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0)
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace

void name_this_thread(const std::string& name) {
  // Windows 10 1607 brought thread descriptions; earlier systems and Wine's
  // older builds lack the call, and a thread without a name works the same.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = [] {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    return reinterpret_cast<SetDescription>(reinterpret_cast<void*>(found));
  }();
  if (set_description != nullptr) set_description(::GetCurrentThread(), wide_from_utf8(name).c_str());
}

Status run_on_sized_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), name});
  // The size is the stack's reservation, not its first commit.
  HANDLE thread = ::CreateThread(nullptr, stack_bytes, &thread_entry, start.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return make_error(win_error(::GetLastError()).message);
  start.release();  // owned by the thread now
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return {};
}

}  // namespace zorvane::platform
