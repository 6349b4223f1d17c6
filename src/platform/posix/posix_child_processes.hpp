#pragma once

// Child processes on Linux: the same contract as on Windows, with the
// executable a POSIX path and each argument one argv entry.

#include "platform/child_processes.hpp"

namespace zorvane::platform {

class PosixChildProcesses final : public ChildProcesses {
 public:
  WinResult<std::uint32_t> spawn(const std::u16string& executable,
                                 const std::vector<std::u16string>& arguments,
                                 const SpawnOptions& options) override;
  RunResult run_and_wait(const RunRequest& request) override;
};

}  // namespace zorvane::platform
