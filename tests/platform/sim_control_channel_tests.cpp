// The simulated desktop's control channel: a round trip over the real socket,
// owner-only permissions, and clear answers to bad requests.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/linux/sim_control_channel.hpp"
#include "platform/sim/scenario.hpp"
#include "temp_folder.hpp"

namespace zorvane::platform {
namespace {

// A client connection to the channel's socket; -1 when it cannot connect.
// Replies that take longer than two seconds count as none.
int connect_to(const std::filesystem::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most its size less one is copied, so the path always ends in
  // a zero byte. A longer path would be cut and name another file, so the temporary folder's path
  // has to be short.
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  timeval limit{};
  limit.tv_sec = 2;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends one request line and reads one reply line on an open connection.
std::string ask(int fd, const std::string& request) {
  // The newline ends a request. The reply is returned without its own newline, and is empty if
  // sending fails or nothing arrives before the receive timeout.
  const std::string line = request + "\n";
  std::string reply;
  // MSG_NOSIGNAL turns a write to a connection the other side has closed into an error; without
  // it, SIGPIPE would end the test program.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
    // Reading one byte at a time stops exactly at the newline, so nothing of a later reply on the
    // same connection is swallowed.
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') reply.push_back(c);
  }
  return reply;
}

// One connection, one request line, one reply line.
std::string exchange(const std::filesystem::path& socket, const std::string& request) {
  const int fd = connect_to(socket);
  // This text is no JSON reply, so a comparison with an expected reply fails and shows the reason.
  if (fd < 0) return "connect failed";
  std::string reply = ask(fd, request);
  ::close(fd);
  return reply;
}

mode_t mode_of(const std::filesystem::path& path) {
  // Zeroed first, so a failed lstat gives mode 0, which matches neither of the modes the tests
  // expect. lstat looks at the path itself and does not follow a link.
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(SimControlChannel, RoundTripOverAnOwnerOnlySocket) {
  testing::TempFolder temp;
  // Declared before the channel and so destroyed after it: the channel works on this very object,
  // as the checks on the desktop below show.
  sim::SimulatedDesktop desktop(sim::default_scenario());
  auto channel = SimControlChannel::open(desktop, temp / "control");
  ASSERT_TRUE(channel.ok()) << channel.error();
  const auto socket = (*channel)->socket_path();
  EXPECT_EQ(mode_of(temp / "control"), 0700u);
  EXPECT_EQ(mode_of(socket), 0600u);

  // Replies are compared as whole text. That works because nlohmann::json keeps the keys of an
  // object sorted, so "handle" comes before "ok" whatever order they were set in.
  EXPECT_EQ(
      exchange(
          socket,
          R"({"verb":"open","window":{"handle":-42,"process":5120,"title":"New tab","bounds":[0,0,800,600]}})"),
      R"({"handle":-42,"ok":true})");
  ASSERT_TRUE(desktop.window_state(-42).has_value());
  EXPECT_EQ(desktop.z_order().front(), -42);
  // In the raw string the escape reaches the channel as a backslash and five characters, and the
  // JSON parser decodes it. In the u"" literal of the next check the compiler does so, and both
  // must give the same title.
  EXPECT_EQ(exchange(socket, R"({"verb":"retitle","handle":-42,"title":"Caf\u00e9"})"), R"({"ok":true})");
  EXPECT_EQ(desktop.window_state(-42)->title, u"Caf\u00e9");
  EXPECT_EQ(exchange(socket, R"({"verb":"focus","handle":-42})"), R"({"ok":true})");
  // This direct call is the one entry expected in the call log below; window_state and z_order
  // leave none there.
  EXPECT_EQ(desktop.foreground_window(), -42);
  EXPECT_EQ(exchange(socket, R"({"verb":"close","handle":-42})"), R"({"ok":true})");
  EXPECT_FALSE(desktop.window_state(-42).has_value());
  // The program's own calls are logged; the channel's changes are not.
  EXPECT_EQ(desktop.calls(), (std::vector<std::string>{"foreground_window()"}));

  // Closing removes the socket; a second channel in the same folder then starts.
  channel = make_error("closed");
  // Assigning an error to the result destroys the channel it held, which is what closes it here.
  EXPECT_FALSE(std::filesystem::exists(socket));
  auto again = SimControlChannel::open(desktop, temp / "control");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(SimControlChannel::open(desktop, temp / "control").ok());  // one live channel per folder
}

TEST(SimControlChannel, ReplacesTheSocketOfARunThatDied) {
  testing::TempFolder temp;
  const auto folder = temp / "control";
  // The folder is made private to its owner, since open refuses one that others can enter and the
  // stale socket would then never be reached.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // A socket file that nobody listens on any more, as a killed run leaves it.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (folder / "control.sock").c_str(), sizeof(address.sun_path) - 1);
  // bind creates the socket file, and closing the descriptor does not delete it. The file stays
  // behind with nobody to answer a connection, so open has to replace it to start.
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);

  sim::SimulatedDesktop desktop(sim::default_scenario());
  auto channel = SimControlChannel::open(desktop, folder);
  ASSERT_TRUE(channel.ok()) << channel.error();
  // An answer over the new socket proves that the channel is really listening, not just that open
  // returned a value.
  EXPECT_EQ(exchange((*channel)->socket_path(), R"({"verb":"focus","handle":172212})"), R"({"ok":true})");
}

TEST(SimControlChannel, IdleAndTricklingClientsNeverHoldUpTheNext) {
  testing::TempFolder temp;
  sim::SimulatedDesktop desktop(sim::default_scenario());
  auto channel = SimControlChannel::open(desktop, temp / "control");
  ASSERT_TRUE(channel.ok()) << channel.error();
  const auto socket = (*channel)->socket_path();
  // Sixteen that say nothing, and one that sends a request a byte at a time,
  // each byte well inside any per-read timeout.
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(connect_to(socket));
  const int trickler = connect_to(socket);
  // Checked before the thread starts: a failed ASSERT returns from the test, and destroying a
  // thread that was not joined would end the whole program. For the same reason the replies are
  // compared only after the join.
  ASSERT_GE(trickler, 0);
  std::atomic<bool> done{false};
  // Only spaces are sent and never a newline, so this request never becomes complete, while the
  // connection is never silent for long.
  std::thread trickle([&] {
    while (!done.load()) {
      (void)::send(trickler, " ", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // A driver still gets its answers at once, and one connection can carry
  // several requests, each answered in turn.
  const int driver = connect_to(socket);
  // If the other clients held up the channel, ask would give up after its two second receive
  // timeout and return an empty reply, which fails the comparison instead of hanging.
  const std::string first = ask(driver, R"({"verb":"focus","handle":172212})");
  const std::string second = ask(driver, R"({"verb":"foreground"})");
  ::close(driver);
  done.store(true);
  // The thread must have stopped before its descriptor is closed, or it could send on a closed
  // number or on one given out again.
  trickle.join();
  for (int fd : idle) ::close(fd);
  ::close(trickler);
  EXPECT_EQ(first, R"({"ok":true})");
  EXPECT_EQ(second, R"({"handle":172212,"ok":true})");
}

TEST(SimControlChannel, RefusesAFolderOthersCanEnter) {
  testing::TempFolder temp;
  const auto shared = temp / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  // The mode passed to mkdir is reduced by the process's umask: with a umask of 077 the folder
  // would be 0700, and so private. chmod sets exactly 0755.
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  sim::SimulatedDesktop desktop(sim::default_scenario());
  auto channel = SimControlChannel::open(desktop, shared);
  ASSERT_FALSE(channel.ok());
  EXPECT_NE(channel.error().find("is not a private folder of this user"), std::string::npos);
}

TEST(SimControlChannel, BadRequestsGetClearAnswersAndChangeNothing) {
  sim::SimulatedDesktop desktop(sim::default_scenario());
  // Kept to show at the end that none of the refused requests added, removed or reordered a
  // window.
  const auto before = desktop.z_order();
  struct Case {
    const char* request;
    const char* reply;
  };
  // Each request is handed to answer directly, with no socket involved. The rows rely on the
  // default scenario: window 172212 exists and window 12 does not, so the first reaches the later
  // checks, such as the missing title, and the second stops at the lookup.
  const Case cases[] = {
      {"not json", R"({"error":"The request is not valid JSON.","ok":false})"},
      {R"({"handle":1})", R"({"error":"The request needs a text \"verb\".","ok":false})"},
      {R"({"verb":"explode"})",
       R"({"error":"Unknown verb \"explode\" (open, close, retitle, focus, press, release, hold-elsewhere, free-elsewhere, shortcuts, foreground, personalization, pad, pad_fault, registry, registry-approval-disabled, registry-remove-key, registry-fault and the program's own).","ok":false})"},
      {R"({"verb":"registry","key":"SOFTWARE"})",
       R"({"error":"\"registry\" needs a text \"key\" and \"name\".","ok":false})"},
      {R"({"verb":"registry-fault","call":"explode","code":5})",
       R"({"error":"\"registry-fault\" needs a \"call\": open_key, set_text, set_binary or delete_value.","ok":false})"},
      {R"({"verb":"registry-fault","call":"open_key","code":-5})",
       R"({"error":"\"registry-fault\" needs a Windows error \"code\".","ok":false})"},
      {R"({"verb":"registry-fault","call":"open_key","code":5,"times":0})",
       R"({"error":"\"times\" must be a count from 1.","ok":false})"},
      {R"({"verb":"press"})", R"({"error":"\"press\" needs a text \"shortcut\".","ok":false})"},
      {R"({"verb":"press","shortcut":"Ctrl+Alt+Space"})",
       R"({"error":"The shortcut Ctrl+Alt+Space is not registered.","ok":false})"},
      {R"({"verb":"release","shortcut":"Ctrl+Alt+Space"})",
       R"({"error":"The shortcut Ctrl+Alt+Space is not held.","ok":false})"},
      {R"({"verb":"free-elsewhere","shortcut":"Ctrl+K"})",
       R"({"error":"No other application holds Ctrl+K.","ok":false})"},
      {R"({"verb":"close"})", R"({"error":"\"close\" needs an integer \"handle\".","ok":false})"},
      {R"({"verb":"close","handle":"12"})",
       R"({"error":"\"close\" needs an integer \"handle\".","ok":false})"},
      {R"({"verb":"close","handle":12})", R"({"error":"No window has handle 12.","ok":false})"},
      {R"({"verb":"retitle","handle":172212})",
       R"({"error":"\"retitle\" needs a text \"title\".","ok":false})"},
      {R"({"verb":"open"})", R"({"error":"\"open\" needs a \"window\".","ok":false})"},
      {R"({"verb":"open","window":{"handle":172212}})",
       R"({"error":"A window with handle 172212 exists already.","ok":false})"},
      {R"({"verb":"open","window":{"handle":0}})",
       R"({"error":"Scenario window.handle: 0 is not a window handle.","ok":false})"},
  };
  for (const Case& c : cases) {
    // Adds the request to a failure message, since the rows share one comparison.
    SCOPED_TRACE(c.request);
    EXPECT_EQ(SimControlChannel::answer(desktop, c.request), c.reply);
  }
  EXPECT_EQ(desktop.z_order(), before);
}

TEST(SimControlChannel, RegistryVerbsReadAndChangeTheUsersKeysAndTheProgramAddsItsOwnVerbs) {
  sim::SimulatedDesktop desktop{sim::Scenario{}};
  // In a raw string both backslashes of each pair remain. They are JSON escapes, and the parser
  // turns each pair into one, giving the same key as the ordinary literal passed to open_key
  // below.
  const std::string run = R"(SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run)";
  const std::string approvals =
      R"(SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run)";
  // The key exists but has no value of this name: "key" is true and "value" is null. After the key
  // is removed further down, "key" is false as well, so a caller can tell the two cases apart.
  EXPECT_EQ(
      SimControlChannel::answer(desktop, R"({"verb":"registry","key":")" + run + R"(","name":"Zorvane"})"),
      R"({"key":true,"ok":true,"value":null})");
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"registry-approval-disabled","name":"Zorvane"})"),
            R"({"ok":true})");
  // Parsed, not compared as text, because the value holds a time stamp that differs from run to
  // run. Only its length, first byte and last byte are checked.
  const auto disabled = nlohmann::json::parse(SimControlChannel::answer(
      desktop, R"({"verb":"registry","key":")" + approvals + R"(","name":"Zorvane"})"));
  ASSERT_EQ(disabled.at("value").size(), 12u);
  EXPECT_EQ(disabled.at("value").at(0), 3);
  EXPECT_NE(disabled.at("value").at(11), 0);  // the time stamp's high byte

  EXPECT_EQ(
      SimControlChannel::answer(desktop, R"({"verb":"registry-fault","call":"open_key","code":5,"times":1})"),
      R"({"ok":true})");
  // The fault was set through the channel but meets a direct call on the desktop, as the program
  // itself would make: the code 5 from the request comes back as the error.
  EXPECT_EQ(desktop.open_key(RegistryRoot::current_user, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")
                .error()
                .code,
            5u);
  EXPECT_EQ(
      SimControlChannel::answer(desktop, R"({"verb":"registry-remove-key","key":")" + approvals + R"("})"),
      R"({"ok":true})");
  EXPECT_EQ(SimControlChannel::answer(desktop,
                                      R"({"verb":"registry","key":")" + approvals + R"(","name":"Zorvane"})"),
            R"({"key":false,"ok":true,"value":null})");

  // Verbs maps a name to a function that gets the parsed request and returns the finished reply
  // text. Passed as the third argument of answer, it makes "tray" a known verb, and the echoed
  // verb shows that the function received the request itself.
  SimControlChannel::Verbs own{{"tray", [](const nlohmann::json& request) {
                                  return nlohmann::json{{"ok", true}, {"echo", request.at("verb")}}.dump();
                                }}};
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"tray"})", own), R"({"echo":"tray","ok":true})");
}

TEST(SimControlChannel, ShortcutVerbsDriveTheKeyboardAndOtherApplications) {
  sim::SimulatedDesktop desktop(sim::default_scenario());
  std::vector<ShortcutEvent> events;
  desktop.set_handler([&](std::uint32_t, ShortcutEvent event) { events.push_back(event); }, {});
  ASSERT_TRUE(desktop.register_shortcut("Ctrl+Alt+Space").ok());
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"shortcuts"})"),
            R"({"ok":true,"shortcuts":["Ctrl+Alt+Space"]})");
  // The spelling differs from the registered one in case and in the order of the modifiers, yet
  // must reach the same shortcut.
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"press","shortcut":"alt+ctrl+space"})"),
            R"({"ok":true})");
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"release","shortcut":"Ctrl+Alt+Space"})"),
            R"({"ok":true})");
  // Has to come before events is read: it waits until the presses and releases have been delivered
  // to the handler, so the list is complete and in order.
  desktop.wait_for_shortcut_deliveries();
  EXPECT_EQ(events, (std::vector<ShortcutEvent>{ShortcutEvent::pressed, ShortcutEvent::released}));
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"hold-elsewhere","shortcut":"Ctrl+Shift+K"})"),
            R"({"ok":true})");
  // While another application holds the shortcut, registering it fails with the error Windows
  // gives for a taken hotkey; once it is freed, the same registration succeeds.
  EXPECT_EQ(desktop.register_shortcut("Ctrl+Shift+K").error().code, win_code::hotkey_already_registered);
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"free-elsewhere","shortcut":"Ctrl+Shift+K"})"),
            R"({"ok":true})");
  EXPECT_TRUE(desktop.register_shortcut("Ctrl+Shift+K").ok());
  // The handle is taken from the reply and compared with the desktop's own answer, so this check
  // does not depend on which window the scenario puts in front.
  const auto foreground =
      nlohmann::json::parse(SimControlChannel::answer(desktop, R"({"verb":"foreground"})"));
  EXPECT_EQ(foreground.at("handle"), desktop.foreground_window());
}

TEST(SimControlChannel, PadVerbsSetConnectDisconnectAndFailAPad) {
  sim::SimulatedDesktop desktop(sim::default_scenario());
  const auto ok = R"({"ok":true})";
  EXPECT_EQ(SimControlChannel::answer(
                desktop,
                R"({"verb":"pad","index":1,"buttons":17,"leftTrigger":255,"leftX":-32768,"rightY":32767})"),
            ok);
  // Fields the request leaves out, such as the right trigger, must have their default values. The
  // numbers given are the ends of their ranges, 255, -32768 and 32767, and must be accepted.
  PadState expected;
  expected.buttons = 17;
  expected.left_trigger = 255;
  expected.left_x = -32768;
  expected.right_y = 32767;
  EXPECT_EQ(desktop.pad_state(1).value(), expected);

  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"pad_fault","index":1,"code":5})"), ok);
  EXPECT_EQ(desktop.pad_state(1).error().code, 5u);
  // Asked twice on purpose: the failure lasts and is not used up by the first read.
  EXPECT_EQ(desktop.pad_state(1).error().code, 5u);
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"pad","index":0,"connected":false})"), ok);
  // A disconnected pad is reported as an error with a code of its own, not as a pad at rest.
  EXPECT_EQ(desktop.pad_state(0).error().code, win_code::device_not_connected);
  // Setting the pad again ends its failure.
  EXPECT_EQ(SimControlChannel::answer(desktop, R"({"verb":"pad","index":1})"), ok);
  // A request without values resets the whole pad: the earlier buttons value of 17 does not return
  // once the failure ends.
  EXPECT_EQ(desktop.pad_state(1).value(), PadState{});

  struct Case {
    const char* request;
    const char* reply;
  };
  // Several rows lie just outside what is allowed: index 4, buttons 65536 and leftY -32769. Others
  // have the wrong type, such as 1.5 for a trigger or 1 where true or false is needed.
  const Case refused[] = {
      {R"({"verb":"pad"})", R"({"error":"\"pad\" needs an \"index\" from 0 to 3.","ok":false})"},
      {R"({"verb":"pad","index":4})", R"({"error":"\"pad\" needs an \"index\" from 0 to 3.","ok":false})"},
      {R"({"verb":"pad","index":1,"buttons":65536})",
       R"({"error":"\"buttons\" must be an integer from 0 to 65535.","ok":false})"},
      {R"({"verb":"pad","index":1,"leftY":-32769})",
       R"({"error":"\"leftY\" must be an integer from -32768 to 32767.","ok":false})"},
      {R"({"verb":"pad","index":1,"rightTrigger":1.5})",
       R"({"error":"\"rightTrigger\" must be an integer from 0 to 255.","ok":false})"},
      {R"({"verb":"pad","index":1,"connected":1})",
       R"({"error":"\"connected\" must be true or false.","ok":false})"},
      {R"({"verb":"pad_fault","index":1})",
       R"({"error":"\"pad_fault\" needs a Windows error \"code\" above 0.","ok":false})"},
      {R"({"verb":"pad_fault","index":1,"code":0})",
       R"({"error":"\"pad_fault\" needs a Windows error \"code\" above 0.","ok":false})"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(SimControlChannel::answer(desktop, c.request), c.reply);
  }
  // Pad 1 was at its defaults before the loop and must still be: a refused request leaves no
  // partial change, and a refused pad_fault sets no failure.
  EXPECT_EQ(desktop.pad_state(1).value(), PadState{});
}

}  // namespace
}  // namespace zorvane::platform
