#pragma once

#include "platform/random_names.hpp"

namespace zorvane::platform::win32 {

// Names drawn from the system's generator (BCryptGenRandom), which needs no
// lock of ours between threads.
class Win32RandomNames final : public RandomNames {
 public:
  std::string alphanumeric(std::size_t length) override;
};

}  // namespace zorvane::platform::win32
