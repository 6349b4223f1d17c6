/*
 * Converts window handles to decimal text and back, refusing text that is malformed or out of
 * range with one fixed message.
 */
#include "windows/window_handle.hpp"

#include <limits>

namespace zorvane::windows {

std::string window_handle_text(WindowHandle handle) { return std::to_string(handle); }

Result<WindowHandle> parse_window_handle(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return make_error(std::string(kInvalidWindowText));
  // Accumulated as a magnitude so that the most negative value fits.
  constexpr std::uint64_t kLargestMagnitude = std::uint64_t{1} << 63;
  const std::uint64_t limit = negative ? kLargestMagnitude : kLargestMagnitude - 1;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return make_error(std::string(kInvalidWindowText));
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the magnitude never wraps. For a positive value,
    // 922337203685477580 may still take the digit 7, which gives the largest handle, but not 8.
    if (magnitude > (limit - digit) / 10) return make_error(std::string(kInvalidWindowText));
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<WindowHandle>(magnitude);
  // This magnitude has no positive signed counterpart, so it cannot go through the negation below.
  if (magnitude == kLargestMagnitude) return std::numeric_limits<WindowHandle>::min();
  return -static_cast<WindowHandle>(magnitude);
}

}  // namespace zorvane::windows
