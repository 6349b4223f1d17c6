// The single-instance guard on Windows: a named mutex decides which start is
// the first (it vanishes with its holder, so a crashed instance never blocks a
// new one), and a named pipe that only this user may open, and no other
// machine, carries the hand-over. Both are named for the identifier and the
// user's SID. A later start checks that the pipe's server runs as this user
// and this executable, and lets it take the foreground before handing its
// request over.

#include <windows.h>
// windows.h first: sddl.h builds on its types.
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/single_instance.hpp"
#include "platform/single_instance_frames.hpp"
#include "platform/win32/system_error_text.hpp"
#include "platform/win32/user_security.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;
using win32::ScopedHandle;

// WaitForMultipleObjects waits on at most 64 handles: the stop event, the
// listening pipe, and the later starts being read. More push the oldest out.
constexpr std::size_t kMaxConnections = MAXIMUM_WAIT_OBJECTS - 2;
constexpr DWORD kPipeBuffer = 64 * 1024;

Error win_failure(const std::string& what) {
  return make_error(what + ": " + win32::last_win_error().message);
}

struct Names {
  std::wstring mutex;
  std::wstring pipe;
  std::wstring user_sid;
};

Result<Names> names_for(const std::string& identifier) {
  auto sid = win32::current_user_sid();
  if (!sid) return make_error("The single-instance guard could not name its user: " + sid.error());
  // The session's namespace: another session of the same user is another desktop.
  const std::wstring name = win32::wide(identifier) + L"." + sid.value();
  return Names{L"Local\\" + name, L"\\\\.\\pipe\\" + name, sid.value()};
}

bool token_user_is(HANDLE process, const std::wstring& user_sid) {
  HANDLE raw = nullptr;
  if (::OpenProcessToken(process, TOKEN_QUERY, &raw) == 0) return false;
  ScopedHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || ::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) == 0)
    return false;
  wchar_t* text = nullptr;
  if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text) == 0)
    return false;
  const bool same = user_sid == text;
  ::LocalFree(text);
  return same;
}

// The full path of the executable a process runs; empty when it cannot be told.
std::wstring image_of(HANDLE process) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(path.size());
    if (::QueryFullProcessImageNameW(process, 0, path.data(), &size) != 0) return path.substr(0, size);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

// Only the program holding the guard runs this executable and makes the pipe;
// any other process of the user could make a pipe of that name first.
bool runs_this_executable(HANDLE process) {
  const std::wstring server = image_of(process);
  const std::wstring own = image_of(::GetCurrentProcess());
  return !server.empty() && !own.empty() &&
         ::CompareStringOrdinal(server.c_str(), static_cast<int>(server.size()), own.c_str(),
                                static_cast<int>(own.size()), TRUE) == CSTR_EQUAL;
}

// One overlapped transfer that gives up at the deadline.
bool transfer(HANDLE pipe, bool writing, char* data, DWORD size, SteadyClock::time_point deadline) {
  while (size > 0) {
    ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    const BOOL started = writing ? ::WriteFile(pipe, data, size, nullptr, &overlapped)
                                 : ::ReadFile(pipe, data, size, nullptr, &overlapped);
    if (started == 0 && ::GetLastError() != ERROR_IO_PENDING) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (::WaitForSingleObject(event.get(), static_cast<DWORD>(std::max<long long>(0, left))) != WAIT_OBJECT_0)
      ::CancelIoEx(pipe, &overlapped);
    DWORD moved = 0;
    if (::GetOverlappedResult(pipe, &overlapped, &moved, TRUE) == 0 || moved == 0) return false;
    data += moved;
    size -= moved;
  }
  return true;
}

enum class HandOver { delivered, no_listener, failed };

HandOver hand_over(const Names& names, const StartRequest& request) {
  ScopedHandle pipe(::CreateFileW(names.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                  nullptr));
  if (!pipe.valid()) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_PIPE_BUSY) {
      // Every instance is taken for the moment; the server makes a new one at once.
      ::WaitNamedPipeW(names.pipe.c_str(), 50);
      return HandOver::no_listener;
    }
    return code == ERROR_FILE_NOT_FOUND ? HandOver::no_listener : HandOver::failed;
  }
  ULONG server_id = 0;
  if (::GetNamedPipeServerProcessId(pipe.get(), &server_id) == 0) return HandOver::failed;
  ScopedHandle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server_id));
  if (!server.valid() || !token_user_is(server.get(), names.user_sid) || !runs_this_executable(server.get()))
    return HandOver::failed;
  // Windows lets only the foreground process give the foreground away: this
  // start has it (the user just started it), the running instance needs it.
  ::AllowSetForegroundWindow(server_id);

  const auto deadline = SteadyClock::now() + kStartRequestTimeout;
  std::string message = with_frame_length(encode_start_request(request));
  if (!transfer(pipe.get(), true, message.data(), static_cast<DWORD>(message.size()), deadline))
    return HandOver::no_listener;
  char ack = 0;
  if (!transfer(pipe.get(), false, &ack, 1, deadline) || ack != kStartAck) return HandOver::no_listener;
  return HandOver::delivered;
}

// One pipe instance: listening, or a later start's request on its way in.
// Its buffers stay put while the system may still write into them.
struct PipeInstance {
  ScopedHandle pipe;
  ScopedHandle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped{};
  char chunk[4096];
  std::string bytes;
  SteadyClock::time_point deadline;

  PipeInstance() = default;
  PipeInstance(const PipeInstance&) = delete;
  PipeInstance& operator=(const PipeInstance&) = delete;
  ~PipeInstance() {
    if (!pipe.valid()) return;
    // Nothing may be left pending on the buffers that go with this object.
    ::CancelIoEx(pipe.get(), nullptr);
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe.get(), &overlapped, &ignored, TRUE);
    ::DisconnectNamedPipe(pipe.get());
  }

  // Starts waiting for a client; its event is set once one has connected.
  bool connect() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    if (::ConnectNamedPipe(pipe.get(), &overlapped) != 0) return true;
    const DWORD code = ::GetLastError();
    if (code == ERROR_PIPE_CONNECTED) ::SetEvent(event.get());
    return code == ERROR_IO_PENDING || code == ERROR_PIPE_CONNECTED;
  }

  bool read() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    return ::ReadFile(pipe.get(), chunk, sizeof chunk, nullptr, &overlapped) != 0 ||
           ::GetLastError() == ERROR_IO_PENDING;
  }
};

class PipeSecurity {
 public:
  explicit PipeSecurity(const std::wstring& user_sid) {
    // Protected: the user alone, whatever the defaults would grant.
    const std::wstring sddl = L"D:P(A;;GA;;;" + user_sid + L")";
    ok_ = ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                 nullptr) != 0;
    attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
  }
  PipeSecurity(const PipeSecurity&) = delete;
  PipeSecurity& operator=(const PipeSecurity&) = delete;
  ~PipeSecurity() { ::LocalFree(descriptor_); }
  bool ok() const { return ok_; }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

Result<std::unique_ptr<PipeInstance>> new_instance(const Names& names, PipeSecurity& security, bool first) {
  auto instance = std::make_unique<PipeInstance>();
  if (!instance->event.valid()) return win_failure("The single-instance pipe's event could not be created");
  // The first instance proves nobody else made the pipe before us.
  const DWORD open_mode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  instance->pipe = ScopedHandle(
      ::CreateNamedPipeW(names.pipe.c_str(), open_mode,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                         PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, security.attributes()));
  if (!instance->pipe.valid()) return win_failure("The single-instance pipe could not be created");
  if (!instance->connect()) return win_failure("The single-instance pipe could not listen");
  return instance;
}

class Win32SingleInstanceGuard final : public SingleInstanceGuard {
 public:
  Win32SingleInstanceGuard(ScopedHandle mutex, Names names, std::unique_ptr<PipeSecurity> security,
                           std::unique_ptr<PipeInstance> listening, ScopedHandle stop,
                           SecondStartHandler handler)
      : mutex_(std::move(mutex)),
        names_(std::move(names)),
        security_(std::move(security)),
        listening_(std::move(listening)),
        stop_(std::move(stop)),
        handler_(std::move(handler)) {
    thread_ = std::thread([this] { listen_loop(); });
  }

  ~Win32SingleInstanceGuard() override {
    ::SetEvent(stop_.get());
    if (thread_.joinable()) thread_.join();
  }

  Win32SingleInstanceGuard(const Win32SingleInstanceGuard&) = delete;
  Win32SingleInstanceGuard& operator=(const Win32SingleInstanceGuard&) = delete;

 private:
  // Every connection has one deadline for its whole request and all are
  // served side by side, so a client that trickles bytes or sits idle never
  // holds up the next start.
  void listen_loop() noexcept {
    std::list<std::unique_ptr<PipeInstance>> connections;
    std::vector<HANDLE> events;
    for (;;) {
      const auto now = SteadyClock::now();
      connections.remove_if([&](const auto& c) { return c->deadline <= now; });
      DWORD timeout = INFINITE;
      for (const auto& c : connections) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(c->deadline - now).count();
        timeout = std::min(timeout, static_cast<DWORD>(left));
      }
      events.assign({stop_.get()});
      if (listening_) events.push_back(listening_->event.get());
      for (const auto& c : connections) events.push_back(c->event.get());
      const DWORD woke =
          ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, timeout);
      if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return;
      if (woke == WAIT_TIMEOUT) continue;
      std::size_t index = woke - WAIT_OBJECT_0 - 1;
      if (listening_ && index == 0) {
        accept(connections);
        continue;
      }
      if (listening_) --index;
      auto it = std::next(connections.begin(), static_cast<std::ptrdiff_t>(index));
      if (!receive(**it)) connections.erase(it);
    }
  }

  void accept(std::list<std::unique_ptr<PipeInstance>>& connections) {
    std::unique_ptr<PipeInstance> client = std::move(listening_);
    DWORD ignored = 0;
    const bool connected =
        ::GetOverlappedResult(client->pipe.get(), &client->overlapped, &ignored, FALSE) != 0;
    // The next start finds a new instance waiting at once.
    auto next = new_instance(names_, *security_, false);
    if (next) listening_ = std::move(next).value();
    if (!connected || !client->read()) return;
    client->deadline = SteadyClock::now() + kStartRequestTimeout;
    if (connections.size() >= kMaxConnections) connections.pop_front();
    connections.push_back(std::move(client));
    // Without a listening instance no later start could reach us; try again
    // once the first connection has been served.
    if (!listening_) {
      auto retry = new_instance(names_, *security_, false);
      if (retry) listening_ = std::move(retry).value();
    }
  }

  // Takes what has arrived; false once the connection is done with
  // (answered, closed, or sent something that is not a request).
  bool receive(PipeInstance& connection) noexcept {
    DWORD got = 0;
    if (::GetOverlappedResult(connection.pipe.get(), &connection.overlapped, &got, FALSE) == 0 || got == 0)
      return false;
    connection.bytes.append(connection.chunk, got);
    std::string_view frame;
    switch (read_start_message(connection.bytes, frame)) {
      case StartMessage::incomplete:
        return connection.read();
      case StartMessage::refused:
        return false;
      case StartMessage::complete:
        serve(connection, frame);
        return false;
    }
    return false;
  }

  void serve(PipeInstance& connection, std::string_view frame) noexcept {
    auto request = decode_start_request(frame);
    if (!request) return;
    try {
      handler_(std::move(*request));
    } catch (const std::exception&) {
      // The later start still gets its answer; the handler's failure is the
      // handler's to report.
    }
    char ack = kStartAck;
    transfer(connection.pipe.get(), true, &ack, 1, connection.deadline);
    ::FlushFileBuffers(connection.pipe.get());
  }

  ScopedHandle mutex_;
  Names names_;
  std::unique_ptr<PipeSecurity> security_;
  std::unique_ptr<PipeInstance> listening_;
  ScopedHandle stop_;
  SecondStartHandler handler_;
  std::thread thread_;
};

Result<SingleInstanceOutcome> become_first(ScopedHandle mutex, Names names, SecondStartHandler handler) {
  auto security = std::make_unique<PipeSecurity>(names.user_sid);
  if (!security->ok()) return win_failure("The single-instance pipe's permissions could not be made");
  auto listening = new_instance(names, *security, true);
  if (!listening) return std::move(listening).take_error();
  ScopedHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop.valid()) return win_failure("The single-instance guard's stop event could not be created");
  SingleInstanceOutcome outcome;
  outcome.guard = std::make_unique<Win32SingleInstanceGuard>(
      std::move(mutex), std::move(names), std::move(security), std::move(listening).value(), std::move(stop),
      std::move(handler));
  return outcome;
}

}  // namespace

Result<SingleInstanceOutcome> acquire_single_instance(const SingleInstanceOptions& options,
                                                      const StartRequest& this_start,
                                                      SecondStartHandler on_second_start) {
  auto names = names_for(options.identifier);
  if (!names) return std::move(names).take_error();
  const auto deadline = SteadyClock::now() + kHandOverDeadline;
  for (;;) {
    ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, names->mutex.c_str()));
    if (!mutex.valid()) return win_failure("The single-instance mutex could not be opened");
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
      return become_first(std::move(mutex), std::move(names).value(), std::move(on_second_start));
    // Ours would keep the mutex alive after the first instance ends.
    mutex.reset();
    // The first instance holds the mutex; it may not be listening yet.
    switch (hand_over(names.value(), this_start)) {
      case HandOver::delivered:
        return SingleInstanceOutcome{};
      case HandOver::failed:
        return make_error("The running instance could not be reached.");
      case HandOver::no_listener:
        break;
    }
    if (SteadyClock::now() >= deadline) {
      return make_error("The running instance holds the single-instance mutex but does not answer.");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zorvane::platform
