/*
 * Turns global shortcut events into window switches, launches and Tessal changes.
 * on_global_shortcut compares the event's id with the registered primary hotkey: a match goes to
 * primary_event, and a press of another id goes to dedicated_press, which looks up its binding and
 * launches a workspace or switches to a favourite. Timing kept in the application's states links
 * one event to the next: the last primary press, a flag for the release that follows a double tap,
 * and the last accepted press of each dedicated id. Locks on these states are held in small scopes
 * and let go before windows are activated or programs started.
 */
#include "lib/shortcuts/shortcut_handler.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "lib/core/log_service.hpp"
#include "lib/core/notifications.hpp"
#include "lib/desktop/quick_access_commands.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_desktop.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "model/text_case.hpp"
#include "settings/settings_store.hpp"
#include "windows/shell_icon_cache.hpp"
#include "windows/window_enumeration.hpp"
#include "windows/window_handle.hpp"

namespace zorvane::lib {

namespace {

Instant steady_now(const shell::App& app) {
  return app.state<settings::SettingsStore>().services().clock.steady_now();
}

// Zero lies inside both time limits, so a press whose clock reading stepped back counts as a quick
// repeat: it completes a double tap, or is ignored as a dedicated repeat.
std::chrono::nanoseconds elapsed_since(Instant earlier, Instant now) {
  // A reading that stepped back counts as no time at all.
  return earlier > now ? std::chrono::nanoseconds{0} : std::chrono::nanoseconds(now - earlier);
}

void activate(const shell::App& app, WindowHandle target) {
  (void)tessal_desktop(app).activate_target_window(target);
}

std::vector<std::string> launch(const shell::App& app, const std::vector<settings::WorkspaceApp>& apps) {
  auto* launcher = app.try_state<WorkspaceLauncher>();
  // A managed launcher whose function is empty falls through to the program's own, just as a
  // missing one does.
  if (launcher != nullptr && launcher->launch) return launcher->launch(app, apps);
  return launch_workspace_apps(app, apps);
}

// Back to the application used before the Tessal's last opening.
void double_tap_action(const shell::App& app, bool dock_persistent) {
  // Both lookups come before the Tessal is touched, so with no remembered window the double tap
  // changes nothing on screen.
  auto target = previous_remembered_window(app);
  if (!target) target = remembered_window(app);
  if (!target) return;
  if (dock_persistent) {
    collapse_dock_internal(app, false);
  } else {
    hide_tessal(app, false);
  }
  activate(app, *target);
}

Status primary_event(const shell::App& app, platform::ShortcutEvent event) {
  auto stored = app.state<settings::SettingsStore>().read_settings();
  if (!stored) return std::move(stored).take_error();
  const settings::AppSettings& settings = stored.value();
  auto& timing = app.state<HotkeyTiming>();
  // The exchange reads and clears the flag in one step, so one double tap swallows one release and
  // the next release reaches the page again.
  if (event == platform::ShortcutEvent::released) {
    // The page would switch to its selection and undo the double tap's return.
    if (timing.double_tap_release_pending.exchange(false)) return {};
    if (settings.hold_to_switch) (void)app.emit(kHotkeyReleasedEvent);
    return {};
  }
  // Drops a flag left by a double tap whose release never arrived; otherwise the release of this
  // press would be swallowed.
  timing.double_tap_release_pending.store(false);
  if (settings.double_tap_previous) {
    const Instant now = steady_now(app);
    bool double_tap = false;
    {
      // The inner scope ends the write lock before double_tap_action runs. A poisoned lock leaves
      // double_tap false, so the press acts as a single one.
      auto last = timing.last_press.write();
      if (!last.poisoned()) double_tap = is_double_press(now, *last);
    }
    if (double_tap) {
      // Set before the action, because the release can arrive on the service's thread while the
      // action is still running.
      timing.double_tap_release_pending.store(true);
      double_tap_action(app, settings.dock_persistent);
      return {};
    }
  }
  // With hold-to-switch a press only shows the Tessal and never toggles it; the matching release
  // makes the page switch.
  if (settings.hold_to_switch) {
    record_visibility_trace(app, "orbit", "keyboard", "configured-hotkey-held", "show_tessal");
    show_tessal(app);
    return {};
  }
  record_visibility_trace(app, "toggle", "keyboard", "configured-hotkey", "toggle_tessal");
  toggle_tessal(app);
  return {};
}

// Takes the first listed window whose process path or executable name equals the target, ignoring
// ASCII case, and launches the target only when none matches. The returned messages come from the
// launch alone.
std::vector<std::string> switch_to_favorite(const shell::App& app, const std::string& target) {
  std::optional<windows::WindowHandle> own;
  if (auto window = main_webview_window(app)) {
    if (auto handle = tessal_native_window(*window)) own = handle.value();
  }
  const auto& d = program_desktop(app);
  const std::vector<windows::WindowEntry> listed = windows::enumerate_windows(
      windows::EnumerationServices{d.windows, d.monitors, d.processes, d.shell_icons,
                                   windows::process_shell_icon_cache()},
      own.value_or(0));
  for (const auto& entry : listed) {
    if (model::equals_ignoring_ascii_case(entry.processPath, target) ||
        model::equals_ignoring_ascii_case(entry.executable, target)) {
      if (auto handle = windows::parse_window_handle(entry.hwnd))
        activate(app, static_cast<WindowHandle>(handle.value()));
      return {};
    }
  }
  return launch(app, {settings::WorkspaceApp{target, {}}});
}

Status dedicated_press(const shell::App& app, std::uint32_t id) {
  // The binding is copied out so that the map's lock is not held during the window search or the
  // launch.
  std::optional<SecondaryBinding> binding;
  {
    auto bindings = app.state<SecondaryHotkeys>().bindings.read();
    if (bindings.poisoned()) return {};
    auto found = bindings->find(id);
    if (found == bindings->end()) return {};
    binding = found->second;
  }
  const Instant now = steady_now(app);
  {
    auto last = app.state<SecondaryHotkeyTiming>().last_accepted.write();
    if (last.poisoned()) return {};
    auto stored = last->find(id);
    // Only accepted presses store their time, so ignored repeats do not extend the guard. Presses
    // at 0, 300 and 600 ms: the second is ignored, and the third is accepted because it is
    // measured from 0.
    if (stored != last->end() && elapsed_since(stored->second, now) < kDedicatedRepeatGuard) return {};
    (*last)[id] = now;
  }
  std::vector<std::string> failures;
  if (binding->kind == ShortcutTargetKind::workspace) {
    auto settings = app.state<settings::SettingsStore>().read_settings();
    if (!settings) return std::move(settings).take_error();
    // A workspace id that is no longer in the settings leaves failures empty, so the press ends
    // without a notice.
    for (const auto& workspace : settings->workspaces) {
      if (workspace.id == binding->target) {
        failures = launch(app, workspace.apps);
        break;
      }
    }
  } else {
    failures = switch_to_favorite(app, binding->target);
  }
  if (failures.empty()) return {};
  std::string notice;
  // Joins the messages with single spaces, so several failed applications give one notification.
  for (const auto& failure : failures) {
    if (!notice.empty()) notice += ' ';
    notice += failure;
  }
  (void)emit_notification(app, std::move(notice));
  return {};
}

}  // namespace

bool is_double_press(Instant now, std::optional<Instant>& last_press) {
  // The limit is inclusive: 320 ms still counts. Presses at 0, 400 and 700 ms give false, false,
  // true, since the late second press starts a new pair. Clearing the store on success keeps a
  // third quick press from making another double tap out of the second.
  if (last_press && elapsed_since(*last_press, now) <= kDoubleTapWindow) {
    last_press.reset();
    return true;
  }
  last_press = now;
  return false;
}

void on_global_shortcut(const shell::App& app, std::uint32_t id, platform::ShortcutEvent event) {
  // Releases come on a thread of the service: whatever fails ends only this event.
  try {
    std::optional<RegisteredHotkey> primary;
    {
      auto held = app.state<HotkeyState>().registered.read();
      // Copied so that the lock is free before the event is handled, which may take long. With a
      // poisoned lock no id counts as primary.
      if (!held.poisoned()) primary = *held;
    }
    Status handled;
    if (primary && primary->id == id) {
      handled = primary_event(app, event);
    } else if (event == platform::ShortcutEvent::pressed) {
      // Dedicated shortcuts act on the press alone; their releases leave the status at its default
      // and do nothing.
      handled = dedicated_press(app, id);
    }
    if (!handled) log_warning("A global shortcut event was dropped: " + handled.error());
  } catch (const std::exception& failure) {
    log_warning(std::string("A global shortcut event was dropped: ") + failure.what());
  } catch (...) {
    log_warning("A global shortcut event was dropped.");
  }
}

void install_global_shortcut_handler(const shell::App& app) {
  auto* service = &shortcut_service(app);
  // Weak: the service lives in the application's own states.
  const shell::WeakApp weak = app.weak();
  service->set_handler(
      [weak](std::uint32_t id, platform::ShortcutEvent event) {
        // The lock keeps the application alive for the length of the call; once it is gone, events
        // are dropped.
        if (auto running = weak.lock()) on_global_shortcut(*running, id, event);
      },
      [weak](std::function<void()> task) { return weak.run_on_main_thread(std::move(task)); });
}

}  // namespace zorvane::lib
