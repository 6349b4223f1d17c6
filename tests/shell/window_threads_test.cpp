// Window operations and queries issued on other threads (the controller poll
// thread, update workers): they run on the main loop, in the order issued.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "shell_fixture.hpp"

namespace zorvane::shell {
namespace {

using testing::HeadlessApp;

TEST(WindowThreads, OperationsFromSeveralThreadsArriveInTheOrderPosted) {
  HeadlessApp fixture;
  const Window window = *fixture.app->get_webview_window("main");
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(window.set_position({t, i}));
    });
  }
  for (auto& thread : threads) thread.join();
  // Nothing ran on the workers: every operation waits for the loop.
  EXPECT_TRUE(fixture.backend->window_operations().empty());
  fixture.backend->run_pending();

  const auto ops = fixture.backend->window_operations();
  ASSERT_EQ(ops.size(), static_cast<std::size_t>(kThreads * kEach));
  std::map<int, int> next;
  for (const auto& op : ops) {
    const int t = std::stoi(op.argument.substr(0, op.argument.find(',')));
    const int i = std::stoi(op.argument.substr(op.argument.find(',') + 1));
    EXPECT_EQ(i, next[t]++) << "thread " << t << " out of order";
  }
}

TEST(WindowThreads, AQueryFromAnotherThreadWaitsForTheLoopsAnswer) {
  HeadlessApp fixture;
  const Window window = *fixture.app->get_webview_window("main");
  std::atomic<bool> answered = false;
  Result<bool> visible = false;
  std::thread worker([&] {
    EXPECT_TRUE(window.show());  // posted first, so the query sees it
    visible = window.is_visible();
    answered = true;
  });
  ASSERT_TRUE(fixture.backend->run_until([&] { return answered.load(); }));
  worker.join();
  ASSERT_TRUE(visible.ok());
  EXPECT_TRUE(visible.value());
  EXPECT_FALSE(fixture.backend->window_state("main")->minimized);
}

TEST(WindowThreads, AnOperationOnAClosedWindowFailsAlsoFromAnotherThread) {
  HeadlessApp fixture;
  const Window window = *fixture.app->get_webview_window("main");
  fixture.backend->destroy_window("main");
  Status shown;
  std::thread worker([&] { shown = window.show(); });
  worker.join();
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "The window \"main\" does not exist.");
}

TEST(WindowThreads, AQueryFailsInsteadOfHangingWhenTheLoopEnds) {
  HeadlessApp fixture;
  const Window window = *fixture.app->get_webview_window("main");
  std::atomic<bool> posted = false;
  Result<double> scale = 0.0;
  std::thread worker([&] {
    posted = true;
    scale = window.scale_factor();
  });
  while (!posted) std::this_thread::yield();
  // Whether the query was queued before the loop ended or after, it returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fixture.app->exit(0);
  worker.join();
  EXPECT_FALSE(scale.ok());
  EXPECT_EQ(fixture.backend->exit_code(), 0);
}

}  // namespace
}  // namespace zorvane::shell
