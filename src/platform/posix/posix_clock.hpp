/*
 * Declares the Clock that answers from the real clocks and keeps no state itself.
 */
#pragma once

#include "platform/clock.hpp"

namespace zorvane::platform::posix {

class PosixClock final : public Clock {
 public:
  std::chrono::system_clock::time_point system_now() override;
  std::chrono::steady_clock::time_point steady_now() override;
};

}  // namespace zorvane::platform::posix
