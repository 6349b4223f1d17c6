/*
 * Runs a callable on a thread of fixed stack size and turns an exception from it into a WorkerEnd
 * value, with a line on stderr.
 */
#include "system/worker_thread.hpp"

#include <cstdio>

#include "platform/sized_thread.hpp"

namespace zorvane::system {

Result<WorkerEnd> run_worker(const std::function<void()>& body) {
  WorkerEnd end = WorkerEnd::returned;
  // The captures by reference rely on the thread being joined before this call returns.
  auto started = platform::run_on_sized_thread(kWorkerStackBytes, "", [&body, &end] {
    try {
      body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "A desktop worker thread stopped: %s\n", error.what());
      end = WorkerEnd::stopped_unexpectedly;
    } catch (...) {
      std::fprintf(stderr, "A desktop worker thread stopped.\n");
      end = WorkerEnd::stopped_unexpectedly;
    }
  });
  if (!started) return std::move(started).take_error();
  return end;
}

}  // namespace zorvane::system
