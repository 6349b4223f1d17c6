#pragma once

// What the page can do to another application's window, named by its handle
// text: bring it to the front, minimise, close, move to a monitor.

#include <string_view>

#include "common/result.hpp"
#include "platform/monitors.hpp"
#include "platform/processes.hpp"
#include "platform/windows.hpp"
#include "windows/window_handle.hpp"

namespace zorvane::windows {

namespace action_text {
inline constexpr std::string_view kClosedBeforeActivation =
    "That window closed before it could be activated.";
inline constexpr std::string_view kFocusBlocked =
    "Windows blocked focus for this elevated or protected application.";
inline constexpr std::string_view kNoLongerOpen = "That window is no longer open.";
inline constexpr std::string_view kAlreadyClosed = "That window is already closed.";
inline constexpr std::string_view kCloseRefused = "Windows refused the close request.";
inline constexpr std::string_view kMonitorGone = "That monitor is no longer connected.";
inline constexpr std::string_view kBoundsUnreadable = "The window bounds could not be read.";
inline constexpr std::string_view kMoveRefused = "Windows refused to move that protected window.";
}  // namespace action_text

inline constexpr std::int32_t kSmallestMovedWidth = 320;
inline constexpr std::int32_t kSmallestMovedHeight = 240;

// Restores a minimised window, raises it, then makes it the foreground window.
Status activate_target_window(platform::Windows& windows, WindowHandle window);

Status minimize_target(platform::Windows& windows, std::string_view hwnd);
Status close_target(platform::Windows& windows, std::string_view hwnd);
Status move_target_to_monitor(platform::Windows& windows, platform::Monitors& monitors, std::string_view hwnd,
                              std::uint64_t monitor_index);
// True when the window was the foreground window and has been minimised; the
// game client is never minimised this way.
Result<bool> minimize_target_if_foreground(platform::Windows& windows, platform::Processes& processes,
                                           std::string_view hwnd);

struct PlacedRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PlacedRect&) const = default;
};

// The window's size clamped to the work area (and to at least 320 by 240 where
// the work area has room for that), centred in the work area.
PlacedRect centre_in_work_area(const platform::Rect& window, std::int32_t work_x, std::int32_t work_y,
                               std::int32_t work_width, std::int32_t work_height);

}  // namespace zorvane::windows
