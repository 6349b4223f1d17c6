#pragma once

// What the Tessal needs of the desktop beyond its own window: the foreground
// window, the cursor, the monitors, handing the foreground to another window
// and clearing the live previews. Made once from the program's desktop and
// registered beside it; each operation on the Tessal looks it up once and
// hands it down.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "lib/core/managed_states.hpp"
#include "lib/desktop/window_commands.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

struct MonitorArea {
  std::string id;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t work_x = 0;
  std::int32_t work_y = 0;
  std::int32_t work_width = 0;
  std::int32_t work_height = 0;
  bool primary = false;
};

struct CursorPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct TessalDesktop {
  // The current foreground window, or none (a null handle).
  std::function<std::optional<WindowHandle>()> foreground_window;
  // None when the cursor cannot be read.
  std::function<std::optional<CursorPoint>()> cursor_position;
  // Primary first, then by x, then by y.
  std::function<std::vector<MonitorArea>()> list_monitors;
  std::function<Status(WindowHandle)> activate_target_window;
  std::function<void(const shell::App& app)> unregister_all_previews;
};

// The seam over the program's desktop and the application's preview manager.
TessalDesktop program_tessal_desktop(std::shared_ptr<const DesktopState> desktop);

// The registered seam (a test may have put a scripted one in its place).
const TessalDesktop& tessal_desktop(const shell::App& app);

}  // namespace zorvane::lib
