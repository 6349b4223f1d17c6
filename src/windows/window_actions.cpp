/*
 * Carries out single actions on another application's window and reports each refusal as a fixed
 * text for the user. The actions that take handle text parse it first and then check that the
 * window still exists, since it may have closed after the page received its handle. Moving a
 * window also looks up the target monitor and computes a centred rectangle before anything is
 * changed.
 */
#include "windows/window_actions.hpp"

#include <algorithm>

#include "model/text_case.hpp"
#include "windows/monitor_list.hpp"
#include "windows/window_enumeration.hpp"

namespace zorvane::windows {

namespace {

Error error_of(std::string_view text) { return make_error(std::string(text)); }

// Lower bound first, then the work area: a work area smaller than the lower
// bound wins, so the window never spills out of it.
std::int32_t clamp_extent(std::int64_t extent, std::int32_t smallest, std::int32_t largest) {
  if (extent < smallest) extent = smallest;
  if (extent > largest) extent = largest;
  return static_cast<std::int32_t>(extent);
}

}  // namespace

Status activate_target_window(platform::Windows& windows, WindowHandle window) {
  if (!windows.is_window(window)) return error_of(action_text::kClosedBeforeActivation);
  // Restoring and raising are best effort and their results are dropped; only the foreground
  // request below decides whether activation succeeded.
  if (windows.is_minimised(window)) (void)windows.show(window, platform::ShowCommand::restore);
  (void)windows.bring_to_top(window);
  if (!windows.set_foreground(window)) return error_of(action_text::kFocusBlocked);
  return {};
}

Status minimize_target(platform::Windows& windows, std::string_view hwnd) {
  auto window = parse_window_handle(hwnd);
  if (!window) return std::move(window).take_error();
  if (!windows.is_window(*window)) return error_of(action_text::kNoLongerOpen);
  (void)windows.show(*window, platform::ShowCommand::minimise);
  return {};
}

Status close_target(platform::Windows& windows, std::string_view hwnd) {
  auto window = parse_window_handle(hwnd);
  if (!window) return std::move(window).take_error();
  if (!windows.is_window(*window)) return error_of(action_text::kAlreadyClosed);
  // Any refusal is a failure, whatever error code came with it.
  if (!windows.post_close(*window)) return error_of(action_text::kCloseRefused);
  return {};
}

// An 800 by 600 window in a 1920 by 1040 work area at 0,0 keeps its size and lands at 560,220,
// half of the 1120 and 440 left over. In a work area 200 wide, the width is first raised to 320
// and then cut to 200, so x equals the work area's left edge.
PlacedRect centre_in_work_area(const platform::Rect& window, std::int32_t work_x, std::int32_t work_y,
                               std::int32_t work_width, std::int32_t work_height) {
  // A negative work area counts as empty, which keeps the upper bound, and so the resulting size,
  // from going below zero.
  const std::int32_t largest_width = std::max<std::int32_t>(work_width, 0);
  const std::int32_t largest_height = std::max<std::int32_t>(work_height, 0);
  PlacedRect placed;
  // The subtraction is done in 64 bits because the edges of an extreme rectangle can lie further
  // apart than 32 bits can hold.
  placed.width = clamp_extent(std::int64_t{window.right} - window.left, kSmallestMovedWidth, largest_width);
  placed.height =
      clamp_extent(std::int64_t{window.bottom} - window.top, kSmallestMovedHeight, largest_height);
  placed.x = static_cast<std::int32_t>(work_x + (std::int64_t{largest_width} - placed.width) / 2);
  placed.y = static_cast<std::int32_t>(work_y + (std::int64_t{largest_height} - placed.height) / 2);
  return placed;
}

Status move_target_to_monitor(platform::Windows& windows, platform::Monitors& monitors, std::string_view hwnd,
                              std::uint64_t monitor_index) {
  auto window = parse_window_handle(hwnd);
  if (!window) return std::move(window).take_error();
  // The monitors are listed anew for each move, so an index that no longer matches an entry ends
  // here with the window untouched.
  const auto listed = list_monitors(monitors);
  const auto monitor = std::find_if(listed.begin(), listed.end(),
                                    [&](const MonitorEntry& m) { return m.index == monitor_index; });
  if (monitor == listed.end()) return error_of(action_text::kMonitorGone);
  if (!windows.is_window(*window)) return error_of(action_text::kNoLongerOpen);
  const auto rect = windows.window_rect(*window);
  if (!rect) return error_of(action_text::kBoundsUnreadable);
  const PlacedRect placed = centre_in_work_area(rect.value(), monitor->workX, monitor->workY,
                                                monitor->workWidth, monitor->workHeight);
  platform::PositionFlags flags;
  // The move changes only place and size: the window keeps its position in the stacking order and
  // does not take the focus.
  flags.keep_z_order = true;
  flags.no_activate = true;
  if (!windows.set_position(*window, placed.x, placed.y, placed.width, placed.height, flags)) {
    return error_of(action_text::kMoveRefused);
  }
  return {};
}

Result<bool> minimize_target_if_foreground(platform::Windows& windows, platform::Processes& processes,
                                           std::string_view hwnd) {
  auto window = parse_window_handle(hwnd);
  if (!window) return std::move(window).take_error();
  // Being closed or in the background is an ordinary answer of false, not an error; only
  // unreadable handle text gives an error.
  if (!windows.is_window(*window) || windows.foreground_window() != *window) return false;
  const std::uint32_t process_id = windows.owning_process(*window);
  if (const auto path = process_image_path(processes, process_id)) {
    // A prefix match on the lower-cased file name, so it covers more names than the exact
    // comparison in is_fortnite_running.
    if (model::to_ascii_lower(path_file_name(*path)).starts_with("fortniteclient")) return false;
  }
  (void)windows.show(*window, platform::ShowCommand::minimise);
  return true;
}

}  // namespace zorvane::windows
