#pragma once

// The shell's backend on a real display: GTK 3 windows holding a WebKitGTK
// 4.1 web view, the GLib main loop, the application scheme serving the
// embedded front end, and the page bridge.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/backend.hpp"

namespace zorvane::shell::gtk {

// Fails when no display can be opened; takes the automation decision of
// prepare_automation_from_environment().
Result<std::unique_ptr<Backend>> make_gtk_backend();

// The real display's monitors and pointer, in physical pixels, for the
// simulated desktop of a Linux run. Main thread, after the backend started.
struct DisplayMonitor {
  std::string name;  // the output's name ("HDMI-1"), or "monitor-<n>"
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_position;
  PhysicalSize work_size;
  double scale_factor = 1.0;
  bool primary = false;
};

std::vector<DisplayMonitor> display_monitors();
Result<PhysicalPosition> pointer_position();
// Main thread: `changed` runs on the main loop whenever a monitor is added,
// removed, moved or resized, or its work area changes, for the process's life.
void watch_display_monitors(std::function<void()> changed);

}  // namespace zorvane::shell::gtk
