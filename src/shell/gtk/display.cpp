#include <gtk/gtk.h>

#include "shell/gtk/gtk_backend.hpp"

namespace zorvane::shell::gtk {

namespace {

PhysicalPosition physical(int x, int y, int scale) { return {x * scale, y * scale}; }
PhysicalSize physical_size(int width, int height, int scale) {
  return {static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

}  // namespace

std::vector<DisplayMonitor> display_monitors() {
  std::vector<DisplayMonitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    GdkRectangle geometry, work;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    DisplayMonitor out;
    const char* model = gdk_monitor_get_model(monitor);
    out.name = model != nullptr && *model != '\0' ? model : "monitor-" + std::to_string(i);
    out.position = physical(geometry.x, geometry.y, scale);
    out.size = physical_size(geometry.width, geometry.height, scale);
    out.work_position = physical(work.x, work.y, scale);
    out.work_size = physical_size(work.width, work.height, scale);
    out.scale_factor = scale;
    out.primary = gdk_monitor_is_primary(monitor);
    monitors.push_back(std::move(out));
  }
  return monitors;
}

Result<PhysicalPosition> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return make_error("no display");
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return make_error("the display has no pointer");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor != nullptr ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
  return physical(x, y, scale);
}

}  // namespace zorvane::shell::gtk
