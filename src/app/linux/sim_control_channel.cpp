/*
 * Serves a simulated desktop over a Unix socket on which each request is one line of JSON naming a
 * "verb", and each reply is one line back. open() prepares the folder, replaces a dead socket, and
 * starts the thread that runs serve(). That loop polls the listener, a wake pipe and the
 * connections; step() moves the bytes and passes each whole line to answer(), which tries the
 * program's own verbs before the built-in ones. Verbs therefore run on the channel's thread, and
 * the desktop must outlive the channel. Destruction wakes and joins that thread before any
 * descriptor is closed.
 */
#include "app/linux/sim_control_channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "platform/io_error.hpp"
#include "platform/owner_only_folder.hpp"
#include "platform/posix/accept_rest.hpp"
#include "platform/sim/scenario.hpp"
#include "platform/unicode_units.hpp"

namespace zorvane::platform {

namespace {

using nlohmann::json;

// Bounds what one client can make the channel buffer. The error text in step() spells this out as
// 65536 bytes, so the two change together.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// A request line must arrive whole within this time of the connection's
// accept or its last reply.
constexpr auto kRequestDeadline = std::chrono::seconds(3);
// Connections served at once; more push the oldest out.
constexpr std::size_t kMaxControlConnections = 64;

Error control_error(const std::string& what, int code) {
  return make_error(what + ": " + describe_os_error(code));
}

// dump() without an indent writes no line breaks and escapes those inside the message, so a reply
// stays on one line, as the protocol needs.
std::string reply_error(const std::string& message) { return json{{"ok", false}, {"error", message}}.dump(); }

// The window handle of a request, or none when it is absent, not an integer, or too large for a
// signed 64-bit value. The library keeps non-negative integers as unsigned, so 9223372036854775808
// would otherwise be read as a negative handle.
std::optional<std::int64_t> handle_of(const json& request) {
  // contains() comes first because operator[] on a const json object is undefined for a key that
  // is not there. The other request readers keep the same order.
  if (!request.contains("handle") || !request["handle"].is_number_integer()) return std::nullopt;
  if (request["handle"].is_number_unsigned() &&
      request["handle"].get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return request["handle"].get<std::int64_t>();
}

// The kernel supplies the peer's user for a Unix socket, so the client cannot choose it. A failed
// query counts as a different user, and the comparison is exact: root is turned away too unless
// the program itself runs as root.
bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

// The pad verbs: "pad" sets one pad whole (connected unless "connected" is
// false; buttons, triggers and axes default to rest), "pad_fault" makes its
// reads fail with a Windows error code until the pad is set again.
std::optional<std::string> pad_request(sim::SimulatedDesktop& desktop, const std::string& verb,
                                       const json& request) {
  if (verb != "pad" && verb != "pad_fault") return std::nullopt;
  // Reads an optional integer within low and high: a missing key gives the fallback, while a wrong
  // type or a value out of range gives none, so the caller can tell the two apart.
  const auto number = [&](const char* key, std::int64_t low, std::int64_t high,
                          std::int64_t fallback) -> std::optional<std::int64_t> {
    if (!request.contains(key)) return fallback;
    const json& value = request[key];
    if (!value.is_number_integer()) return std::nullopt;
    // Compared as unsigned before the signed read: 18446744073709551615 would otherwise turn into
    // -1 and pass as a stick position. This relies on high never being negative, which holds for
    // each call below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
      return std::nullopt;
    const auto read = value.get<std::int64_t>();
    if (read < low || read > high) return std::nullopt;
    return read;
  };
  // The index has no default: its presence is tested first, so the fallback of 0 is never used and
  // a request without an index cannot change pad 0 by accident.
  const auto index =
      request.contains("index") ? number("index", 0, controller_pad_count - 1, 0) : std::nullopt;
  if (!index) return reply_error("\"" + verb + "\" needs an \"index\" from 0 to 3.");
  const auto target = std::to_string(*index);
  if (verb == "pad_fault") {
    // Zero is refused because Windows uses it for success, and the upper bound keeps the cast to
    // 32 bits lossless.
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
  static constexpr Field kFields[] = {
      {"buttons", 0, 0xFFFF},   {"leftTrigger", 0, 255},   {"rightTrigger", 0, 255}, {"leftX", -32768, 32767},
      {"leftY", -32768, 32767}, {"rightX", -32768, 32767}, {"rightY", -32768, 32767}};
  // Filled in the order of kFields and read back by position below, so a change to one order must
  // be made in the other. The ranges in the table are what keeps the narrowing casts lossless.
  std::int64_t values[7] = {};
  for (std::size_t i = 0; i < 7; ++i) {
    // A field left out becomes 0 and does not keep its earlier value: a request with only "leftX"
    // 100 also releases the buttons, both triggers and the other three axes.
    const auto value = number(kFields[i].key, kFields[i].low, kFields[i].high, 0);
    if (!value)
      return reply_error("\"" + std::string(kFields[i].key) + "\" must be an integer from " +
                         std::to_string(kFields[i].low) + " to " + std::to_string(kFields[i].high) + ".");
    values[i] = *value;
  }
  pad.state.buttons = static_cast<std::uint16_t>(values[0]);
  pad.state.left_trigger = static_cast<std::uint8_t>(values[1]);
  pad.state.right_trigger = static_cast<std::uint8_t>(values[2]);
  pad.state.left_x = static_cast<std::int16_t>(values[3]);
  pad.state.left_y = static_cast<std::int16_t>(values[4]);
  pad.state.right_x = static_cast<std::int16_t>(values[5]);
  pad.state.right_y = static_cast<std::int16_t>(values[6]);
  // Reached only after every field has passed, so a refused request leaves both the pad and an
  // injected fault as they were.
  desktop.clear_pad_faults(static_cast<std::uint32_t>(*index));
  desktop.set_pad(static_cast<std::uint32_t>(*index), pad);
  return json{{"ok", true}}.dump();
}

}  // namespace

// Owns the socket, the wake pipe and the thread. It cannot be copied, since a copy would close the
// same descriptors again, and it stays at one address because the running thread holds a pointer
// to it.
struct SimControlChannel::Impl {
  sim::SimulatedDesktop& desktop;
  Verbs verbs;
  std::filesystem::path path;
  // -1 stands for not opened, here and in the wake pipe, so the destructor can clean up after
  // open() fails at any step.
  int listener = -1;
  int wake[2] = {-1, -1};
  std::thread thread;

  explicit Impl(sim::SimulatedDesktop& d) : desktop(d) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Must not run on the channel's own thread, for example from inside a verb, because a thread
  // cannot join itself. A verb still being answered is waited for.
  ~Impl() {
    if (thread.joinable()) {
      // The byte ends the poll in serve(), which may have no timeout at all. The join comes before
      // the closes so that the thread never polls a descriptor that is already closed or reused.
      const char stop = 's';
      (void)!::write(wake[1], &stop, 1);
      thread.join();
    }
    if (listener >= 0) {
      ::close(listener);
      ::unlink(path.c_str());
    }
    for (int fd : wake)
      if (fd >= 0) ::close(fd);
  }

  // One connection: the bytes of its next request line, the replies not yet
  // sent, and one deadline for each whole request (from its accept or its last
  // reply), so a client that trickles bytes or sits idle is dropped in time
  // and never holds up the next.
  struct Connection {
    // A plain number that nothing closes by itself: whatever removes a Connection from the list
    // must close this first.
    int fd;
    std::string in;
    std::string out;
    std::chrono::steady_clock::time_point deadline;
    bool closing = false;  // answered its last reply; closes once that is sent
  };

  void serve() {
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    posix::AcceptRest rest;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      // The one place where finished connections leave the loop, apart from the crowding out
      // below. A failed step() only sets the deadline to the present, which makes this test true
      // on the next round.
      std::erase_if(connections, [&](const Connection& c) {
        const bool over = c.deadline <= now || (c.closing && c.out.empty());
        if (over) ::close(c.fd);
        return over;
      });
      // The wait lasts until the nearest deadline, or without limit (-1) when nobody is connected.
      int timeout = -1;
      for (const auto& c : connections) {
        // Rounded up so the poll does not end just before the deadline: 0.4 ms left becomes 1 ms,
        // where rounding down would give 0 and spin until the time had passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
        timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
      }
      // The listener is entry 0 and the wake pipe entry 1, so connection i is entry i + 2. The
      // connection list must not change between here and the loop that reads the results.
      fds.assign({{listener, rest.events(), 0}, {wake[0], POLLIN, 0}});
      // A connection with replies pending is watched for writing only. Its further requests stay
      // unread until those replies are gone, so a client that does not read cannot make the output
      // grow without end.
      for (const auto& c : connections)
        fds.push_back({c.fd, static_cast<short>(c.out.empty() ? POLLIN : POLLOUT), 0});
      if (::poll(fds.data(), fds.size(), rest.timeout(timeout)) < 0) {
        // A signal only starts the round again, with deadlines and timeout worked out afresh;
        // another poll error ends the service.
        if (errno == EINTR) continue;
        break;
      }
      // Tested before the connections, so once a stop is asked for no further request is read.
      if ((fds[1].revents & POLLIN) != 0) break;
      for (std::size_t i = 0; i < connections.size(); ++i) {
        // Any event counts, not just the one asked for: poll also reports hang-ups and errors, and
        // step() finds those through its recv or send. Marking instead of erasing keeps the
        // indices in step with fds.
        if (fds[i + 2].revents != 0 && !step(connections[i])) connections[i].deadline = now;
      }
      if ((fds[0].revents & POLLIN) == 0) continue;
      // Every waiting connection is taken at once, so the backlog never fills.
      for (;;) {
        // The listener does not block, so an empty queue ends this inner loop with an error as
        // well. Each failure's errno goes to the AcceptRest, which supplies the listener's events
        // and the timeout of the next poll.
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
          rest.after_failure(errno);
          break;
        }
        if (!peer_is_same_user(client)) {
          ::close(client);
          continue;
        }
        // The oldest connection makes room, so a crowd of idle ones can never
        // lock a driver out.
        if (connections.size() >= kMaxControlConnections) {
          ::close(connections.front().fd);
          // New connections are appended and removals keep the order, so the front is the one
          // accepted longest ago, however busy it is.
          connections.erase(connections.begin());
        }
        connections.push_back({client, {}, {}, std::chrono::steady_clock::now() + kRequestDeadline});
      }
    }
    // Replies already answered still go out: a verb may end the program (a
    // restart closes the channel from the main thread) before the loop came
    // round to send its reply.
    for (auto& c : connections) {
      (void)send_pending(c);
      ::close(c.fd);
    }
  }

  // One non-blocking send of what is pending; false when the peer is gone.
  static bool send_pending(Connection& c) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; without it the SIGPIPE would by
    // default end the whole program. A send may take only part, and what is left waits for the
    // next POLLOUT.
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    c.out.erase(0, static_cast<std::size_t>(n));
    return true;
  }

  // Sends what is pending, or reads what has arrived and answers each whole
  // line; false once the connection is done with (closed, failed, or sent too
  // much).
  bool step(Connection& c) {
    if (!c.out.empty()) return send_pending(c);
    char chunk[4096];
    const ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    // The peer has finished sending. An unfinished line is dropped, since only a newline makes a
    // request.
    if (n == 0) return false;
    c.in.append(chunk, static_cast<std::size_t>(n));
    std::size_t end;
    // One read may hold several requests, or the end of one and the start of the next. Whole lines
    // are answered in order, and the remainder stays in the buffer for the next read.
    while ((end = c.in.find('\n')) != std::string::npos) {
      c.out += answer(desktop, std::string_view(c.in).substr(0, end), verbs) + "\n";
      c.in.erase(0, end + 1);
      // Only an answered line renews the time. Bytes of an unfinished line do not, so sending one
      // byte a second still ends after three seconds.
      c.deadline = std::chrono::steady_clock::now() + kRequestDeadline;
    }
    // Checked after the whole lines are taken out, so many short requests arriving together do not
    // count towards the limit, only the unfinished rest.
    if (c.in.size() > kMaxRequestBytes) {
      c.out += reply_error("The request is longer than 65536 bytes.") + "\n";
      c.closing = true;
    }
    // Sent at once, before the loop could be told to stop by what the
    // answer set going.
    return c.out.empty() || send_pending(c);
  }
};

SimControlChannel::SimControlChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SimControlChannel::~SimControlChannel() = default;

const std::filesystem::path& SimControlChannel::socket_path() const { return impl_->path; }

// Chooses the folder without creating it; open() does that. The environment comes in as a
// function, so the choice can be made for any set of variables.
std::filesystem::path default_sim_control_folder(
    const std::function<std::optional<std::string>(const char* name)>& environment) {
  const auto runtime = environment("XDG_RUNTIME_DIR");
  if (runtime && runtime->starts_with('/')) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in place of the folder is refused. The mode
    // may give nothing to group or others: 0700 passes, while 0750 leaves 050 and falls through to
    // the temporary folder.
    if (::lstat(runtime->c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0)
      return std::filesystem::path(*runtime) / "zorvane-sim";
  }
  const auto tmp = environment("TMPDIR");
  const std::filesystem::path base = (tmp && tmp->starts_with('/')) ? std::filesystem::path(*tmp) : "/tmp";
  // The temporary folder is usually shared, so the user's number in the name keeps the folders of
  // different users apart.
  return base / ("zorvane-sim-" + std::to_string(::getuid()));
}

Result<std::unique_ptr<SimControlChannel>> SimControlChannel::open(sim::SimulatedDesktop& desktop,
                                                                   const std::filesystem::path& dir,
                                                                   Verbs verbs) {
  // The folder is made owner-only before anything is put into it, and a failure here ends the
  // attempt with no socket touched.
  if (auto made = platform::ensure_owner_only_folder(dir, "The control folder"); !made)
    return std::move(made).take_error();
  auto impl = std::make_unique<Impl>(desktop);
  impl->verbs = std::move(verbs);
  impl->path = dir / "control.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = impl->path.string();
  // The terminating zero must fit as well: Linux has 108 bytes here, so a path of 107 passes and
  // one of 108 is refused instead of being cut short.
  if (text.size() >= sizeof(address.sun_path))
    return make_error("The control socket path " + text + " is too long.");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  // A socket left by a run that died is replaced; a live one is not.
  struct stat existing {};
  if (::lstat(impl->path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode))
      return make_error("The control socket path " + text + " is taken by another file.");
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file outlives its process, so only a connection attempt tells the two cases apart:
    // one that succeeds proves a listener, and one that fails lets the file be removed, since
    // bind() refuses a path that exists.
    const bool live =
        probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) ::close(probe);
    if (live) return make_error("Another simulated desktop listens at " + text + ".");
    ::unlink(impl->path.c_str());
  }

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return control_error("The control socket could not be created", errno);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    // Kept at once, because close() may overwrite errno before the message is built.
    const int code = errno;
    ::close(fd);
    return control_error("The control socket " + text + " could not be bound", code);
  }
  impl->listener = fd;  // from here the destructor removes the socket file
  // Connections are refused until listen() has run, so the mode is narrowed before any client can
  // get in.
  if (::chmod(impl->path.c_str(), 0600) != 0)
    return control_error("The control socket could not be made owner-only", errno);
  if (::listen(fd, static_cast<int>(kMaxControlConnections)) != 0)
    return control_error("The control socket could not listen", errno);
  // The pipe must exist before the thread starts, since serve() polls its reading end from the
  // first round.
  if (::pipe2(impl->wake, O_CLOEXEC) != 0) return control_error("The control channel could not start", errno);
  // Moving the unique_ptr below moves only the pointer, not the object, so the thread's pointer
  // stays valid until the destructor has joined it.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<SimControlChannel>(new SimControlChannel(std::move(impl)));
}

namespace {

// The keyboard and the shortcuts of other applications, and what the desktop
// shows in front; none for a verb that is not one of these.
std::optional<std::string> answer_shortcut_verb(sim::SimulatedDesktop& desktop, const std::string& verb,
                                                const json& parsed) {
  // The three reading verbs come before the check for a "shortcut", which they do not need.
  if (verb == "shortcuts") return json{{"ok", true}, {"shortcuts", desktop.registered_shortcuts()}}.dump();
  if (verb == "foreground") return json{{"ok", true}, {"handle", desktop.foreground_window()}}.dump();
  if (verb == "personalization")
    return json{{"ok", true},
                {"wallpaper", platform::utf8_from_units(desktop.desktop_wallpaper())},
                {"lockScreenImage", platform::utf8_from_units(desktop.lock_screen_image())}}
        .dump();
  if (verb != "press" && verb != "release" && verb != "hold-elsewhere" && verb != "free-elsewhere")
    return std::nullopt;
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
  if (!done) return reply_error(done.error());
  return json{{"ok", true}}.dump();
}

constexpr const char* kUserRunApprovals =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// None for a missing member and for one that is not text alike, so callers report both with the
// same message.
std::optional<std::string> text_member(const json& request, const char* name) {
  if (!request.contains(name) || !request[name].is_string()) return std::nullopt;
  return request[name].get<std::string>();
}

// The registry as the user changes it outside the program: read a value,
// disable an entry in the start-up list, remove a key, make a call fail.
std::optional<std::string> answer_registry_verb(sim::SimulatedDesktop& desktop, const std::string& verb,
                                                const json& parsed) {
  const auto root = RegistryRoot::current_user;
  if (verb == "registry") {
    auto key = text_member(parsed, "key");
    auto name = text_member(parsed, "name");
    if (!key || !name) return reply_error("\"registry\" needs a text \"key\" and \"name\".");
    const auto key_units = platform::units_from_utf8(*key);
    // "key" and "value" are reported apart, so a client can tell a missing key from a key without
    // this value: the first gives false and null, the second true and null.
    json reply{{"ok", true}, {"key", desktop.registry_key_exists(root, key_units)}, {"value", nullptr}};
    if (auto value = desktop.registry_value(root, key_units, platform::units_from_utf8(*name))) {
      if (const auto* text = std::get_if<std::u16string>(&value->data))
        reply["value"] = platform::utf8_from_units(*text);
      else
        reply["value"] = std::get<std::vector<std::uint8_t>>(value->data);
    }
    return reply.dump();
  }
  if (verb == "registry-approval-disabled") {
    auto name = text_member(parsed, "name");
    if (!name) return reply_error("\"registry-approval-disabled\" needs a text \"name\".");
    // The start-up list marks a disabled entry 0x03 and stamps the time it
    // was switched off (a FILETIME, 100 ns since 1601, little-endian).
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The clock counts from 1970, so the distance from 1601 is added in the same 100 ns units: one
    // second after 1970 gives 10000000 + 116444736000000000 = 116444736010000000.
    const std::uint64_t stamp = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100 + 116444736000000000LL);
    std::vector<std::uint8_t> value{0x03, 0, 0, 0};
    // Appends the stamp's lowest byte first, which makes the value 12 bytes long with the 4 before
    // it.
    for (int i = 0; i < 8; ++i) value.push_back(static_cast<std::uint8_t>(stamp >> (8 * i)));
    desktop.set_registry_value(root, platform::units_from_utf8(kUserRunApprovals),
                               sim::SimRegistryValue{platform::units_from_utf8(*name), value});
    return json{{"ok", true}}.dump();
  }
  if (verb == "registry-remove-key") {
    auto key = text_member(parsed, "key");
    if (!key) return reply_error("\"registry-remove-key\" needs a text \"key\".");
    desktop.remove_registry_key(root, platform::units_from_utf8(*key));
    return json{{"ok", true}}.dump();
  }
  if (verb == "registry-fault") {
    static const std::vector<std::string> kCalls{"open_key", "set_text", "set_binary", "delete_value"};
    auto call = text_member(parsed, "call");
    // A misspelt call is refused here, so a test does not go on with a fault that would never
    // strike.
    if (!call || std::find(kCalls.begin(), kCalls.end(), *call) == kCalls.end())
      return reply_error(
          "\"registry-fault\" needs a \"call\": open_key, set_text, set_binary or delete_value.");
    if (!parsed.contains("code") || !parsed["code"].is_number_unsigned() ||
        parsed["code"].get<std::uint64_t>() > 0xFFFFFFFFu)
      return reply_error("\"registry-fault\" needs a Windows error \"code\".");
    // Passed on when the request gives no count. A request cannot send -1 itself, because only 1
    // to 1000000 are accepted, which also keeps the cast to int lossless.
    int times = -1;
    if (parsed.contains("times")) {
      if (!parsed["times"].is_number_unsigned() || parsed["times"].get<std::uint64_t>() == 0 ||
          parsed["times"].get<std::uint64_t>() > 1000000)
        return reply_error("\"times\" must be a count from 1.");
      times = static_cast<int>(parsed["times"].get<std::uint64_t>());
    }
    sim::Fault fault{*call, text_member(parsed, "target"),
                     win_error(static_cast<std::uint32_t>(parsed["code"].get<std::uint64_t>())), times};
    desktop.inject_fault(std::move(fault));
    return json{{"ok", true}}.dump();
  }
  return std::nullopt;
}

}  // namespace

// Turns one request, without its newline, into one reply, also without it; step() adds the
// newline. It uses no channel state, so it works without a socket.
std::string SimControlChannel::answer(sim::SimulatedDesktop& desktop, std::string_view request,
                                      const Verbs& verbs) {
  json parsed;
  try {
    parsed = json::parse(request.begin(), request.end());
  } catch (const json::exception&) {
    return reply_error("The request is not valid JSON.");
  }
  if (!parsed.is_object() || !parsed.contains("verb") || !parsed["verb"].is_string())
    return reply_error("The request needs a text \"verb\".");
  const std::string verb = parsed["verb"].get<std::string>();
  // The program's verbs go first, so one with a built-in name replaces the built-in. Its text is
  // returned unchanged and must itself be a single line.
  if (auto own = verbs.find(verb); own != verbs.end()) return own->second(parsed);
  if (auto registry = answer_registry_verb(desktop, verb, parsed)) return *registry;
  if (verb == "open") {
    if (!parsed.contains("window")) return reply_error("\"open\" needs a \"window\".");
    auto window = sim::parse_window_json(parsed["window"].dump(), "window");
    if (!window) return reply_error(window.error());
    // Read before the window is moved into the desktop, since the reply still needs it afterwards.
    const std::int64_t handle = window->handle;
    if (auto opened = desktop.open_window(std::move(window).value()); !opened)
      return reply_error(opened.error());
    return json{{"ok", true}, {"handle", handle}}.dump();
  }
  // Each helper returns none for a verb that is not its own, which passes the request on, while a
  // bad request for its own verb comes back as an error reply and ends the search here.
  if (auto shortcut = answer_shortcut_verb(desktop, verb, parsed)) return *shortcut;
  if (auto pad = pad_request(desktop, verb, parsed)) return *pad;
  // Tested before the handle, so a misspelt verb is reported as unknown and not as lacking a
  // handle. The list in the message is written by hand and needs each new verb added.
  if (verb != "close" && verb != "retitle" && verb != "focus")
    return reply_error(
        "Unknown verb \"" + verb +
        "\" (open, close, retitle, focus, press, release, hold-elsewhere, free-elsewhere, shortcuts, "
        "foreground, personalization, pad, pad_fault, registry, registry-approval-disabled, "
        "registry-remove-key, registry-fault and the program's own).");
  const auto handle = handle_of(parsed);
  if (!handle) return reply_error("\"" + verb + "\" needs an integer \"handle\".");
  Status done;
  if (verb == "close") {
    done = desktop.close_window(*handle);
  } else if (verb == "focus") {
    done = desktop.focus_window(*handle);
  } else {
    if (!parsed.contains("title") || !parsed["title"].is_string())
      return reply_error("\"retitle\" needs a text \"title\".");
    done = desktop.retitle_window(*handle, platform::units_from_utf8(parsed["title"].get<std::string>()));
  }
  if (!done) return reply_error(done.error());
  return json{{"ok", true}}.dump();
}

}  // namespace zorvane::platform
