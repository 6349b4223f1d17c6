#include "lib/tessal/tessal_desktop.hpp"

#include "lib/desktop/window_commands.hpp"
#include "preview/preview_manager.hpp"
#include "windows/monitor_list.hpp"
#include "windows/window_actions.hpp"

namespace zorvane::lib {

TessalDesktop tessal_desktop(const shell::App& app) {
  if (auto* seam = app.try_state<TessalDesktop>()) return *seam;
  TessalDesktop made;
  auto* previews = app.try_state<PreviewManager>();
  if (previews != nullptr) {
    made.unregister_all_previews = [previews] { preview::unregister_all_previews(*previews); };
  }
  auto* state = app.try_state<DesktopState>();
  if (state == nullptr) return made;
  platform::Desktop* desktop = &state->desktop;
  made.foreground_window = [desktop]() -> std::optional<WindowHandle> {
    const auto foreground = desktop->windows.foreground_window();
    if (foreground == 0) return std::nullopt;
    return static_cast<WindowHandle>(foreground);
  };
  made.cursor_position = [desktop]() -> std::optional<CursorPoint> {
    auto point = desktop->cursor.cursor_position();
    // A failure that reports error 0 still gave a point: the origin.
    if (!point) return point.error().code == 0 ? std::optional(CursorPoint{0, 0}) : std::nullopt;
    return CursorPoint{point.value().x, point.value().y};
  };
  made.list_monitors = [desktop] {
    std::vector<MonitorArea> areas;
    for (const auto& m : windows::list_monitors(desktop->monitors)) {
      areas.push_back(
          {m.id, m.x, m.y, m.width, m.height, m.workX, m.workY, m.workWidth, m.workHeight, m.primary});
    }
    return areas;
  };
  made.activate_target_window = [desktop](WindowHandle target) {
    return windows::activate_target_window(desktop->windows, static_cast<windows::WindowHandle>(target));
  };
  return made;
}

}  // namespace zorvane::lib
