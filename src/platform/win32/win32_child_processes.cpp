#include "platform/win32/win32_child_processes.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_handles.hpp"
#include "platform/windows_command_line.hpp"

namespace zorvane::platform::win32 {
namespace {

bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
         });
}

// The inherited block with the extra variables added or replacing theirs
// (names compare without case, as Windows compares them).
std::wstring environment_with(const std::vector<std::pair<std::u16string, std::u16string>>& extra) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* at = block; *at != L'\0'; at += std::wcslen(at) + 1) entries.emplace_back(at);
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name16, value16] : extra) {
    const std::wstring name = wide(name16);
    std::wstring entry = name + L"=" + wide(value16);
    // "=C:" entries start with their separator, so the name is looked for from the second character.
    auto found = std::find_if(entries.begin(), entries.end(), [&](const std::wstring& e) {
      const auto equals = e.find(L'=', 1);
      return same_name(std::wstring_view(e).substr(0, equals), name);
    });
    if (found != entries.end()) {
      *found = std::move(entry);
    } else {
      entries.push_back(std::move(entry));
    }
  }
  std::wstring joined;
  for (const auto& entry : entries) joined.append(entry).push_back(L'\0');
  joined.push_back(L'\0');
  return joined;
}

// What the two reader threads share with the waiting one.
struct Outputs {
  std::mutex mutex;
  std::condition_variable changed;
  int open = 2;
  bool over_limit = false;
};

void read_output(HANDLE pipe, std::string& buffer, std::size_t limit, Outputs& outputs) {
  char chunk[65536];
  for (;;) {
    // Never more than limit + 1 bytes: enough to know the limit was passed.
    const std::size_t room = limit + 1 - buffer.size();
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(room, sizeof chunk));
    if (::ReadFile(pipe, chunk, want, &got, nullptr) == 0 || got == 0) break;
    buffer.append(chunk, got);
    if (buffer.size() > limit) {
      std::lock_guard lock(outputs.mutex);
      outputs.over_limit = true;
      break;
    }
  }
  std::lock_guard lock(outputs.mutex);
  --outputs.open;
  outputs.changed.notify_all();
}

// The handle list keeps every other inheritable handle of the process (made by
// another thread at the same moment, say) out of the child.
class HandleList {
 public:
  explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) != 0;
    if (ok_) {
      initialized_ = true;
      ok_ = ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                        handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
    }
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  ~HandleList() {
    if (initialized_) ::DeleteProcThreadAttributeList(list_);
  }
  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = false;
  bool initialized_ = false;
};

bool make_pipe(ScopedHandle& read_end, ScopedHandle& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (::CreatePipe(read_end.out(), write_end.out(), &inheritable, 0) == 0) return false;
  // Only the child's end is inherited.
  HANDLE ours = child_reads ? write_end.get() : read_end.get();
  return ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

WinResult<std::uint32_t> Win32ChildProcesses::spawn(const std::u16string& executable,
                                                    const std::vector<std::u16string>& arguments,
                                                    const SpawnOptions& options) {
  auto line = windows_command_line(executable, arguments);
  if (!line) return std::move(line).take_error();
  std::wstring command = wide(line.value());
  const std::wstring program = wide(executable);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.no_window ? CREATE_NO_WINDOW : 0);
  if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                       &startup, &process) == 0)
    return last_win_error();
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<std::uint32_t>(process.dwProcessId);
}

RunResult Win32ChildProcesses::run_and_wait(const RunRequest& request) {
  auto line = windows_command_line(request.executable, request.arguments);
  if (!line) return std::move(line).take_error();
  std::wstring command = wide(line.value());
  const std::wstring program = wide(request.executable);
  std::wstring environment = environment_with(request.extra_environment);

  ScopedHandle in_read, in_write, out_read, out_write, err_read, err_write;
  if (!make_pipe(in_read, in_write, true) || !make_pipe(out_read, out_write, false) ||
      !make_pipe(err_read, err_write, false))
    return last_win_error();
  // Standard input is empty and closed: the child reads its end at once.
  in_write.reset();

  // Ending the job ends the child and whatever it started; closing the job's
  // last handle (this function returning, or the program dying) does too.
  ScopedHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return last_win_error();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)) == 0)
    return last_win_error();

  HandleList inherited({in_read.get(), out_write.get(), err_write.get()});
  if (!inherited.ok()) return last_win_error();
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_read.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = inherited.get();
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so nothing it starts can escape it.
  const DWORD flags =
      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
  if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                       nullptr, &startup.StartupInfo, &started) == 0)
    return last_win_error();
  ScopedHandle process(started.hProcess);
  ScopedHandle thread(started.hThread);
  if (::AssignProcessToJobObject(job.get(), process.get()) == 0) {
    const WinError failure = last_win_error();
    ::TerminateProcess(process.get(), 1);
    return failure;
  }
  ::ResumeThread(thread.get());
  // The child holds its own copies now; ours would keep the outputs open.
  in_read.reset();
  out_write.reset();
  err_write.reset();

  const auto deadline = std::chrono::steady_clock::now() + request.time_limit;
  RunOutcome outcome;
  Outputs outputs;
  std::thread out_reader(read_output, out_read.get(), std::ref(outcome.standard_output), request.output_limit,
                         std::ref(outputs));
  std::thread err_reader(read_output, err_read.get(), std::ref(outcome.standard_error), request.output_limit,
                         std::ref(outputs));
  bool timed_out = false;
  bool over_limit = false;
  {
    std::unique_lock lock(outputs.mutex);
    timed_out =
        !outputs.changed.wait_until(lock, deadline, [&] { return outputs.open == 0 || outputs.over_limit; });
    over_limit = outputs.over_limit;
  }
  if (!timed_out && !over_limit) {
    // Both outputs are closed; the child may still be finishing.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    timed_out = ::WaitForSingleObject(
                    process.get(), static_cast<DWORD>(std::max<long long>(0, left.count()))) != WAIT_OBJECT_0;
  }
  if (timed_out || over_limit) {
    // Every process in the job ends, so every write end closes and the readers stop.
    ::TerminateJobObject(job.get(), 1);
  }
  out_reader.join();
  err_reader.join();
  if (over_limit) return win_error(win_code::not_enough_memory);
  if (timed_out) return win_error(win_code::timeout);
  DWORD exit_code = 0;
  if (::GetExitCodeProcess(process.get(), &exit_code) == 0) return last_win_error();
  outcome.exit_code = exit_code;
  return outcome;
}

}  // namespace zorvane::platform::win32
