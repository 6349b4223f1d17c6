#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

struct SpawnOptions {
  // No console window (CREATE_NO_WINDOW).
  bool no_window = false;
};

// A program started and waited for: standard input empty and closed, no
// window, both outputs captured.
struct RunRequest {
  std::u16string executable;
  std::vector<std::u16string> arguments;
  // Added to (or replacing in) the inherited environment.
  std::vector<std::pair<std::u16string, std::u16string>> extra_environment;
  // Each output may hold at most this many bytes; one more fails the run.
  std::size_t output_limit = 4 * 1024 * 1024;
  // After this the child is ended and the run fails.
  std::chrono::milliseconds time_limit{15000};
};

struct RunOutcome {
  std::uint32_t exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// A failed run: the start's own error, "timeout" (1460) when it outlived its
// time limit, "not enough memory" (8) when an output passed its limit.
using RunResult = WinResult<RunOutcome>;

// Starting another program directly, without the shell: the executable and
// each argument are passed as they are, never through a command interpreter.
class ChildProcesses {
 public:
  virtual ~ChildProcesses() = default;

  // Starts the program and returns its process id without waiting for it; its
  // handles are released at once.
  virtual WinResult<std::uint32_t> spawn(const std::u16string& executable,
                                         const std::vector<std::u16string>& arguments,
                                         const SpawnOptions& options) = 0;
  // Starts the program and waits until it ends, reading both outputs at once.
  virtual RunResult run_and_wait(const RunRequest& request) = 0;
};

}  // namespace zorvane::platform
