#pragma once

#include <chrono>

namespace zorvane::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time; it may stand before 1970 or jump.
  virtual std::chrono::system_clock::time_point system_now() = 0;
  // Monotonic time for intervals (double taps, summon guards).
  virtual std::chrono::steady_clock::time_point steady_now() = 0;
};

}  // namespace zorvane::platform
