#pragma once

// The short-lived worker threads the desktop integration runs its COM and
// Windows Runtime work on: one per call, 2 MiB of stack, joined before the
// caller goes on. An exception that ends the body ends only the worker.

#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace zorvane::system {

inline constexpr std::size_t kWorkerStackBytes = 2 * 1024 * 1024;

enum class WorkerEnd { returned, stopped_unexpectedly };

// Runs the body on a new thread and waits for it. An error when the thread
// could not be created (the system's reason); stopped_unexpectedly when the
// body threw.
Result<WorkerEnd> run_worker(const std::function<void()>& body);

}  // namespace zorvane::system
