/*
 * Computes the main window's size and position and applies them. The computation picks a monitor,
 * scales the mode's logical size, caps it by the work area, then centres the window, docks it at
 * an edge or holds it at the stored trigger position. The placing functions gather settings,
 * monitors, cursor and scale for it, then set the size before the position.
 */
#include "lib/tessal/tessal_placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

namespace {

struct LogicalSize {
  double width;
  double height;
};

// Sizes before scaling. Only compact looks at dock_size, where any text but small and large gives
// 56; unknown leaves the switch and gets the 760 square.
LogicalSize logical_size(TessalMode mode, std::string_view dock_size) {
  switch (mode) {
    case TessalMode::tessal:
      return {1380, 860};
    case TessalMode::panel:
      return {1220, 820};
    case TessalMode::orbit:
      return {520, 520};
    case TessalMode::compact:
      if (dock_size == "small") return {48, 48};
      if (dock_size == "large") return {72, 72};
      return {56, 56};
    case TessalMode::unknown:
      break;
  }
  return {760, 760};
}

// std::round takes halves away from zero.
std::uint32_t physical_length(double logical, double scale) {
  const double rounded = std::round(logical * scale);
  // Negated so that NaN gives 0 too. Both bounds are checked before the cast, because converting a
  // double outside the integer's range is undefined.
  if (!(rounded > 0)) return 0;
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(rounded);
}

// Leaves 16 pixels of the work area free but never goes below 128: 1080 gives 1064, 145 gives 129,
// and 144 or less, even a negative length, gives 128. Testing first keeps a negative difference
// from wrapping in the cast.
std::uint32_t size_limit(std::int32_t work_length) {
  return work_length >= 145 ? static_cast<std::uint32_t>(work_length - 16) : 128u;
}

std::int32_t to_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The right and bottom edges are excluded, so a monitor at 0 with width 1920 holds 1919 but not
// 1920, which belongs to a neighbour starting there. The 64-bit sums cannot overflow.
bool holds(const MonitorArea& monitor, CursorPoint point) {
  const std::int64_t px = point.x;
  const std::int64_t py = point.y;
  return monitor.x <= px && px < std::int64_t{monitor.x} + monitor.width && monitor.y <= py &&
         py < std::int64_t{monitor.y} + monitor.height;
}

// With the cursor rule on, the stored monitor is not consulted, even if the cursor is unknown or
// outside the monitors; both rules fall back to the primary one. The result points into
// input.monitors and is valid only while that vector is unchanged.
const MonitorArea* choose_monitor(const PlacementInput& input) {
  const auto& monitors = input.monitors;
  if (input.open_on_cursor_monitor) {
    if (input.cursor) {
      for (const auto& monitor : monitors) {
        if (holds(monitor, *input.cursor)) return &monitor;
      }
    }
  } else if (input.tessal_monitor) {
    for (const auto& monitor : monitors) {
      if (monitor.id == *input.tessal_monitor) return &monitor;
    }
  }
  for (const auto& monitor : monitors) {
    if (monitor.primary) return &monitor;
  }
  return nullptr;
}

// A range that the trigger does not fit in keeps it at the area's start.
std::int64_t hold_within(std::int64_t value, std::int64_t low, std::int64_t high) {
  if (high < low) return low;
  return std::clamp(value, low, high);
}

}  // namespace

std::optional<Placement> compute_tessal_placement(const PlacementInput& input, TessalMode mode) {
  const MonitorArea* chosen = choose_monitor(input);
  if (chosen == nullptr) return std::nullopt;

  double scale = input.scale.value_or(1.0);
  if (!(scale >= 1.0)) scale = 1.0;  // also catches NaN
  scale = std::min(3.0, scale);

  const LogicalSize logical = logical_size(mode, input.dock_size);
  // Panel at scale 1.5 on a 1920 by 1040 work area wants 1830 by 1230; the limits are 1904 and
  // 1024, so it becomes 1830 by 1024, centred 45 pixels from the left and 8 from the top.
  const std::uint32_t width = std::min(size_limit(chosen->work_width), physical_length(logical.width, scale));
  const std::uint32_t height =
      std::min(size_limit(chosen->work_height), physical_length(logical.height, scale));
  const std::int64_t margin = static_cast<std::int64_t>(std::round(12.0 * scale));

  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::int64_t work_x = chosen->work_x;
  const std::int64_t work_y = chosen->work_y;
  const std::int64_t work_w = chosen->work_width;
  const std::int64_t work_h = chosen->work_height;
  std::int64_t x = 0;
  std::int64_t y = 0;

  if (mode != TessalMode::compact) {
    x = work_x + (work_w - w) / 2;
    y = work_y + (work_h - h) / 2;
  } else if (input.trigger_x && input.trigger_y) {
    const std::int64_t tx = *input.trigger_x;
    const std::int64_t ty = *input.trigger_y;
    const MonitorArea* target = chosen;
    for (const auto& monitor : input.monitors) {
      const std::int64_t mx = monitor.work_x;
      const std::int64_t my = monitor.work_y;
      // Reaches one window size beyond the left and top, so a trigger partly off that side still
      // matches. The first match in list order wins; without one the chosen monitor stays. With a
      // work area from 0 to 1920 and a width of 56, a stored x of 1900 matches and is held at
      // 1864.
      if (mx - w <= tx && tx < mx + monitor.work_width && my - h <= ty && ty < my + monitor.work_height) {
        target = &monitor;
        break;
      }
    }
    x = hold_within(tx, target->work_x, std::int64_t{target->work_x} + target->work_width - w);
    y = hold_within(ty, target->work_y, std::int64_t{target->work_y} + target->work_height - h);
  } else if (input.dock_edge == "top") {
    x = work_x + (work_w - w) / 2;
    y = work_y + margin;
  } else if (input.dock_edge == "left") {
    x = work_x + margin;
    y = work_y + (work_h - h) / 2;
  } else if (input.dock_edge == "right") {
    x = work_x + work_w - w - margin;
    y = work_y + (work_h - h) / 2;
  } else {
    // Any other edge text docks at the bottom: 56 square at scale 1 on 1920 by 1040 lands at 932,
    // 972.
    x = work_x + (work_w - w) / 2;
    y = work_y + work_h - h - margin;
  }
  return Placement{{width, height}, {to_i32(x), to_i32(y)}};
}

void place_tessal_window(const shell::App& app, const TessalDesktop& desktop, const shell::Window& window,
                         const settings::AppSettings& settings, TessalMode mode) {
  PlacementInput input;
  input.monitors = desktop.list_monitors();
  input.open_on_cursor_monitor = settings.open_on_cursor_monitor;
  if (settings.open_on_cursor_monitor) input.cursor = desktop.cursor_position();
  input.tessal_monitor = settings.tessal_monitor;
  input.dock_size = settings.dock_size;
  input.dock_edge = settings.dock_edge;
  input.trigger_x = settings.trigger_x;
  input.trigger_y = settings.trigger_y;
  auto scale = window.scale_factor();
  if (scale) input.scale = scale.value();
  auto placement = compute_tessal_placement(input, mode);
  if (!placement) return;
  (void)window.set_size(placement->size);
  // Noted before the move, so is_program_position already knows the position when the window gets
  // there.
  note_program_position(app, placement->position);
  (void)window.set_position(placement->position);
}

void place_tessal_from_settings(const shell::App& app, const TessalDesktop& desktop, TessalMode mode) {
  auto window = main_webview_window(app);
  if (!window) return;
  // A poisoned settings lock leaves the window where it is.
  const auto settings = app.state<settings::SettingsStore>().read_settings();
  if (settings) place_tessal_window(app, desktop, *window, settings.value(), mode);
}

void place_tessal_from_settings(const shell::App& app, TessalMode mode) {
  place_tessal_from_settings(app, tessal_desktop(app), mode);
}

}  // namespace zorvane::lib
