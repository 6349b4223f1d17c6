/*
 * Checks that one start holds the single-instance guard for a folder while later starts pass their
 * arguments and working folder to it over a Unix socket. Most tests play both sides inside this
 * process: the first result must stay alive as long as it should own the folder, and an Inbox
 * gathers what its handler receives. Others connect raw sockets to act as crashed, broken or slow
 * clients, or test the frame decoding alone. The last group repeats the essentials with real
 * processes, which is how a killed owner can be tested.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/child_process.hpp"
#include "lib/temp_dir.hpp"
#include "platform/single_instance_frames.hpp"

namespace zorvane::platform {
namespace {

using lib::testing::ChildProcess;
using lib::testing::TempDir;

// The "instance" folder does not exist yet; acquiring the guard creates it. Calls with the same
// folder compete for the same guard, and each test's own TempDir keeps tests apart.
SingleInstanceOptions options_in(const std::filesystem::path& folder) {
  return SingleInstanceOptions{"com.halvorn.zorvane", folder / "instance"};
}

// Collects the requests a first instance receives.
struct Inbox {
  // The handler runs on the guard's side while the test reads, so requests is touched under this
  // lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<StartRequest> requests;

  SecondStartHandler handler() {
    // Captures this, so the Inbox has to outlive the guard that holds the handler. Declaring it
    // before the guard ensures that, as locals are destroyed in reverse order.
    return [this](StartRequest request) {
      std::lock_guard lock(mutex);
      requests.push_back(std::move(request));
      changed.notify_all();
    };
  }
  // Returns a copy made under the lock, so the caller can look at it while further requests
  // arrive.
  std::vector<StartRequest> received() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

TEST(SingleInstance, LaterStartIsHandedToTheFirstWithItsArgumentsAndFolder) {
  TempDir dir;
  Inbox inbox;
  auto first = acquire_single_instance(options_in(dir.path()), {{"zorvane"}, "/home"}, inbox.handler());
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_FALSE(first->handed_over());

  // A non-ASCII argument and an empty one at the end: both must come through byte for byte, and
  // the empty one must not be dropped.
  const StartRequest later{{"zorvane", "--hidden", "caf\xc3\xa9", ""}, "/work/somewhere"};
  // This handler would run only if the second start became the first, hence the failure in it.
  auto second = acquire_single_instance(options_in(dir.path()), later, [](StartRequest) { FAIL(); });
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->handed_over());
  // The hand-over is acknowledged only after the handler ran.
  ASSERT_EQ(inbox.received().size(), 1u);
  // The one request is the later start's; the first start's own arguments are not sent to its
  // handler.
  EXPECT_EQ(inbox.received()[0], later);
}

TEST(SingleInstance, FolderSocketAndLockAreOwnerOnly) {
  TempDir dir;
  auto first = acquire_single_instance(options_in(dir.path()), {}, [](StartRequest) {});
  ASSERT_TRUE(first.ok()) << first.error();
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "instance").c_str(), &info), 0);
  // The folder must have exactly the owner's three rights. For the socket and the lock below, 0077
  // picks out the rights of group and others, which must all be missing.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir.path() / "instance" / "instance.sock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0077, 0u);
  ASSERT_EQ(::stat((dir.path() / "instance" / "instance.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST(SingleInstance, RefusesAFolderOthersCanEnterOrThatIsALink) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "open");
  std::filesystem::permissions(dir.path() / "open", std::filesystem::perms::all);
  // The folder is there already and open to everyone. Acquiring must fail rather than tighten its
  // rights and carry on.
  auto open =
      acquire_single_instance(SingleInstanceOptions{"x", dir.path() / "open"}, {}, [](StartRequest) {});
  ASSERT_FALSE(open.ok());
  EXPECT_NE(open.error().find("is not a private folder of this user"), std::string::npos) << open.error();

  std::filesystem::create_directory(dir.path() / "real", dir.path());
  // The target is a private folder that would be accepted by itself, so the refusal below is owed
  // to the link alone.
  std::filesystem::permissions(dir.path() / "real", std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  auto link =
      acquire_single_instance(SingleInstanceOptions{"x", dir.path() / "link"}, {}, [](StartRequest) {});
  EXPECT_FALSE(link.ok());
}

TEST(SingleInstance, StaleSocketOfACrashedInstanceDoesNotStopANewFirst) {
  TempDir dir;
  const auto folder = dir.path() / "instance";
  // Created with 0700, as a folder with wider rights would be refused before the stale socket came
  // into play.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // A socket file bound by nobody, as a crashed instance leaves it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Zeroed first, so the copied path is followed by a null byte.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "instance.sock").string();
  std::copy(path.begin(), path.end(), address.sun_path);
  // bind creates the socket file, and closing the descriptor does not remove it. What remains is a
  // path that exists but that nobody answers.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);

  auto first = acquire_single_instance(options_in(dir.path()), {}, [](StartRequest) {});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(first->handed_over());
}

// With every descriptor in use the listener cannot take a waiting connection;
// it rests instead of retrying at once, and serves again once descriptors free up.
TEST(SingleInstance, ListenerRestsWhileNoDescriptorIsLeft) {
  TempDir dir;
  Inbox inbox;
  auto first = acquire_single_instance(options_in(dir.path()), {{"zorvane"}, "/"}, inbox.handler());
  ASSERT_TRUE(first.ok()) << first.error();
  // One hand-over first, so the listener has run before the descriptors run out:
  // UndefinedBehaviorSanitizer's first type check of a call needs a pipe of its own.
  ASSERT_TRUE(acquire_single_instance(options_in(dir.path()), {{"zorvane"}, "/"}, [](StartRequest) {}).ok());
  ASSERT_EQ(inbox.received().size(), 1u);
  // Opened while descriptors are still to be had; connecting later needs no further one in this
  // process.
  int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Lowers the soft limit alone. The hard limit stays, so the old value can be restored, and 256
  // keeps the filling below short.
  const rlimit lowered{256, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> filler;
  // Opens until the limit makes open fail, so no number is left for the listener's accept.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir.path() / "instance" / "instance.sock").string();
  std::copy(path.begin(), path.end(), address.sun_path);
  // Succeeds without an accept, since the kernel queues the connection. The result is kept and
  // asserted later: a return here would leave the descriptors used up and the limit lowered for
  // the tests that follow.
  const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  // CPU time of the whole process, all threads included. The test thread sleeps through the
  // second, so nearly all that is measured is the listener's.
  timespec cpu_before{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_before);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  timespec cpu_after{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_after);
  // Everything is given back before the first assertion that can end the test.
  for (int fd : filler) ::close(fd);
  ::close(client);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ASSERT_TRUE(connected);
  // The nanosecond part may be negative and the seconds make up for it: from 2 s 900000000 ns to 3
  // s 100000000 ns gives 1 - 0.8 = 0.2.
  const double cpu_seconds =
      double(cpu_after.tv_sec - cpu_before.tv_sec) + double(cpu_after.tv_nsec - cpu_before.tv_nsec) / 1e9;
  // A listener retrying accept at once keeps a whole core busy for the second.
  EXPECT_LT(cpu_seconds, 0.25);
  // The resting listener has to notice by itself that descriptors are free again, and first deal
  // with the queued client that has hung up.
  auto later = acquire_single_instance(options_in(dir.path()), {{"zorvane", "--hidden"}, "/"},
                                       [](StartRequest) { FAIL(); });
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_TRUE(later->handed_over());
}

TEST(SingleInstance, AfterTheFirstEndsTheNextStartIsFirstAgain) {
  TempDir dir;
  {
    // The guard belongs to this result and is given up at the end of the block; nothing else is
    // called to release it.
    auto first = acquire_single_instance(options_in(dir.path()), {}, [](StartRequest) {});
    ASSERT_TRUE(first.ok());
  }
  auto again = acquire_single_instance(options_in(dir.path()), {}, [](StartRequest) {});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again->handed_over());
}

// The starts are threads of one process, so the guard must also shut out a second holder within
// the same process.
TEST(SingleInstance, OfSimultaneousStartsExactlyOneIsFirst) {
  TempDir dir;
  constexpr int kStarts = 8;
  std::atomic<int> ready{0};
  // Holds each guard until the counting is done. Were it dropped at the end of its thread, a
  // slower start could rightly become first as well and the count would exceed one.
  std::vector<std::unique_ptr<SingleInstanceGuard>> guards(kStarts);
  std::vector<std::string> errors(kStarts);
  std::vector<std::thread> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.emplace_back([&, i] {
      // Each thread waits until all eight have arrived, so that they reach the guard as close
      // together as possible.
      ++ready;
      while (ready.load() < kStarts) std::this_thread::yield();
      auto outcome =
          acquire_single_instance(options_in(dir.path()), {{std::to_string(i)}, "/"}, [](StartRequest) {});
      if (!outcome) {
        errors[i] = outcome.error();
        return;
      }
      // Null for a start that was handed over, which is what the count below goes by. Each thread
      // writes its own slot, so no lock is needed.
      guards[i] = std::move(outcome->guard);
    });
  }
  for (auto& start : starts) start.join();
  int firsts = 0;
  for (int i = 0; i < kStarts; ++i) {
    // Losing the race is not an error: the seven others must have been handed over properly.
    EXPECT_EQ(errors[i], "");
    if (guards[i]) ++firsts;
  }
  EXPECT_EQ(firsts, 1);
}

TEST(SingleInstance, DecodingRefusesDamagedFrames) {
  const StartRequest request{{"a", "--hidden"}, "/home/user"};
  const std::string frame = encode_start_request(request);
  // The intact frame has to decode first; otherwise the refusals below would prove nothing about
  // the damage.
  EXPECT_EQ(decode_start_request(frame), request);

  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string huge_count = frame;
  // The argument count follows the four bytes of magic. Raised this far, it must be refused by its
  // bound before anything is made from it.
  huge_count[4] = '\xff';
  huge_count[5] = '\xff';
  const std::vector<Case> cases = {
      {"empty", ""},
      {"wrong magic", "XXXX" + frame.substr(4)},
      {"cut short", frame.substr(0, frame.size() - 1)},
      {"trailing bytes", frame + "x"},
      {"argument count beyond the bound", huge_count},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_start_request(c.bytes).has_value()) << c.name;
}

TEST(SingleInstance, MalformedClientDoesNotStopLaterHandOvers) {
  TempDir dir;
  Inbox inbox;
  auto first = acquire_single_instance(options_in(dir.path()), {}, inbox.handler());
  ASSERT_TRUE(first.ok());
  // A client that sends garbage and one that sends nothing and hangs up.
  for (const std::string& garbage : {std::string("\x05\x00\x00\x00hello", 9), std::string()}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir.path() / "instance" / "instance.sock").string();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    if (!garbage.empty()) {
      ASSERT_EQ(::write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    }
    ::close(fd);
  }
  auto second = acquire_single_instance(options_in(dir.path()), {{"x"}, "/"}, [](StartRequest) {});
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->handed_over());
  // One request, from the real start; neither of the bad clients reached the handler.
  EXPECT_EQ(inbox.received().size(), 1u);
}

TEST(SingleInstance, IdleAndTricklingClientsNeverHoldUpARealStart) {
  TempDir dir;
  Inbox inbox;
  auto first = acquire_single_instance(options_in(dir.path()), {}, inbox.handler());
  ASSERT_TRUE(first.ok());
  const std::string path = (dir.path() / "instance" / "instance.sock").string();
  auto connect_client = [&path]() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Handed back open: the connection has to last while the real start tries to get through.
    return fd;
  };
  // Sixteen that say nothing, and one that announces a frame and sends a byte
  // at a time, each well inside any per-read timeout.
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(connect_client());
  const int trickler = connect_client();
  // As a little-endian length this announces 64 bytes. At one byte every 50 ms the frame would
  // take 3.2 s to fill.
  ASSERT_EQ(::write(trickler, "\x40\x00\x00\x00", 4), 4);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    // The result of send is ignored, because the listener may hang up on this client; MSG_NOSIGNAL
    // keeps that from ending the test process with SIGPIPE.
    while (!done.load()) {
      (void)::send(trickler, "Z", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  auto second = acquire_single_instance(options_in(dir.path()), {{"x"}, "/"}, [](StartRequest) {});
  // Stopped and joined before the assertions: returning from the test with a joinable thread would
  // terminate the process.
  done.store(true);
  trickle.join();
  for (int fd : idle) ::close(fd);
  ::close(trickler);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->handed_over());
  EXPECT_EQ(inbox.received().size(), 1u);
}

// Holding takes the guard without a handler. Starts that come before forward_to are kept and
// passed on in their order as soon as there is one.
TEST(SingleInstance, HeldGuardKeepsEarlyStartsInOrderUntilItsHandlerIsNamed) {
  TempDir dir;
  auto held = hold_single_instance(options_in(dir.path()), {{"zorvane"}, "/"});
  ASSERT_TRUE(held.ok()) << held.error();
  ASSERT_NE(held.value(), nullptr);
  // Answered at once although nothing serves them yet.
  for (const char* name : {"a", "b"}) {
    auto later = hold_single_instance(options_in(dir.path()), {{"zorvane", name}, "/"});
    ASSERT_TRUE(later.ok()) << later.error();
    // Success with a null guard means handed over, whereas the holder above got a guard.
    EXPECT_EQ(later.value(), nullptr);
  }
  Inbox inbox;
  held.value()->forward_to(inbox.handler());
  // The handler may be empty here, as this start is handed over and has nothing to receive.
  auto later = acquire_single_instance(options_in(dir.path()), {{"zorvane", "c"}, "/"}, {});
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_TRUE(later->handed_over());
  const auto received = inbox.received();
  ASSERT_EQ(received.size(), 3u);
  // "a" and "b" came before the handler and must still stand before "c", which came after it.
  EXPECT_EQ(received[0].arguments.back(), "a");
  EXPECT_EQ(received[1].arguments.back(), "b");
  EXPECT_EQ(received[2].arguments.back(), "c");
  // Let go, the next start is the first again.
  held.value().reset();
  auto next = hold_single_instance(options_in(dir.path()), {{"zorvane"}, "/"});
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_NE(next.value(), nullptr);
}

// Real processes: the helper takes the guard as the program does.
std::string helper() { return ZORVANE_SINGLE_INSTANCE_HELPER; }

TEST(SingleInstanceProcesses, SecondProcessHandsOverAndEndsWithZero) {
  TempDir dir;
  const std::string folder = (dir.path() / "instance").string();
  ChildProcess first({helper(), folder, "0"});
  // Waits for the line that tells it holds the guard; started at once, the second process could
  // win instead. With 0 seconds the first ends after one later start.
  ASSERT_TRUE(first.wait_for_output("first\n")) << first.output();
  ChildProcess second({helper(), folder, "0", "--hidden"});
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_NE(second.output().find("handed-over"), std::string::npos) << second.output();
  ASSERT_TRUE(first.wait_for_output("second-start --hidden\n")) << first.output();
  EXPECT_EQ(first.wait_exit(), 0);
}

TEST(SingleInstanceProcesses, KilledFirstLeavesNothingThatBlocksTheNext) {
  TempDir dir;
  const std::string folder = (dir.path() / "instance").string();
  {
    // Thirty seconds keep it alive and holding the guard until it is killed.
    ChildProcess crashed({helper(), folder, "30"});
    ASSERT_TRUE(crashed.wait_for_output("first\n"));
    crashed.kill_now();
    EXPECT_EQ(crashed.wait_exit(), std::nullopt);  // killed, not exited
  }
  // Confirms that the kill left the socket file behind, so the next start really has a leftover to
  // overcome.
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "instance.sock"));
  ChildProcess next({helper(), folder, "0"});
  EXPECT_TRUE(next.wait_for_output("first\n")) << next.output();
}

TEST(SingleInstanceProcesses, OfTwoSimultaneousProcessesExactlyOneIsFirst) {
  TempDir dir;
  const std::string folder = (dir.path() / "instance").string();
  // Who wins depends on timing, so the race is run several times. The folder is the same in each
  // round, so a round also starts from what the one before left.
  for (int round = 0; round < 5; ++round) {
    // Either may win. The loser is the later start that the winner waits for, so both can end with
    // 0.
    ChildProcess a({helper(), folder, "0", "a"});
    ChildProcess b({helper(), folder, "0", "b"});
    auto a_exit = a.wait_exit(std::chrono::seconds(20));
    auto b_exit = b.wait_exit(std::chrono::seconds(20));
    EXPECT_EQ(a_exit, 0) << a.output();
    EXPECT_EQ(b_exit, 0) << b.output();
    // Searching for "first" tells the two apart: the winner prints it, and "handed-over" does not
    // contain it.
    const int firsts =
        (a.output().find("first") != std::string::npos) + (b.output().find("first") != std::string::npos);
    const int handed = (a.output().find("handed-over") != std::string::npos) +
                       (b.output().find("handed-over") != std::string::npos);
    EXPECT_EQ(firsts, 1) << a.output() << "|" << b.output();
    EXPECT_EQ(handed, 1);
  }
}

}  // namespace
}  // namespace zorvane::platform
