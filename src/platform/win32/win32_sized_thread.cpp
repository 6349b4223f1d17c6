// Threads of a chosen stack size on Windows: _beginthreadex reserves the stack
// (the size is a reservation, committed as the thread grows into it).

#include <windows.h>
// windows.h first: process.h's _beginthreadex returns its handle type.
#include <process.h>

#include <memory>
#include <string>

#include "platform/sized_thread.hpp"
#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::platform {

namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

unsigned __stdcall thread_entry(void* raw) noexcept {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  name_this_thread(start->name);
  start->body();
  return 0;
}

// SetThreadDescription (Windows 10 1607 and later) is looked up at run time:
// older systems lack it, and the toolchain's headers do not declare it.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFn set_thread_description() {
  static const SetThreadDescriptionFn function = [] {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void (*)()>(found));
  }();
  return function;
}

}  // namespace

void name_this_thread(const std::string& name) {
  // Cut to the 15 bytes Linux allows, so both systems show the same names.
  if (auto describe = set_thread_description())
    describe(::GetCurrentThread(), win32::wide(name.substr(0, 15)).c_str());
}

Status run_on_sized_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), name});
  const std::uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &thread_entry,
                                                 start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return make_error(win32::system_win_error(static_cast<std::uint32_t>(_doserrno)).message);
  start.release();  // owned by the thread now
  HANDLE handle = reinterpret_cast<HANDLE>(thread);
  ::WaitForSingleObject(handle, INFINITE);
  ::CloseHandle(handle);
  return {};
}

}  // namespace zorvane::platform
