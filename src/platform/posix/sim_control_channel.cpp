/*
 * Lets other processes of the same user drive a simulated desktop over a Unix socket, with one
 * JSON request and one JSON reply per line. open prepares the private folder, the socket and a
 * wake pipe, then starts a thread that serves one client at a time. Each line goes to answer,
 * which tries the window opening, shortcut and pad verbs before those that need a handle. The
 * destructor wakes and joins the thread before it removes the socket.
 */
#include "platform/posix/sim_control_channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "platform/io_error.hpp"
#include "platform/posix/private_folder.hpp"
#include "platform/sim/scenario.hpp"

namespace zorvane::platform {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// Applies to each single send or receive, not to the conversation as a whole.
constexpr int kIoTimeoutSeconds = 3;

Error os_error(const std::string& what, int code) { return make_error(what + ": " + describe_os_error(code)); }

std::string reply_error(const std::string& message) { return json{{"ok", false}, {"error", message}}.dump(); }

// Empty when the handle is missing, no integer or too large. The unsigned check comes first
// because 9223372036854775808 would otherwise turn into a negative handle.
std::optional<std::int64_t> handle_of(const json& request) {
  if (!request.contains("handle") || !request["handle"].is_number_integer()) return std::nullopt;
  if (request["handle"].is_number_unsigned() &&
      request["handle"].get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return request["handle"].get<std::int64_t>();
}

// The kernel supplies these credentials, so the client cannot choose them. A failed lookup counts
// as another user.
bool peer_is_this_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

bool write_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // Without MSG_NOSIGNAL, a client that has hung up would raise SIGPIPE and could end the whole
    // process. Here it makes the call fail and the function return false.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The pad verbs: "pad" sets one pad whole (connected unless "connected" is
// false; buttons, triggers and axes default to rest), "pad_fault" makes its
// reads fail with a Windows error code until the pad is set again.
std::optional<std::string> pad_request(sim::SimulatedDesktop& desktop, const std::string& verb,
                                       const json& request) {
  // An empty result tells answer that the verb belongs elsewhere; a bad pad request gives an error
  // reply instead.
  if (verb != "pad" && verb != "pad_fault") return std::nullopt;
  // A missing key yields the fallback, while a value of the wrong type or range yields nothing, so
  // callers can tell a default from a mistake.
  const auto number = [&](const char* key, std::int64_t low, std::int64_t high,
                          std::int64_t fallback) -> std::optional<std::int64_t> {
    if (!request.contains(key)) return fallback;
    const json& value = request[key];
    if (!value.is_number_integer()) return std::nullopt;
    // Large unsigned values are turned away before the signed conversion, which could wrap them
    // into the allowed range.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
      return std::nullopt;
    const auto read = value.get<std::int64_t>();
    if (read < low || read > high) return std::nullopt;
    return read;
  };
  // The index has no default, so its presence is tested first; otherwise a request that forgot it
  // would change pad 0.
  const auto index =
      request.contains("index") ? number("index", 0, controller_pad_count - 1, 0) : std::nullopt;
  if (!index) return reply_error("\"" + verb + "\" needs an \"index\" from 0 to 3.");
  const auto target = std::to_string(*index);
  if (verb == "pad_fault") {
    // The range ends at the largest 32-bit value, so the cast below loses nothing.
    const auto code = request.contains("code") ? number("code", 1, 0xFFFFFFFF, 0) : std::nullopt;
    if (!code) return reply_error("\"pad_fault\" needs a Windows error \"code\" above 0.");
    desktop.inject_fault({"pad_state", target, win_error(static_cast<std::uint32_t>(*code))});
    return json{{"ok", true}}.dump();
  }
  sim::SimPad pad;
  pad.connected = true;
  if (request.contains("connected")) {
    if (!request["connected"].is_boolean()) return reply_error("\"connected\" must be true or false.");
    pad.connected = request["connected"].get<bool>();
  }
  struct Field {
    const char* key;
    std::int64_t low;
    std::int64_t high;
  };
  // The order here fixes the positions in values that are read below. A new field needs its own
  // assignment, and both counts of 7 have to grow.
  static constexpr Field kFields[] = {
      {"buttons", 0, 0xFFFF},   {"leftTrigger", 0, 255},   {"rightTrigger", 0, 255}, {"leftX", -32768, 32767},
      {"leftY", -32768, 32767}, {"rightX", -32768, 32767}, {"rightY", -32768, 32767}};
  std::int64_t values[7] = {};
  for (std::size_t i = 0; i < 7; ++i) {
    const auto value = number(kFields[i].key, kFields[i].low, kFields[i].high, 0);
    if (!value)
      return reply_error("\"" + std::string(kFields[i].key) + "\" must be an integer from " +
                         std::to_string(kFields[i].low) + " to " + std::to_string(kFields[i].high) + ".");
    values[i] = *value;
  }
  // The casts keep every value, because each range above lies within the type of its field.
  pad.state.buttons = static_cast<std::uint16_t>(values[0]);
  pad.state.left_trigger = static_cast<std::uint8_t>(values[1]);
  pad.state.right_trigger = static_cast<std::uint8_t>(values[2]);
  pad.state.left_x = static_cast<std::int16_t>(values[3]);
  pad.state.left_y = static_cast<std::int16_t>(values[4]);
  pad.state.right_x = static_cast<std::int16_t>(values[5]);
  pad.state.right_y = static_cast<std::int16_t>(values[6]);
  // Reached only when the entire request is valid, so a rejected one leaves both the pad and its
  // faults as they were.
  desktop.clear_pad_faults(static_cast<std::uint32_t>(*index));
  desktop.set_pad(static_cast<std::uint32_t>(*index), pad);
  return json{{"ok", true}}.dump();
}

}  // namespace

// Holds the socket, the wake pipe and the serving thread. The desktop is only referenced and must
// outlive this object, because the thread uses it until it is joined.
struct SimControlChannel::Impl {
  sim::SimulatedDesktop& desktop;
  std::filesystem::path path;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::thread thread;

  explicit Impl(sim::SimulatedDesktop& d) : desktop(d) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Also cleans up after an open that stopped halfway: -1 and a thread that is not joinable mark
  // what was never set up. The thread has to end first, since it still uses the descriptors closed
  // below.
  ~Impl() {
    if (thread.joinable()) {
      const char stop = 's';
      (void)!::write(wake[1], &stop, 1);
      // The wake pipe is looked at between clients, so a conversation under way ends before the
      // join returns.
      thread.join();
    }
    if (listener >= 0) {
      ::close(listener);
      ::unlink(path.c_str());
    }
    for (int fd : wake)
      if (fd >= 0) ::close(fd);
  }

  void serve() {
    for (;;) {
      // The poll has no time limit; the wake pipe is what gets the thread out of it when no client
      // comes.
      pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Stopping goes before a client that is waiting at the same moment.
      if ((fds[1].revents & POLLIN) != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      // A client may vanish between poll and accept, and that must not end the service.
      if (client < 0) continue;
      if (peer_is_this_user(client)) converse(client);
      ::close(client);
    }
  }

  // Answers request lines until the peer closes, goes quiet or sends too much.
  void converse(int client) {
    timeval timeout{};
    timeout.tv_sec = kIoTimeoutSeconds;
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    std::string buffer;
    char chunk[4096];
    for (;;) {
      std::size_t end;
      // One read can bring several lines or part of one. From "a\nb\nc" two requests are answered
      // in order, and "c" stays until its newline arrives.
      while ((end = buffer.find('\n')) != std::string::npos) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        if (!write_all(client, answer(desktop, line) + "\n")) return;
      }
      // Whole lines are gone by now, so this measures the unfinished one. The buffer holds at most
      // 65536 + 4096 bytes, since each pass adds no more than one chunk.
      if (buffer.size() > kMaxRequestBytes) {
        (void)write_all(client, reply_error("The request is longer than 65536 bytes.") + "\n");
        return;
      }
      const ssize_t n = ::recv(client, chunk, sizeof(chunk), 0);
      if (n < 0 && errno == EINTR) continue;
      // Covers a closed peer and a receive that timed out; an unfinished line is dropped without a
      // reply.
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
};

SimControlChannel::SimControlChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SimControlChannel::~SimControlChannel() = default;

const std::filesystem::path& SimControlChannel::socket_path() const { return impl_->path; }

// Takes the runtime folder only if it is absolute, owned by this user and closed to others.
// Otherwise the name carries the user id, so that users sharing a temporary folder do not collide:
// user 1000 gets /tmp/zorvane-sim-1000 when TMPDIR is unset.
std::filesystem::path default_sim_control_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat info {};
    if (::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0)
      return std::filesystem::path(runtime) / "zorvane-sim";
  }
  const char* tmp = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe)
  const std::filesystem::path base = (tmp != nullptr && tmp[0] == '/') ? std::filesystem::path(tmp) : "/tmp";
  return base / ("zorvane-sim-" + std::to_string(::getuid()));
}

// A given folder replaces the default but has to pass the same privacy check. On failure, whatever
// was set up so far is undone as impl goes out of scope.
Result<std::unique_ptr<SimControlChannel>> SimControlChannel::open(sim::SimulatedDesktop& desktop,
                                                                   std::optional<std::filesystem::path> folder) {
  const std::filesystem::path dir = folder ? *folder : default_sim_control_folder();
  if (auto made = posix::ensure_private_folder(dir, "The control folder"); !made)
    return std::move(made).take_error();
  auto impl = std::make_unique<Impl>(desktop);
  impl->path = dir / "control.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = impl->path.string();
  // The terminating NUL has to fit as well, so a text exactly as long as sun_path is already too
  // long.
  if (text.size() >= sizeof(address.sun_path)) return make_error("The control socket path " + text + " is too long.");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  // A socket left by a run that died is replaced; a live one is not.
  struct stat existing {};
  if (::lstat(impl->path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) return make_error("The control socket path " + text + " is taken by another file.");
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file stays behind when its process dies, but connecting to it is then refused. Only
    // a successful connect proves that someone listens.
    const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) ::close(probe);
    if (live) return make_error("Another simulated desktop listens at " + text + ".");
    ::unlink(impl->path.c_str());
  }

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return os_error("The control socket could not be created", errno);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    // Saved because close may change errno. The listener is still -1 here, so the destructor
    // leaves alone a file that this call did not create.
    const int code = errno;
    ::close(fd);
    return os_error("The control socket " + text + " could not be bound", code);
  }
  impl->listener = fd;  // from here the destructor removes the socket file
  // Done before listen, so no client can connect while the file still has its initial mode.
  if (::chmod(impl->path.c_str(), 0600) != 0) return os_error("The control socket could not be made owner-only", errno);
  // Up to about 8 clients can queue while another is being served.
  if (::listen(fd, 8) != 0) return os_error("The control socket could not listen", errno);
  if (::pipe2(impl->wake, O_CLOEXEC) != 0) return os_error("The control channel could not start", errno);
  // The Impl stays at the same heap address when its unique_ptr moves into the channel, so the
  // thread's pointer remains valid. The thread starts last, once all fields it reads are set.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<SimControlChannel>(new SimControlChannel(std::move(impl)));
}

namespace {

// The keyboard and the shortcuts of other applications, and what the desktop
// shows in front; none for a verb that is not one of these.
std::optional<std::string> answer_shortcut_verb(sim::SimulatedDesktop& desktop, const std::string& verb,
                                                const json& parsed) {
  // The two queries come first because they need no "shortcut" text.
  if (verb == "shortcuts") return json{{"ok", true}, {"shortcuts", desktop.registered_shortcuts()}}.dump();
  if (verb == "foreground") return json{{"ok", true}, {"handle", desktop.foreground_window()}}.dump();
  if (verb != "press" && verb != "release" && verb != "hold-elsewhere" && verb != "free-elsewhere") return std::nullopt;
  if (!parsed.contains("shortcut") || !parsed["shortcut"].is_string())
    return reply_error("\"" + verb + "\" needs a text \"shortcut\".");
  const std::string text = parsed["shortcut"].get<std::string>();
  Status done;
  if (verb == "press") {
    done = desktop.press_shortcut(text);
  } else if (verb == "release") {
    done = desktop.release_shortcut(text);
  } else if (verb == "hold-elsewhere") {
    done = desktop.take_shortcut_elsewhere(text);
  } else {
    done = desktop.free_shortcut_elsewhere(text);
  }
  // The desktop's own refusal is passed to the client as the error text.
  if (!done) return reply_error(done.error());
  return json{{"ok", true}}.dump();
}

}  // namespace

// Answers one line without its newline. Calls from the channel run on its serving thread, and no
// lock is taken here around the desktop.
std::string SimControlChannel::answer(sim::SimulatedDesktop& desktop, std::string_view request) {
  json parsed;
  try {
    parsed = json::parse(request.begin(), request.end());
  } catch (const json::exception&) {
    return reply_error("The request is not valid JSON.");
  }
  if (!parsed.is_object() || !parsed.contains("verb") || !parsed["verb"].is_string())
    return reply_error("The request needs a text \"verb\".");
  const std::string verb = parsed["verb"].get<std::string>();
  if (verb == "open") {
    if (!parsed.contains("window")) return reply_error("\"open\" needs a \"window\".");
    // The window part is turned back into text because the scenario parser takes text; "window" is
    // passed along with it.
    auto window = sim::parse_window_json(parsed["window"].dump(), "window");
    if (!window) return reply_error(window.error());
    // Read before the window is moved into the desktop, as the moved-from object should not be
    // relied on afterwards.
    const std::int64_t handle = window->handle;
    if (auto opened = desktop.open_window(std::move(window).value()); !opened) return reply_error(opened.error());
    return json{{"ok", true}, {"handle", handle}}.dump();
  }
  // Each helper returns nothing for a verb it does not know, so the request falls through to the
  // next group.
  if (auto shortcut = answer_shortcut_verb(desktop, verb, parsed)) return *shortcut;
  if (auto pad = pad_request(desktop, verb, parsed)) return *pad;
  // Checked before the handle, so that a misspelt verb is reported as unknown and not as lacking a
  // handle.
  if (verb != "close" && verb != "retitle" && verb != "focus")
    return reply_error("Unknown verb \"" + verb +
                       "\" (open, close, retitle, focus, press, release, hold-elsewhere, free-elsewhere, shortcuts, "
                       "foreground, pad, pad_fault).");
  const auto handle = handle_of(parsed);
  if (!handle) return reply_error("\"" + verb + "\" needs an integer \"handle\".");
  Status done;
  if (verb == "close") {
    done = desktop.close_window(*handle);
  } else if (verb == "focus") {
    done = desktop.focus_window(*handle);
  } else {
    // The title is tested only for "retitle", the one verb left here, and before the desktop is
    // touched.
    if (!parsed.contains("title") || !parsed["title"].is_string()) return reply_error("\"retitle\" needs a text \"title\".");
    done = desktop.retitle_window(*handle, sim::utf8_to_utf16(parsed["title"].get<std::string>()));
  }
  if (!done) return reply_error(done.error());
  return json{{"ok", true}}.dump();
}

}  // namespace zorvane::platform
