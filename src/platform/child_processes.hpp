#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

// Starting another program directly, without the shell: the executable and
// each argument are passed as they are, never through a command interpreter.
class ChildProcesses {
 public:
  virtual ~ChildProcesses() = default;

  // Starts the program and returns its process id without waiting for it.
  virtual WinResult<std::uint32_t> spawn(const std::u16string& executable, const std::vector<std::u16string>& arguments,
                                         const std::u16string& working_folder) = 0;
};

}  // namespace zorvane::platform
