#pragma once

// Where the Tessal goes and how large it is, for each mode, as a pure
// computation over the monitors, the cursor, the scale and the settings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/tessal/tessal_desktop.hpp"
#include "settings/app_settings.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

struct PlacementInput {
  std::vector<MonitorArea> monitors;
  // Read only with open_on_cursor_monitor; none when the read failed.
  std::optional<CursorPoint> cursor;
  bool open_on_cursor_monitor = false;
  std::optional<std::string> tessal_monitor;
  std::string dock_size;
  std::string dock_edge;
  std::optional<std::int32_t> trigger_x;
  std::optional<std::int32_t> trigger_y;
  // None when the window could not tell its scale.
  std::optional<double> scale;
};

struct Placement {
  shell::PhysicalSize size;
  shell::PhysicalPosition position;
  bool operator==(const Placement&) const = default;
};

// None when no monitor can be chosen: the window is then left alone.
std::optional<Placement> compute_tessal_placement(const PlacementInput& input, TessalMode mode);

void place_tessal_window(const shell::App& app, const TessalDesktop& desktop, const shell::Window& window,
                         const settings::AppSettings& settings, TessalMode mode);
void place_tessal_from_settings(const shell::App& app, const TessalDesktop& desktop, TessalMode mode);
void place_tessal_from_settings(const shell::App& app, TessalMode mode);

}  // namespace zorvane::lib
