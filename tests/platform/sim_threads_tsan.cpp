// The simulated desktop is called from the main thread, the controller thread
// and its control channel at once; its one lock keeps the model whole.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/linux/sim_control_channel.hpp"
#include "platform/sim/scenario.hpp"
#include "temp_folder.hpp"

namespace zorvane::platform::sim {
namespace {

SimWindow worker_window(WindowHandle handle) {
  SimWindow window;
  window.handle = handle;
  window.process_id = 30;
  window.title = u"Worker";
  return window;
}

// Each thread closes the windows it opened, so whatever the interleaving, the z-order must end at
// its starting size.
TEST(SimulatedDesktopThreads, CallsFromSeveralThreadsKeepTheModelWhole) {
  SimulatedDesktop desktop(default_scenario());
  const std::size_t before = desktop.z_order().size();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&desktop, t] {
      for (int i = 0; i < 200; ++i) {
        // Every thread has its own range of handles: thread 0 uses 1000 to 1199 and thread 3 uses
        // 4000 to 4199, so no handle is opened twice.
        const WindowHandle handle = 1000 + t * 1000 + i;
        (void)desktop.open_window(worker_window(handle));
        (void)desktop.top_level_windows();
        desktop.show(handle, ShowCommand::minimise);
        (void)desktop.set_foreground(handle);
        (void)desktop.post_close(handle);
      }
    });
  }
  // Joining comes before the checks, since the threads hold a reference to the desktop and still
  // change it.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(desktop.z_order().size(), before);
  // 4 threads x 200 rounds make 800 calls; an increment lost between threads would leave the count
  // lower.
  EXPECT_EQ(desktop.call_count("post_close"), 800u);
}

TEST(SimulatedDesktopThreads, ControlChannelAndProgramCallsInterleave) {
  testing::TempFolder temp;
  SimulatedDesktop desktop(default_scenario());
  auto channel = SimControlChannel::open(desktop, temp / "control");
  ASSERT_TRUE(channel.ok()) << channel.error();
  const std::string path = (*channel)->socket_path().string();

  // A window may be closed between the listing and the title query, so the answer is dropped; only
  // the concurrent access matters.
  std::thread reader([&desktop] {
    for (int i = 0; i < 300; ++i) {
      for (WindowHandle handle : desktop.top_level_windows().handles) (void)desktop.title_length(handle);
    }
  });
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied, so the zeroed last byte still ends the path.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string handle = std::to_string(-1000 - i);
    // Each request is one line ended by a newline, and both go out in a single send, so the
    // channel has to split them itself.
    const std::string lines = R"({"verb":"open","window":{"handle":)" + handle +
                              R"(,"process":30,"title":"x"}})"
                              "\n" +
                              R"({"verb":"close","handle":)" + handle + "}\n";
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));
    std::string replies;
    char c = 0;
    // Two newlines mean both requests were answered; a closed connection or an error ends the loop
    // as well.
    while (std::count(replies.begin(), replies.end(), '\n') < 2 && ::recv(fd, &c, 1, 0) == 1)
      replies.push_back(c);
    ::close(fd);
    // The check for emptiness keeps a connection that closed without a reply from counting as
    // answered.
    if (replies.find("\"ok\":false") == std::string::npos && !replies.empty()) ++answered;
  }
  reader.join();
  EXPECT_EQ(answered, 50);
}

}  // namespace
}  // namespace zorvane::platform::sim
