#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

class Processes {
 public:
  virtual ~Processes() = default;

  // This program's own process id.
  virtual std::uint32_t current_process_id() = 0;
  // Ids of the running processes, at most `capacity` of them.
  virtual WinResult<std::vector<std::uint32_t>> process_ids(std::size_t capacity) = 0;
  // The Win32 form of the process's image path as raw UTF-16.
  virtual WinResult<std::u16string> image_path(std::uint32_t process_id) = 0;
};

}  // namespace zorvane::platform
