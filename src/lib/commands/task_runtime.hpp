#pragma once

// A small pool of worker threads for the commands that must not hold the main
// thread. Tasks are detached: nothing waits for them, and a task that throws
// ends only itself (the failure is logged).

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zorvane::lib {

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = 2);
  // Lets the queued tasks finish, then joins the workers. A task may hold the
  // last reference to whatever owns the runtime, so this can run on a worker:
  // that worker is let go instead of joined, and ends by itself.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);

 private:
  struct Shared;
  static void work(const std::shared_ptr<Shared>& shared) noexcept;

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

}  // namespace zorvane::lib
