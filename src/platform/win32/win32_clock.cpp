/*
 * Answers wall-clock and steady time from the standard clocks, and joins the two halves of the
 * system's precise file time into one count of 100-nanosecond steps.
 */
#include "platform/win32/win32_clock.hpp"

#include <windows.h>

namespace zorvane::platform::win32 {

std::chrono::system_clock::time_point Win32Clock::system_now() { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point Win32Clock::steady_now() { return std::chrono::steady_clock::now(); }

std::uint64_t Win32Clock::precise_file_time() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace zorvane::platform::win32
