/*
 * Checks the queue behind the window thread: tasks posted from any thread run on the thread that
 * called run, in the order they joined the queue, until quit ends the loop with its code. The
 * function given to run is called first, on the loop, and is where these tests post their work.
 * Several tests rely on that single thread to fill plain vectors without a lock.
 */
#include "shell/win32/message_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "win32_fixture.hpp"

namespace zorvane::shell::win32 {
namespace {

std::unique_ptr<MessageLoop> make_loop() {
  auto loop = MessageLoop::create();
  EXPECT_TRUE(loop) << (loop ? "" : loop.error());
  return std::move(loop).value();
}

TEST(MessageLoop, RunsTasksFromManyThreadsInEachThreadsOrder) {
  auto loop = make_loop();
  constexpr int kThreads = 4, kTasks = 5000;
  std::vector<std::pair<int, int>> ran;  // touched on the loop only
  std::vector<std::thread> posters;
  const int code = loop->run([&] {
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t] {
        // Only the order within one poster is promised; the four threads may interleave freely.
        for (int i = 0; i < kTasks; ++i) ASSERT_TRUE(loop->post([&ran, t, i] { ran.emplace_back(t, i); }));
      });
    }
    // Waits for the posters away from the loop, so that tasks can run meanwhile. The quit is
    // posted after the last join and so stands behind all 20000 tasks.
    std::thread([&] {
      for (auto& poster : posters) poster.join();
      loop->post([&] { loop->quit(3); });
    }).detach();
  });
  EXPECT_EQ(code, 3);
  ASSERT_EQ(ran.size(), std::size_t{kThreads * kTasks});
  // Holds the index due next from each thread, so a lost, doubled or swapped task shows at once.
  std::vector<int> next(kThreads, 0);
  for (const auto& [thread, index] : ran) {
    ASSERT_EQ(index, next[thread]) << "thread " << thread;
    ++next[thread];
  }
}

TEST(MessageLoop, DelayedTasksJoinTheQueueWhenTheirTimeHasCome) {
  auto loop = make_loop();
  std::vector<std::string> ran;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration late_after{};
  loop->run([&] {
    loop->post_after(std::chrono::milliseconds(120), [&] {
      late_after = std::chrono::steady_clock::now() - start;
      ran.push_back("120 ms");
      loop->quit(0);
    });
    // Posted from another thread, whose timer the loop sets.
    std::thread([&] {
      loop->post_after(std::chrono::milliseconds(30), [&] { ran.push_back("30 ms"); });
    }).join();
    // A zero delay joins the queue immediately, ahead of the task posted on the next line.
    loop->post_after(std::chrono::milliseconds(0), [&] { ran.push_back("no delay"); });
    loop->post([&] { ran.push_back("posted"); });
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"no delay", "posted", "30 ms", "120 ms"}));
  EXPECT_GE(late_after, std::chrono::milliseconds(120));
}

TEST(MessageLoop, QuitFromAnyThreadEndsWithTheFirstCode) {
  auto loop = make_loop();
  const int code = loop->run([&] {
    std::thread([&] {
      // Both calls come from one thread, so 7 is certainly first and the later 9 is ignored.
      loop->quit(7);
      loop->quit(9);
    }).detach();
  });
  EXPECT_EQ(code, 7);

  auto early = make_loop();
  // A quit before the loop starts is remembered: run returns 5 without calling its function.
  early->quit(5);
  bool first_ran = false;
  EXPECT_EQ(early->run([&] { first_ran = true; }), 5);
  EXPECT_FALSE(first_ran);
}

TEST(MessageLoop, RefusesPostsAfterTheEndAndDropsWhatWaited) {
  auto loop = make_loop();
  // Each dropped task holds a copy, so the count returns to 1 only when both have been destroyed.
  auto witness = std::make_shared<int>(0);
  bool late_ran = false;
  loop->run([&] {
    loop->post_after(std::chrono::seconds(30), [witness, &late_ran] { late_ran = true; });
    loop->post([&] { loop->quit(0); });
    // Stands behind the quit and is dropped although it is already due, like the task still
    // waiting for its 30 seconds.
    loop->post([witness, &late_ran] { late_ran = true; });
  });
  EXPECT_FALSE(late_ran);
  EXPECT_EQ(witness.use_count(), 1) << "the dropped tasks are destroyed";
  EXPECT_FALSE(loop->post([] {}));
  EXPECT_FALSE(loop->post_after(std::chrono::milliseconds(1), [] {}));
  std::thread([&] { EXPECT_FALSE(loop->post([] {})); }).join();
}

TEST(MessageLoop, KeepsTheOrderWhileATaskRunsAModalLoop) {
  // A menu, a dialog or a window drag dispatches the loop's messages from
  // inside a task; the tasks behind it still run in order.
  auto loop = make_loop();
  std::vector<std::string> ran;
  bool released = false;
  loop->run([&] {
    loop->post([&] {
      ran.push_back("modal begins");
      // Dispatches messages inside the running task until "second" sets the flag. If the queue
      // waited for this task to finish, the flag would stay false.
      testing::pump([&] { return released; });
      ran.push_back("modal ends");
    });
    loop->post([&] {
      ran.push_back("second");
      released = true;
    });
    loop->post([&] { ran.push_back("third"); });
    loop->post([&] { loop->quit(0); });
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"modal begins", "second", "third", "modal ends"}));
}

TEST(MessageLoop, JoinsTheSingleThreadedApartment) {
  auto loop = make_loop();
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  ASSERT_EQ(::CoGetApartmentType(&type, &qualifier), S_OK);
  // The first single-threaded apartment of a process reports itself as the main one, so both
  // values are right.
  EXPECT_TRUE(type == APTTYPE_MAINSTA || type == APTTYPE_STA) << type;
}

}  // namespace
}  // namespace zorvane::shell::win32
