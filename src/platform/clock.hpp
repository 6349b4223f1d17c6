#pragma once

#include <chrono>
#include <cstdint>

namespace zorvane::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time; it may stand before 1970 or jump.
  virtual std::chrono::system_clock::time_point system_now() = 0;
  // Monotonic time for intervals (double taps, summon guards).
  virtual std::chrono::steady_clock::time_point steady_now() = 0;
  // The precise wall clock as Windows counts it: 100-nanosecond intervals
  // since 1601-01-01 00:00:00 UTC (0 for anything earlier).
  virtual std::uint64_t precise_file_time() {
    constexpr std::int64_t kIntervalsTo1970 = 116'444'736'000'000'000;
    const auto intervals = std::chrono::floor<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
                               system_now().time_since_epoch())
                               .count();
    if (intervals < -kIntervalsTo1970) return 0;
    return static_cast<std::uint64_t>(intervals + kIntervalsTo1970);
  }
};

}  // namespace zorvane::platform
