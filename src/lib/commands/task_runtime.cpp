#include "lib/commands/task_runtime.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>

#include "lib/core/log_service.hpp"

namespace zorvane::lib {

// Outlives the runtime while any worker still runs.
struct TaskRuntime::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::size_t idle = 0;  // workers waiting for a task and not yet promised one
  bool stopping = false;
  // Workers started for a task that have ended, to be joined.
  std::vector<std::thread::id> ended;
};

TaskRuntime::TaskRuntime(std::size_t workers) : shared_(std::make_shared<Shared>()) {
  if (workers == 0) workers = 1;
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([shared = shared_] { work(shared, true); });
}

TaskRuntime::~TaskRuntime() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    workers.swap(workers_);
  }
  shared_->wake.notify_all();
  for (auto& worker : workers) {
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else {
      worker.join();
    }
  }
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    // An ended worker has nothing left to run, so joining it here is short.
    for (const std::thread::id ended : shared_->ended) {
      auto worker = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const std::thread& t) { return t.get_id() == ended; });
      if (worker == workers_.end()) continue;
      worker->join();
      workers_.erase(worker);
    }
    shared_->ended.clear();
    shared_->queue.push_back(std::move(task));
    if (shared_->idle > 0) {
      --shared_->idle;
    } else {
      workers_.emplace_back([shared = shared_] { work(shared, false); });
    }
  }
  shared_->wake.notify_one();
}

void TaskRuntime::work(const std::shared_ptr<Shared>& shared, bool resident) noexcept {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(shared->mutex);
      // A worker started for a burst of tasks ends with the last of them, so
      // a burst leaves no crowd of idle threads behind.
      if (shared->queue.empty() && !resident) {
        shared->ended.push_back(std::this_thread::get_id());
        return;
      }
      if (shared->queue.empty()) {
        ++shared->idle;
        shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
        // A task that arrived took one idle worker's place already.
        if (shared->queue.empty()) return;
      }
      task = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    try {
      task();
    } catch (const std::exception& failure) {
      log_error(std::string("A background task failed: ") + failure.what());
    } catch (...) {
      log_error("A background task failed.");
    }
    // Releasing the task here may release the runtime itself.
    task = nullptr;
  }
}

}  // namespace zorvane::lib
