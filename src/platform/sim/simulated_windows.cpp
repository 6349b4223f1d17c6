// The simulated desktop's top-level windows: their state, show commands, focus and placement.

#include <algorithm>
#include <string>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

// Answers window queries and carries out window commands on the scenario's list, whose order is
// the stacking order. Each call takes the lock and passes through enter() before it looks up the
// window. Queries with a plain return type give false, zero or empty text both for a fault and for
// an unknown window, while the others return an error. Commands change the window's record, and
// some also raise it in the list or change the scenario's foreground window, which later queries
// then see.
TopLevelWindows SimulatedDesktop::top_level_windows() {
  std::lock_guard lock(mutex_);
  TopLevelWindows out;
  // Starts at the maximum, meaning no cut; enter() gets its address and can lower it.
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  auto failure = enter("top_level_windows", "", &limit);
  out.handles.reserve(scenario_.windows.size() + 1);
  // The Tessal is a top-level window like any other; it sits above the rest.
  if (scenario_.tessal.handle != no_window && scenario_.tessal.visible)
    out.handles.push_back(scenario_.tessal.handle);
  for (const auto& window : scenario_.windows) out.handles.push_back(window.handle);
  // The cut counts the Tessal: with it visible, three windows and a limit of 2, the Tessal and the
  // first window remain. The shortened list is returned together with the failure.
  if (out.handles.size() > limit) out.handles.resize(limit);
  out.failure = std::move(failure);
  return out;
}

bool SimulatedDesktop::is_window(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_window", window)) return false;
  return find(window) != nullptr;
}

std::uint32_t SimulatedDesktop::owning_process(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("owning_process", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? found->process_id : 0;
}

WinResult<Rect> SimulatedDesktop::window_rect(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("window_rect", window)) return *fault;
  const SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  return visible_rect(*found);
}

std::uint64_t SimulatedDesktop::extended_style(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("extended_style", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? found->ex_style : 0;
}

WinResult<std::uint32_t> SimulatedDesktop::cloaked(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("cloaked", window)) return *fault;
  const SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->cloak_query_fails) return win_error(win_code::invalid_parameter);
  // Zero is a successful answer here, distinct from a query that fails.
  return found->cloaked;
}

bool SimulatedDesktop::is_visible(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_visible", window)) return false;
  const SimWindow* found = find(window);
  return found != nullptr && found->visible;
}

bool SimulatedDesktop::is_minimised(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_minimised", window)) return false;
  const SimWindow* found = find(window);
  return found != nullptr && found->minimised;
}

bool SimulatedDesktop::is_maximised(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_maximised", window)) return false;
  const SimWindow* found = find(window);
  // A minimised window does not count as maximised, but its maximised flag is kept so that
  // restoring it can bring that state back.
  return found != nullptr && found->maximised && !found->minimised;
}

std::uint32_t SimulatedDesktop::dpi(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("dpi", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? found->dpi : 0;
}

// Counts UTF-16 units without a terminator, so title needs a capacity one larger to return the
// whole text.
std::int64_t SimulatedDesktop::title_length(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("title_length", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? static_cast<std::int64_t>(found->title.size()) : 0;
}

std::u16string SimulatedDesktop::title(WindowHandle window, std::size_t capacity) {
  std::lock_guard lock(mutex_);
  if (enter("title", window)) return {};
  const SimWindow* found = find(window);
  // Zero must be caught here, because capacity - 1 would wrap to the largest size and return the
  // full title.
  if (found == nullptr || capacity == 0) return {};
  // One unit of the capacity is set aside for a terminator: "Notes" with capacity 6 comes back
  // whole, with capacity 5 as "Note".
  return found->title.substr(0, capacity - 1);
}

std::u16string SimulatedDesktop::class_name(WindowHandle window, std::size_t capacity) {
  std::lock_guard lock(mutex_);
  if (enter("class_name", window)) return {};
  const SimWindow* found = find(window);
  if (found == nullptr || capacity == 0) return {};
  // The same rule as for title: "Button" with capacity 4 gives "But".
  return found->class_name.substr(0, capacity - 1);
}

// The result says whether the window was visible before the call, not whether the command worked.
bool SimulatedDesktop::show(WindowHandle window, ShowCommand command) {
  // Indexed by the command's numeric value, so the order must match ShowCommand, and a new command
  // needs a name here as well as a case below.
  static constexpr const char* kNames[] = {"restore", "minimise"};
  std::lock_guard lock(mutex_);
  // A fault is held back rather than returned at once, because the earlier visibility still has to
  // be reported.
  const auto fault = enter("show", decimal(window) + "," + kNames[static_cast<int>(command)]);
  SimWindow* found = find(window);
  if (found == nullptr) return false;
  const bool was_visible = found->visible;
  // A window of higher rights does not take show commands from this program.
  if (fault || found->elevated) return was_visible;
  switch (command) {
    case ShowCommand::restore:
      // Undoes one state at a time: a window both minimised and maximised comes back maximised,
      // and a second restore makes it normal.
      if (found->minimised)
        found->minimised = false;
      else
        found->maximised = false;
      found->visible = true;
      break;
    case ShowCommand::minimise:
      found->minimised = true;
      found->visible = true;
      // Only minimising touches the foreground; restoring leaves both focus and stacking order as
      // they were.
      pass_foreground_on(window);
      break;
  }
  return was_visible;
}

WinStatus SimulatedDesktop::bring_to_top(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("bring_to_top", window)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->elevated) return win_error(win_code::access_denied);
  // Changes the stacking order only; the foreground window stays the same.
  raise(window);
  return {};
}

WinStatus SimulatedDesktop::set_foreground(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("set_foreground", window)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  // A window that refuses focus is rejected here, though bring_to_top would still raise it.
  if (found->refuses_focus || found->elevated) return win_error(win_code::access_denied);
  raise(window);
  scenario_.foreground = window;
  return {};
}

WindowHandle SimulatedDesktop::foreground_window() {
  std::lock_guard lock(mutex_);
  if (enter("foreground_window", "")) return no_window;
  return scenario_.foreground;
}

WinStatus SimulatedDesktop::post_close(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("post_close", window)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->elevated) return win_error(win_code::access_denied);
  // The request is delivered; whether the window goes is the application's choice.
  if (found->close_behaviour == CloseBehaviour::closes && window != scenario_.tessal.handle)
    remove_window(window);
  // Also reached when the window stays open, so success does not mean it closed; is_window tells.
  return {};
}

WinStatus SimulatedDesktop::set_position(WindowHandle window, std::int32_t x, std::int32_t y,
                                         std::int32_t width, std::int32_t height, PositionFlags flags) {
  std::lock_guard lock(mutex_);
  const std::string target = decimal(window) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                             std::to_string(width) + "," + std::to_string(height);
  if (auto fault = enter("set_position", target)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->elevated) return win_error(win_code::access_denied);
  Rect& bounds = found->bounds;
  // The old size must be read before the edges move. With left 100 and right 500 the width is 400;
  // moving to x = 300 first would make it 200.
  const std::int32_t old_width = bounds.right - bounds.left;
  const std::int32_t old_height = bounds.bottom - bounds.top;
  if (!flags.keep_position) {
    bounds.left = x;
    bounds.top = y;
  }
  const std::int32_t new_width = flags.keep_size ? old_width : width;
  const std::int32_t new_height = flags.keep_size ? old_height : height;
  // Both far edges are recomputed even for a pure move: with the size kept, left 300 and width 400
  // give right 700.
  bounds.right = bounds.left + new_width;
  bounds.bottom = bounds.top + new_height;
  // Raising reorders the list under `found`: read its focus rule first.
  const bool takes_focus = !found->refuses_focus;
  if (!flags.keep_z_order) raise(window);
  // A window that refuses focus is still moved and the call succeeds, unlike set_foreground, which
  // returns an error.
  if (!flags.no_activate && takes_focus) scenario_.foreground = window;
  return {};
}

}  // namespace zorvane::platform::sim
