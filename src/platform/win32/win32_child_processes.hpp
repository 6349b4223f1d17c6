#pragma once

// Programs started directly with CreateProcessW. A program waited for runs in
// a job that ends it, and all it started, when its time or output limit is
// passed or the program itself ends; it inherits only its three pipe ends.

#include "platform/child_processes.hpp"

namespace zorvane::platform::win32 {

class Win32ChildProcesses final : public ChildProcesses {
 public:
  WinResult<std::uint32_t> spawn(const std::u16string& executable,
                                 const std::vector<std::u16string>& arguments,
                                 const SpawnOptions& options) override;
  RunResult run_and_wait(const RunRequest& request) override;
};

}  // namespace zorvane::platform::win32
