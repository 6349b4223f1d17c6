/*
 * Serves the rest of the test runtime with text conversion, settings, thread hand-over and the
 * log. Settings come from environment variables and read as empty text when absent. Work for the
 * host's thread is wrapped in a heap-allocated function, posted to a hidden window and run when
 * that thread pumps its messages. The log gets one JSON object a line, under a lock shared by the
 * threads that record.
 */
#include <cstdio>
#include <memory>
#include <mutex>

#include "com.hpp"
#include "record.hpp"

namespace zorvane::test_runtime {

std::string narrow(std::wstring_view text) {
  // The conversion calls fail on a length of zero, so empty text never reaches them.
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The caller owns the copy and frees it with CoTaskMemFree; the extra character is for the
// terminator, which a view does not carry.
HRESULT give_string(std::wstring_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.begin(), text.end(), *out);
  (*out)[text.size()] = L'\0';
  return S_OK;
}

std::string test_setting(const char* name) {
  wchar_t buffer[2048];
  const DWORD length = ::GetEnvironmentVariableW(wide(name).c_str(), buffer, 2048);
  // A value that does not fit makes the call return the size it needs, at least 2048 here, so an
  // overlong value reads as empty, just like an unset one. The longest value returned has 2047
  // characters.
  return length > 0 && length < 2048 ? narrow(std::wstring_view(buffer, length)) : std::string();
}

namespace {

std::mutex record_lock;

constexpr UINT kTaskMessage = WM_APP + 1;

LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTaskMessage) {
    // Takes back the ownership that post_to_host_thread released into the message, so the task is
    // freed after its single run.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The message-only window of the host's thread: made by the first post, which
// the environment's creation makes on that thread.
HWND task_window() {
  static HWND window = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = task_window_procedure;
    type.hInstance = ::GetModuleHandleW(L"WebView2Loader.dll");
    type.lpszClassName = L"ZorvaneTestRuntimeTasks";
    ::RegisterClassExW(&type);
    return ::CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                             nullptr);
  }();
  return window;
}

}  // namespace

void post_to_host_thread(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  // A message that could not be queued will never reach the window procedure, so the task is freed
  // here and does not run.
  if (::PostMessageW(task_window(), kTaskMessage, 0, reinterpret_cast<LPARAM>(owned)) == FALSE) delete owned;
}

void record(const std::string& event, nlohmann::json fields) {
  // Read once, at the first record; later changes to the variable have no effect, and an empty
  // path turns recording off.
  static const std::wstring path = wide(test_setting("ZORVANE_TEST_RUNTIME_LOG"));
  if (path.empty()) return;
  fields["event"] = event;
  fields["time"] = ::GetTickCount64();
  // Invalid UTF-8 is replaced, since the default handling would throw out of whatever was being
  // recorded.
  const std::string line = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard hold(record_lock);
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace zorvane::test_runtime
