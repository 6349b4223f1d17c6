// The simulated desktop's monitors and cursor, from the scenario or the real display.

#include <limits>
#include <vector>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

MonitorWalk SimulatedDesktop::monitors() {
  std::lock_guard lock(mutex_);
  MonitorWalk walk;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  walk.failure = enter("monitors", "", &limit);
  for (const auto& monitor : current_monitors()) walk.handles.push_back(monitor.handle);
  if (walk.handles.size() > limit) walk.handles.resize(limit);
  return walk;
}

WinResult<MonitorInfo> SimulatedDesktop::monitor_info(MonitorHandle monitor) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("monitor_info", monitor)) return *fault;
  for (const auto& candidate : current_monitors()) {
    if (candidate.handle != monitor) continue;
    if (candidate.info_fails) return win_error(win_code::invalid_parameter);
    return candidate.info;
  }
  return win_error(win_code::invalid_handle);
}

// ----- Cursor -----

WinResult<Point> SimulatedDesktop::cursor_position() {
  CursorProvider provider;
  {
    std::lock_guard lock(mutex_);
    if (auto fault = enter("cursor_position", "")) return *fault;
    if (!cursor_provider_) return scenario_.cursor;
    provider = cursor_provider_;
  }
  // A real pointer may have to wait for the main loop, which may itself be
  // waiting for this desktop: it is read outside the model's lock.
  if (auto point = provider()) return *point;
  return win_error(win_code::access_denied);
}

}  // namespace zorvane::platform::sim
