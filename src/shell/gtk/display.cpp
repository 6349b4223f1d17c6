/*
 * Reads monitors and pointer from GDK's default display and reports them in physical pixels, by
 * multiplying GDK's coordinates by a monitor's scale factor. Watching works separately: one
 * callback on the heap is shared by the signal handlers of the display and its monitors. It
 * carries no detail, so a caller has to read the list again to learn what changed. Without a
 * display the list is empty and watching does nothing, while the pointer query returns an error.
 */
#include <gtk/gtk.h>

#include "shell/gtk/gtk_backend.hpp"

namespace zorvane::shell::gtk {

namespace {

// With scale 2 the point (960, 540) becomes (1920, 1080).
PhysicalPosition physical(int x, int y, int scale) { return {x * scale, y * scale}; }
PhysicalSize physical_size(int width, int height, int scale) {
  return {static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

using Changed = std::function<void()>;

// Connected swapped, so the callback pointer arrives as the first argument and the signal's own
// arguments can be ignored.
void on_changed(gpointer changed) { (*static_cast<Changed*>(changed))(); }

void watch_monitor(GdkMonitor* monitor, Changed* changed) {
  g_signal_connect_swapped(monitor, "notify::geometry", G_CALLBACK(on_changed), changed);
  g_signal_connect_swapped(monitor, "notify::workarea", G_CALLBACK(on_changed), changed);
  g_signal_connect_swapped(monitor, "notify::scale-factor", G_CALLBACK(on_changed), changed);
}

}  // namespace

void watch_display_monitors(std::function<void()> changed) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !changed) return;
  // Lives as long as the display, which is the process.
  auto* held = new Changed(std::move(changed));
  // Monitors already present raise no "monitor-added", so they are connected here.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    watch_monitor(gdk_display_get_monitor(display, i), held);
  // Not swapped: the handler needs the new monitor, to watch it too before reporting the change.
  g_signal_connect(display, "monitor-added", G_CALLBACK(+[](GdkDisplay*, GdkMonitor* monitor, gpointer data) {
                     auto* held_changed = static_cast<Changed*>(data);
                     watch_monitor(monitor, held_changed);
                     (*held_changed)();
                   }),
                   held);
  g_signal_connect_swapped(display, "monitor-removed", G_CALLBACK(on_changed), held);
}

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
  // The scale is that of the monitor GDK finds for the pointer's position, or 1 when it finds
  // none.
  const int scale = monitor != nullptr ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
  return physical(x, y, scale);
}

}  // namespace zorvane::shell::gtk
