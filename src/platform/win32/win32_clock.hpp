#pragma once

#include "platform/clock.hpp"

namespace zorvane::platform::win32 {

// The standard clocks (the steady one counts QueryPerformanceCounter) and the
// system's precise file time.
class Win32Clock final : public Clock {
 public:
  std::chrono::system_clock::time_point system_now() override;
  std::chrono::steady_clock::time_point steady_now() override;
  std::uint64_t precise_file_time() override;
};

}  // namespace zorvane::platform::win32
