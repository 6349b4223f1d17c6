/*
 * Reads the standard library's system clock for dates and its steady clock for measuring elapsed
 * time.
 */
#include "platform/posix/posix_clock.hpp"

namespace zorvane::platform::posix {

std::chrono::system_clock::time_point PosixClock::system_now() { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point PosixClock::steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace zorvane::platform::posix
