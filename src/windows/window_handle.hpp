#pragma once

// The text form of a window handle that the page receives in each window entry
// and sends back to act on that window.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/windows.hpp"

namespace zorvane::windows {

using platform::WindowHandle;

inline constexpr std::string_view kInvalidWindowText = "The selected window is no longer valid.";

// Decimal, "-" for a negative value, no "+", no leading zeros.
std::string window_handle_text(WindowHandle handle);

// Exactly an optional "+" or "-" and one or more ASCII digits within the signed
// 64-bit range; leading zeros are accepted. Whether such a window exists is the
// caller's question.
Result<WindowHandle> parse_window_handle(std::string_view text);

}  // namespace zorvane::windows
