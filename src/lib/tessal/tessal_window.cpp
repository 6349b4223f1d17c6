/*
 * Switches the main window between its modes, parks it when hidden and remembers which window to
 * give the foreground back to. Showing traces the step, stores the mode, places the window, shows
 * it and tells the page; hiding and collapsing also schedule a memory release. The state shared
 * between calls lives in the app behind locks. The public functions look up the desktop functions
 * once and pass them to the internal overloads.
 */
#include "lib/tessal/tessal_window.hpp"

#include <chrono>

#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_desktop.hpp"
#include "lib/tessal/tessal_placement.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

namespace {

// The counter rises even when the same mode is stored again, because release_memory_when_settled
// compares counts, not modes. A poisoned lock leaves both untouched.
void set_window_mode_state(const shell::App& app, TessalMode mode) {
  auto stored = app.state<WindowModeState>().mode.write();
  if (stored.poisoned()) return;
  *stored = mode;
  app.state<WindowModeState>().changes.fetch_add(1);
}

// Long enough for the page's collapse frames to end and their layers to go.
constexpr std::chrono::milliseconds kMemoryReleaseDelay{1000};

// A Tessal at rest as the trigger or hidden gives back the memory its open
// painting freed, unless it was opened (or changed) again meanwhile.
void release_memory_when_settled(const shell::App& app) {
  // Read after the caller has stored its mode. If a hide leaves the count at 7 and an opening
  // within the second makes it 8, the delayed task sees the difference and does nothing. The weak
  // reference keeps a waiting task from prolonging the app's life.
  const std::uint64_t change = app.state<WindowModeState>().changes.load();
  (void)app.run_on_main_thread_after(kMemoryReleaseDelay, [weak = app.weak(), change] {
    const auto alive = weak.lock();
    if (alive && alive->state<WindowModeState>().changes.load() == change) alive->release_memory();
  });
}

// Returns a copy, so the lock is free again when the caller goes on; a poisoned slot looks like an
// empty one.
std::optional<WindowHandle> read_slot(const Guarded<std::optional<WindowHandle>>& slot) {
  auto value = slot.read();
  if (value.poisoned()) return std::nullopt;
  return *value;
}

void give_foreground_back(const shell::App& app, const TessalDesktop& desktop) {
  auto target = remembered_window(app);
  if (!target) return;
  (void)desktop.activate_target_window(*target);
}

void remember_foreground_window(const shell::App& app, const TessalDesktop& desktop,
                                WindowHandle own_handle) {
  const auto foreground = desktop.foreground_window();
  // Skipping the Tessal's own handle keeps it from becoming its own return target when it is
  // opened while already in front.
  if (!foreground || *foreground == 0 || *foreground == own_handle) return;
  auto& runtime = app.state<WindowRuntime>();
  {
    // Shifts before overwriting: with A in last and B in front, previous becomes A and last
    // becomes B. read_slot has released its read lock by the time last is locked for writing
    // below.
    auto previous = runtime.previous_foreground.write();
    const auto last = read_slot(runtime.last_foreground);
    if (!previous.poisoned()) *previous = last;
  }
  auto last = runtime.last_foreground.write();
  if (!last.poisoned()) *last = foreground;
}

void show_mode(const shell::App& app, const TessalDesktop& desktop, TessalMode mode, bool focus) {
  auto window = main_webview_window(app);
  if (!window) return;
  const std::string_view text = tessal_mode_text(mode);
  // Traced before the mode is stored, since the entry takes its previous mode from the current
  // state. It is written even if the settings then cannot be read.
  record_visibility_trace(app, std::string(text), "system", "show-mode", "show_mode");
  // Without a settings record (its lock poisoned) the window stays as it is:
  // placing it needs the trigger's position and the saved sizes.
  const auto settings = app.state<settings::SettingsStore>().read_settings();
  if (!settings) return;
  set_window_mode_state(app, mode);
  place_tessal_window(app, desktop, *window, settings.value(), mode);
  if (mode != TessalMode::tessal) desktop.unregister_all_previews(app);
  (void)window->show();
  (void)window->unminimize();
  // Showing and unminimising may put the window back where the system last
  // had it, so it is placed once more, from a fresh settings copy.
  place_tessal_from_settings(app, desktop, mode);
  if (focus) {
    (void)window->set_focus();
    if (auto handle = tessal_native_window(*window)) (void)desktop.activate_target_window(handle.value());
  }
  (void)app.emit("window-mode", text);
}

void show_tessal(const shell::App& app, const TessalDesktop& desktop) {
  if (auto window = main_webview_window(app)) {
    // Has to come before show_mode, which brings the Tessal itself to the front.
    if (auto handle = tessal_native_window(*window)) remember_foreground_window(app, desktop, handle.value());
  }
  {
    auto requested = app.state<PerformanceState>().open_requested_at.write();
    if (!requested.poisoned()) *requested = std::chrono::steady_clock::now();
  }
  const TessalMode mode = current_window_mode(app);
  // Any other mode, unknown included, is shown again as it is. Only an opening from compact goes
  // to orbit and sends tessal-open.
  if (mode != TessalMode::compact) {
    show_mode(app, desktop, mode, true);
    return;
  }
  show_mode(app, desktop, TessalMode::orbit, true);
  (void)app.emit("tessal-open", nullptr);
}

// Hiding does not hide the window from the system: it is shrunk, moved to the parked position and
// kept shown. The mode becomes compact, so the next toggle opens it again.
void hide_tessal(const shell::App& app, const TessalDesktop& desktop, bool restore) {
  record_visibility_trace(app, "hidden", "system", restore ? "hide-and-restore" : "hide", "hide_tessal");
  desktop.unregister_all_previews(app);
  set_window_mode_state(app, TessalMode::compact);
  if (auto window = main_webview_window(app)) {
    (void)window->set_size({kParkedSize, kParkedSize});
    note_program_position(app, {kParkedPosition, kParkedPosition});
    (void)window->set_position({kParkedPosition, kParkedPosition});
    (void)window->unminimize();
    (void)window->show();
  }
  (void)app.emit("tessal-hidden", nullptr);
  // The foreground goes back only after the window is parked, and the release is scheduled after
  // the mode change it has to count from.
  if (restore) give_foreground_back(app, desktop);
  release_memory_when_settled(app);
}

// Writes its own trace entry before show_mode or hide_tessal adds another. With the trigger hidden
// by the settings, a collapse becomes a hide; with the settings unreadable, nothing but the trace
// happens.
void collapse_dock_internal(const shell::App& app, const TessalDesktop& desktop, bool restore) {
  record_visibility_trace(app, "compact", "system", restore ? "collapse-and-restore" : "collapse",
                          "collapse_dock_internal");
  const auto settings = app.state<settings::SettingsStore>().read_settings();
  if (!settings) return;
  if (settings->trigger_hidden) {
    hide_tessal(app, desktop, restore);
    return;
  }
  show_mode(app, desktop, TessalMode::compact, false);
  (void)app.emit("dock-compact", nullptr);
  release_memory_when_settled(app);
  if (!restore || !remembered_window(app)) return;
  give_foreground_back(app, desktop);
  // Placed again after the activation, so the trigger ends at its computed position whatever the
  // switch did to it.
  place_tessal_from_settings(app, desktop, TessalMode::compact);
}

}  // namespace

TessalMode current_window_mode(const shell::App& app) {
  auto mode = app.state<WindowModeState>().mode.read();
  if (mode.poisoned()) return TessalMode::unknown;
  return *mode;
}

void remember_foreground_window(const shell::App& app, WindowHandle own_handle) {
  remember_foreground_window(app, tessal_desktop(app), own_handle);
}

std::optional<WindowHandle> remembered_window(const shell::App& app) {
  return read_slot(app.state<WindowRuntime>().last_foreground);
}

std::optional<WindowHandle> previous_remembered_window(const shell::App& app) {
  return read_slot(app.state<WindowRuntime>().previous_foreground);
}

void unregister_all_previews(const shell::App& app) { tessal_desktop(app).unregister_all_previews(app); }

void note_program_position(const shell::App& app, shell::PhysicalPosition position) {
  auto stored = app.state<WindowRuntime>().program_positions.write();
  if (stored.poisoned()) return;
  // A full list drops its oldest position first. Repeats are stored too, so one position may take
  // several places.
  if (stored->size() >= kRememberedProgramPositions) stored->erase(stored->begin());
  stored->emplace_back(position.x, position.y);
}

// Needs both coordinates to match exactly. A match is not used up: it holds until the position is
// pushed out or the list is cleared.
bool is_program_position(const shell::App& app, shell::PhysicalPosition position) {
  auto stored = app.state<WindowRuntime>().program_positions.read();
  if (stored.poisoned()) return false;
  for (const auto& [x, y] : *stored) {
    if (x == position.x && y == position.y) return true;
  }
  return false;
}

void forget_program_positions(const shell::App& app) {
  auto stored = app.state<WindowRuntime>().program_positions.write();
  if (!stored.poisoned()) stored->clear();
}

void show_mode(const shell::App& app, TessalMode mode, bool focus) {
  show_mode(app, tessal_desktop(app), mode, focus);
}

void show_tessal(const shell::App& app) { show_tessal(app, tessal_desktop(app)); }

void hide_tessal(const shell::App& app, bool restore) { hide_tessal(app, tessal_desktop(app), restore); }

void collapse_dock_internal(const shell::App& app, bool restore) {
  collapse_dock_internal(app, tessal_desktop(app), restore);
}

void toggle_tessal(const shell::App& app) {
  auto window = main_webview_window(app);
  if (!window) return;
  // The inner block frees the mode's read lock before the calls below, which take the same lock
  // for writing.
  TessalMode mode = TessalMode::compact;
  {
    // A poisoned mode counts as the trigger: the toggle then opens.
    auto stored = app.state<WindowModeState>().mode.read();
    if (!stored.poisoned()) mode = *stored;
  }
  const auto visible = window->is_visible();
  const auto minimized = window->is_minimized();
  const bool shown = visible.ok() && visible.value();
  const bool is_minimized = minimized.ok() && minimized.value();
  const TessalDesktop& desktop = tessal_desktop(app);
  // Compact counts as closed although its window is visible, as the trigger or parked. A failed
  // visibility query also opens; a failed minimised query counts as not minimised.
  if (!shown || is_minimized || mode == TessalMode::compact) {
    show_tessal(app, desktop);
    return;
  }
  collapse_dock_internal(app, desktop, true);
}

}  // namespace zorvane::lib
