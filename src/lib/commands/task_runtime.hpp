#pragma once

// Worker threads for the commands that must not hold the main thread. Every
// task starts at once on a worker of its own: an idle worker takes it, or a new
// one is started, so a task that waits for a slow server never delays another.
// A worker started that way ends once no task is left for it.
// Tasks are detached: nothing waits for them, and a task that throws ends only
// itself (the failure is logged).

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zorvane::lib {

class TaskRuntime {
 public:
  // Starts `workers` threads up front; more are started as tasks need them.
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
  // `resident`: one of the workers started up front, which wait for tasks.
  static void work(const std::shared_ptr<Shared>& shared, bool resident) noexcept;

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;  // guarded by shared_->mutex
};

}  // namespace zorvane::lib
