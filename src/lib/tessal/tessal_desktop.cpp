/*
 * Binds the Tessal's desktop functions to the program's desktop, turning its handles, points and
 * monitor records into this library's own types. The lambdas that need the desktop state share
 * ownership of it, so it lives as long as any copy of them. The preview lambda captures nothing
 * and finds its manager through the app passed to it.
 */
#include "lib/tessal/tessal_desktop.hpp"

#include "preview/preview_manager.hpp"
#include "windows/monitor_list.hpp"
#include "windows/window_actions.hpp"

namespace zorvane::lib {

TessalDesktop program_tessal_desktop(std::shared_ptr<const DesktopState> desktop) {
  TessalDesktop made;
  made.foreground_window = [desktop]() -> std::optional<WindowHandle> {
    const auto foreground = desktop->desktop.windows.foreground_window();
    if (foreground == 0) return std::nullopt;
    return static_cast<WindowHandle>(foreground);
  };
  made.cursor_position = [desktop]() -> std::optional<CursorPoint> {
    auto point = desktop->desktop.cursor.cursor_position();
    // A failure that reports error 0 still gave a point: the origin.
    if (!point) return point.error().code == 0 ? std::optional(CursorPoint{0, 0}) : std::nullopt;
    return CursorPoint{point.value().x, point.value().y};
  };
  made.list_monitors = [desktop] {
    std::vector<MonitorArea> areas;
    for (const auto& m : windows::list_monitors(desktop->desktop.monitors)) {
      // Filled by position, so the order must follow the members of MonitorArea: the eight
      // coordinates and lengths share one type, and a swap would still compile.
      areas.push_back(
          {m.id, m.x, m.y, m.width, m.height, m.workX, m.workY, m.workWidth, m.workHeight, m.primary});
    }
    return areas;
  };
  made.activate_target_window = [desktop](WindowHandle target) {
    return windows::activate_target_window(desktop->desktop.windows,
                                           static_cast<windows::WindowHandle>(target));
  };
  made.unregister_all_previews = [](const shell::App& app) {
    preview::unregister_all_previews(app.state<PreviewManager>());
  };
  return made;
}

const TessalDesktop& tessal_desktop(const shell::App& app) { return app.state<TessalDesktop>(); }

}  // namespace zorvane::lib
