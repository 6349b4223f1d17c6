#pragma once

// Processes the desktop tests start: the window host beside the test program,
// Wine's own programs, reg.exe. Each is ended with the test that made it.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace zorvane::platform::win32::testing {

// The folder of the running test program, with a trailing backslash.
inline std::wstring program_folder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// A started process; `input` is its standard input while it runs, when asked for.
class StartedProcess {
 public:
  StartedProcess(std::wstring command_line, bool piped) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    if (piped) {
      ::CreatePipe(&child_in, &input_, &inherit, 0);
      ::CreatePipe(&output_, &child_out, &inherit, 0);
      ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
      ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
      start.dwFlags = STARTF_USESTDHANDLES;
      start.hStdInput = child_in;
      start.hStdOutput = child_out;
      start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION info{};
    started_ = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, piped, 0, nullptr, nullptr,
                                &start, &info) != FALSE;
    if (child_in != nullptr) ::CloseHandle(child_in);
    if (child_out != nullptr) ::CloseHandle(child_out);
    if (!started_) return;
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
  }
  ~StartedProcess() {
    if (input_ != nullptr) ::CloseHandle(input_);
    if (process_ != nullptr) {
      if (::WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
      ::CloseHandle(process_);
    }
    if (output_ != nullptr) ::CloseHandle(output_);
  }
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return id_; }

  // Everything it writes until it closes its output, or up to the first line
  // break when `line` is set.
  std::string read_output(bool line = false) {
    std::string text;
    char c = 0;
    DWORD got = 0;
    while (::ReadFile(output_, &c, 1, &got, nullptr) && got == 1) {
      if (line && c == '\n') break;
      text.push_back(c);
    }
    return text;
  }

  DWORD wait_for_exit() {
    ::WaitForSingleObject(process_, 30000);
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return code;
  }

  void end() {
    if (process_ != nullptr) ::TerminateProcess(process_, 1);
  }

 private:
  bool started_ = false;
  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  DWORD id_ = 0;
};

// The window host with its windows shown ("ready" read back).
class WindowHost {
 public:
  explicit WindowHost(const std::wstring& arguments)
      : process_(L"\"" + program_folder() + L"window_host.exe\" " + arguments, true) {
    if (process_.started()) ready_ = process_.read_output(true).starts_with("ready");
  }
  bool ready() const { return ready_; }
  DWORD id() const { return process_.id(); }

 private:
  StartedProcess process_;
  bool ready_ = false;
};

// Polls until `done` holds or five seconds have passed.
inline bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace zorvane::platform::win32::testing
