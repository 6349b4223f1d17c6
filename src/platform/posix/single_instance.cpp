// The single-instance guard on Linux: a lock file decides which start is the
// first (the kernel drops the lock when its holder dies, so a crashed instance
// never blocks a new one), and a Unix-domain socket in a folder only the user
// can enter carries the hand-over. Every peer's user is checked.

#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/io_error.hpp"
#include "platform/owner_only_folder.hpp"
#include "platform/posix/accept_rest.hpp"
#include "platform/single_instance_frames.hpp"

namespace zorvane::platform {

namespace {

constexpr char kAck = kStartAck;
// Used twice: as the deadline for an accepted connection to send its whole request, and as the
// send and receive timeout of a later start.
constexpr auto kIoTimeout = kStartRequestTimeout;
// Later starts waiting to be read at once; more push the oldest out.
constexpr std::size_t kMaxConnections = 64;

std::string os_error_text(int code) { return describe_os_error(code); }

Error os_error(const std::string& what, int code) { return make_error(what + ": " + os_error_text(code)); }

// Owns one file descriptor and closes it when destroyed; -1 marks an empty one. Moving empties the
// source, so a descriptor is closed once, and the early error returns further down need no
// clean-up of their own.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Returns $XDG_RUNTIME_DIR if it is an absolute path to a real folder that belongs to this user
// and grants nothing to group or others. Otherwise it returns none, and default_folder falls back
// to the temporary folder.
std::optional<std::filesystem::path> private_env_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  struct stat info {};
  // lstat does not follow a symbolic link, so a link fails the folder test. Mode 0700 passes the
  // mask; 0750 leaves 050 and is refused.
  if (::lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return std::filesystem::path(runtime);
}

// The temporary folder is shared between users, so the user id goes into the name there:
// identifier "app" for user 1000 gives /tmp/app-1000. The runtime folder already belongs to one
// user and needs no suffix.
std::filesystem::path default_folder(const std::string& identifier) {
  if (auto runtime = private_env_folder()) return *runtime / identifier;
  const char* tmp = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe)
  std::filesystem::path base = (tmp != nullptr && tmp[0] == '/') ? std::filesystem::path(tmp) : "/tmp";
  return base / (identifier + "-" + std::to_string(::getuid()));
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must leave room for its terminating NUL. On Linux sun_path holds 108 bytes, so 107
  // characters fit and 108 are refused; the copy below then stays inside the array.
  if (text.size() >= sizeof(address.sun_path)) {
    return make_error("The single-instance socket path " + text + " is too long.");
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Both ends use this: the first instance on accepted connections, a later start on the instance it
// reached. The kernel supplies the user id, and a failed query counts as a different user.
bool peer_is_this_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

// For the blocking socket in hand_over. Once the time is up, send and recv fail, which write_all
// and read_exact report as false, so a silent first instance cannot hang a later start.
void set_io_timeouts(int fd) {
  timeval timeout{};
  timeout.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(kIoTimeout).count();
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A stream socket may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that
    // has gone into an error instead of a SIGPIPE that would end the process.
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool read_exact(int fd, char* out, std::size_t size) {
  while (size > 0) {
    ssize_t got = ::recv(fd, out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the peer closed before all the bytes came, which counts as failure just like an
    // error or a timeout.
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Held by the first instance for as long as it counts as the first. Its own thread waits for later
// starts and calls the handler, so the handler runs on that thread and must cope with that.
class PosixSingleInstanceGuard final : public SingleInstanceGuard {
 public:
  PosixSingleInstanceGuard(Fd lock, Fd listener, Fd wake_read, Fd wake_write,
                           std::filesystem::path socket_path, SecondStartHandler handler)
      : lock_(std::move(lock)),
        listener_(std::move(listener)),
        wake_read_(std::move(wake_read)),
        wake_write_(std::move(wake_write)),
        socket_path_(std::move(socket_path)),
        handler_(std::move(handler)) {
    // Started in the constructor body, once the members that listen_loop reads have been
    // initialised.
    thread_ = std::thread([this] { listen_loop(); });
  }

  ~PosixSingleInstanceGuard() override {
    char byte = 0;
    // One byte in the pipe wakes the poll in listen_loop, which then returns. The join waits for a
    // handler call still in progress.
    while (::write(wake_write_.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    if (thread_.joinable()) thread_.join();
    // Still holding the lock, so no other instance can have bound this path.
    ::unlink(socket_path_.c_str());
  }

  PosixSingleInstanceGuard(const PosixSingleInstanceGuard&) = delete;
  PosixSingleInstanceGuard& operator=(const PosixSingleInstanceGuard&) = delete;

 private:
  // One connection's request on its way in. Each has one deadline for the
  // whole request, and every connection is served side by side, so a client
  // that trickles bytes or sits idle never holds up the next start.
  struct Connection {
    Fd fd;
    std::string bytes;
    std::chrono::steady_clock::time_point deadline;
  };

  // One round drops expired connections, polls, reads from those with data and then accepts at
  // most one newcomer. The connections are local to this thread, so they need no lock. It ends on
  // the wake pipe or on a poll error other than EINTR.
  void listen_loop() noexcept {
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    posix::AcceptRest rest;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(connections, [&](const Connection& c) { return c.deadline <= now; });
      // With no connection open, -1 lets poll wait without a limit; otherwise the nearest deadline
      // sets the wait.
      int timeout = -1;
      for (const auto& c : connections) {
        // Rounded up, so that 0.4 ms left becomes 1 ms. Rounding down would give 0 and make the
        // loop spin until the deadline passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
        timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
      }
      // Fixed order: listener at 0, wake pipe at 1, connection i at i + 2. The code after poll
      // relies on these positions, so connections must not change until the read loop below has
      // run.
      fds.assign({{listener_.get(), rest.events(), 0}, {wake_read_.get(), POLLIN, 0}});
      for (const auto& c : connections) fds.push_back({c.fd.get(), POLLIN, 0});
      int ready = ::poll(fds.data(), fds.size(), rest.timeout(timeout));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      // Runs backwards because erasing entry i shifts the later ones, which have been handled
      // already; the indexes still to come keep matching fds.
      for (std::size_t i = connections.size(); i-- > 0;) {
        if (fds[i + 2].revents != 0 && !receive(connections[i]))
          connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if ((fds[0].revents & POLLIN) == 0) continue;
      // Non-blocking, because receive reads until nothing is left and would otherwise stall the
      // other connections.
      Fd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!client.valid()) rest.after_failure(errno);
      if (!client.valid() || !peer_is_this_user(client.get())) continue;
      // The oldest waiting connection makes room, so a crowd of idle ones
      // can never lock a real start out.
      if (connections.size() >= kMaxConnections) connections.erase(connections.begin());
      // Added at the back, so the front entry is the oldest, the one dropped when the limit is
      // reached. The deadline is fixed here and not extended as bytes arrive.
      connections.push_back({std::move(client), {}, std::chrono::steady_clock::now() + kIoTimeout});
    }
  }

  // Reads what has arrived; false once the connection is done with (answered,
  // closed, or sent something that is not a request).
  bool receive(Connection& connection) noexcept {
    char chunk[4096];
    for (;;) {
      ssize_t got = ::recv(connection.fd.get(), chunk, sizeof(chunk), 0);
      if (got < 0 && errno == EINTR) continue;
      // Nothing more for now: the bytes so far stay in the connection until the next poll reports
      // more or its deadline passes.
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (got <= 0) return false;
      connection.bytes.append(chunk, static_cast<std::size_t>(got));
      std::string_view frame;
      const StartMessage state = read_start_message(connection.bytes, frame);
      if (state == StartMessage::incomplete) continue;
      if (state == StartMessage::complete) serve(connection.fd.get(), frame);
      // Reached after a complete request and after a malformed one. The caller then erases the
      // connection, which closes the socket.
      return false;
    }
  }

  // Hands a decoded request to the handler and then acknowledges it. A frame that cannot be
  // decoded gets no acknowledgement, so the sender sees the connection close and tries again.
  void serve(int fd, std::string_view frame) noexcept {
    auto request = decode_start_request(frame);
    if (!request) return;
    try {
      handler_(std::move(*request));
    } catch (const std::exception&) {
      // The later start still gets its answer; the handler's failure is the
      // handler's to report.
    }
    write_all(fd, std::string_view(&kAck, 1));
  }

  // Members are destroyed in reverse order, so the lock, declared first, is released last, after
  // the listener has closed.
  Fd lock_;
  Fd listener_;
  Fd wake_read_;
  Fd wake_write_;
  std::filesystem::path socket_path_;
  SecondStartHandler handler_;
  std::thread thread_;
};

// no_listener means try again, as the first instance may still be starting or just ending; failed
// ends the attempt with an error.
enum class HandOver { delivered, no_listener, failed };

// Sends this start's request to the first instance and waits for its one-byte acknowledgement,
// which comes after the handler has run. A connection that breaks off on the way counts as
// no_listener.
HandOver hand_over(const sockaddr_un& address, const StartRequest& request) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return HandOver::failed;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return HandOver::no_listener;
  }
  if (!peer_is_this_user(fd.get())) return HandOver::failed;
  set_io_timeouts(fd.get());
  if (!write_all(fd.get(), with_frame_length(encode_start_request(request)))) return HandOver::no_listener;
  char ack = 0;
  if (!read_exact(fd.get(), &ack, 1) || ack != kAck) return HandOver::no_listener;
  return HandOver::delivered;
}

// Needs the lock already held, since it removes whatever socket file is there. An error return
// closes the lock with the other descriptors, so another start can take over.
Result<SingleInstanceOutcome> become_first(Fd lock, const std::filesystem::path& socket_path,
                                           const sockaddr_un& address, SecondStartHandler handler) {
  // A socket file left by a crashed instance is stale: we hold the lock now.
  ::unlink(socket_path.c_str());
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return os_error("The single-instance socket could not be created", errno);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return os_error("The single-instance socket could not be bound", errno);
  }
  // Done before listen: until then connections are refused, so none gets in under the wider mode
  // that bind may have left.
  if (::chmod(socket_path.c_str(), 0600) != 0) {
    return os_error("The single-instance socket could not be restricted", errno);
  }
  if (::listen(listener.get(), static_cast<int>(kMaxConnections)) != 0)
    return os_error("The single-instance socket could not listen", errno);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
    return os_error("The single-instance wake pipe could not be created", errno);
  Fd wake_read(pipe_fds[0]);
  Fd wake_write(pipe_fds[1]);
  SingleInstanceOutcome outcome;
  outcome.guard =
      std::make_unique<PosixSingleInstanceGuard>(std::move(lock), std::move(listener), std::move(wake_read),
                                                 std::move(wake_write), socket_path, std::move(handler));
  return outcome;
}

}  // namespace

Result<SingleInstanceOutcome> acquire_single_instance(const SingleInstanceOptions& options,
                                                      const StartRequest& this_start,
                                                      SecondStartHandler on_second_start) {
  const std::filesystem::path folder = options.folder.value_or(default_folder(options.identifier));
  if (auto made = ensure_owner_only_folder(folder, "The single-instance folder"); !made)
    return std::move(made).take_error();
  const std::filesystem::path lock_path = folder / "instance.lock";
  const std::filesystem::path socket_path = folder / "instance.sock";
  auto address = socket_address(socket_path);
  if (!address) return std::move(address).take_error();

  // The lock file is left in place on exit; removing it would let two starts lock two different
  // files of the same name. O_CLOEXEC matters because a child program that inherited the
  // descriptor would keep the lock alive.
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid())
    return os_error("The single-instance lock " + lock_path.string() + " could not be opened", errno);

  const auto deadline = std::chrono::steady_clock::now() + kHandOverDeadline;
  // Each round tries the lock first, then the hand-over. If the first instance exits in the
  // meantime, its lock is free and this start becomes the first itself.
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      return become_first(std::move(lock), socket_path, *address, std::move(on_second_start));
    }
    // EWOULDBLOCK means another instance holds the lock. An interrupted call is treated the same
    // way and is simply tried again next round.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return os_error("The single-instance lock could not be taken", errno);
    }
    // The first instance holds the lock; it may not be listening yet.
    switch (hand_over(*address, this_start)) {
      case HandOver::delivered:
        // An outcome without a guard: this start has been handed over and is not the first.
        return SingleInstanceOutcome{};
      case HandOver::failed:
        return make_error("The running instance could not be reached.");
      case HandOver::no_listener:
        break;
    }
    // Checked after an attempt, so at least one hand-over is tried however short the deadline is.
    if (std::chrono::steady_clock::now() >= deadline) {
      return make_error("The running instance holds the single-instance lock but does not answer.");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zorvane::platform
