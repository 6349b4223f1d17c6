#include "lib/commands/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace zorvane::lib {
namespace {

TEST(TaskRuntime, AThrowingTaskEndsOnlyItselfAndLaterTasksStillRun) {
  TaskRuntime runtime(1);
  runtime.spawn([] { throw std::runtime_error("the feed could not be read"); });
  runtime.spawn([] { throw 42; });
  std::promise<std::thread::id> ran;
  runtime.spawn([&] { ran.set_value(std::this_thread::get_id()); });
  auto future = ran.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

// A task that waits for a stalled server must not hold the ones after it.
TEST(TaskRuntime, EveryTaskRunsAtOnceWhileEarlierOnesStillWait) {
  TaskRuntime runtime(1);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> blocked{0};
  for (int i = 0; i < 3; ++i) {
    runtime.spawn([&blocked, released] {
      ++blocked;
      released.wait();
    });
  }
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (blocked.load() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(blocked.load(), 3) << "all three waiting tasks run side by side";
  release.set_value();
  // Once they are done, their workers take new tasks again.
  std::promise<void> again;
  runtime.spawn([&] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

#if defined(__linux__)
std::size_t threads_of_this_process() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// A burst of tasks leaves no crowd of idle threads behind: a worker started
// for a task ends with it, and only the workers made up front stay.
TEST(TaskRuntime, WorkersStartedForABurstEndWithTheirTasks) {
  TaskRuntime runtime(1);
  const std::size_t before = threads_of_this_process();
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i) {
    runtime.spawn([&done, released] {
      released.wait();
      ++done;
    });
  }
  release.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((done.load() < 20 || threads_of_this_process() > before) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(done.load(), 20);
  EXPECT_LE(threads_of_this_process(), before);
  // The runtime still takes tasks afterwards.
  std::promise<void> again;
  runtime.spawn([&] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}
#endif

TEST(TaskRuntime, QueuedTasksFinishBeforeTheRuntimeIsGone) {
  std::atomic<int> done{0};
  {
    TaskRuntime runtime(2);
    for (int i = 0; i < 50; ++i) runtime.spawn([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 50);
}

// The last reference to the runtime's owner can sit in a task; releasing it on
// the worker must neither deadlock nor touch freed memory.
TEST(TaskRuntime, ATaskMayReleaseTheLastReferenceToTheRuntime) {
  struct Signal {
    std::promise<void>* done = nullptr;
    ~Signal() {
      if (done != nullptr) done->set_value();
    }
  };
  // The runtime is destroyed before the signal (reverse order of members).
  struct Owner {
    Signal signal;
    TaskRuntime runtime{1};
  };
  std::promise<void> released;
  auto owner = std::make_shared<Owner>();
  owner->signal.done = &released;
  std::promise<void> go;
  auto started = go.get_future().share();
  owner->runtime.spawn([keep = owner, started] { started.wait(); });
  owner.reset();
  go.set_value();
  EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace zorvane::lib
