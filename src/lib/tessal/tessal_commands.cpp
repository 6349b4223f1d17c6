/*
 * Answers the front end's commands for the Tessal and reacts to the events of its window. A
 * handler registered in add_tessal_commands takes the application from the call, reads or changes
 * the shared settings store, and then hides, shows or collapses the window through the functions
 * of the included Tessal headers. Changes to settings share one path that reads, changes and
 * stores a record before the window follows. Window events feed the same store, where a drag of
 * the compact window becomes the saved trigger position. Mode, hotkey and timings sit in guarded
 * states, and a poisoned guard counts as no answer instead of an error.
 */
#include "lib/tessal/tessal_commands.hpp"

#include <algorithm>
#include <chrono>
#include <functional>

#include "lib/core/notifications.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_desktop.hpp"
#include "lib/tessal/tessal_placement.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"
#include "windows/monitor_list.hpp"
#include "windows/shell_icon_cache.hpp"
#include "windows/window_enumeration.hpp"

namespace zorvane::lib {

namespace {

// The store is registered as a managed state before the application is built, so a handler can
// rely on finding it.
settings::SettingsStore& store_of(const shell::App& app) { return app.state<settings::SettingsStore>(); }

// A settings write of one change, answered with the stored record; `after`
// runs only when the store succeeded.
CommandResult change_settings(const shell::App& app,
                              const std::function<void(settings::AppSettings&)>& change,
                              const std::function<void(const settings::AppSettings&)>& after = {}) {
  auto& store = store_of(app);
  // The change is made on this copy, so when the read or the store fails the caller gets that
  // error and the window stays as it was.
  auto copy = store.read_settings();
  if (!copy) return std::move(copy).take_error();
  change(copy.value());
  auto stored = store.store_settings(std::move(copy).value());
  if (!stored) return std::move(stored).take_error();
  // Runs before the record is turned into JSON, so the window matches the stored settings even if
  // writing the reply fails.
  if (after) after(stored.value());
  auto text = settings::app_settings_to_json(std::move(stored));
  if (!text) return std::move(text).take_error();
  return reply_raw(std::move(text).value());
}

// Best effort: without a window or a native handle nothing is remembered, and the caller goes on
// to show the Tessal anyway.
void remember_from_tessal(const shell::App& app) {
  auto window = main_webview_window(app);
  if (!window) return;
  if (auto handle = tessal_native_window(*window)) remember_foreground_window(app, handle.value());
}

Status activate(const shell::App& app, WindowHandle target) {
  return tessal_desktop(app).activate_target_window(target);
}

CommandResult set_window_mode(const shell::App& app, const std::string& text) {
  const auto mode = tessal_mode_from_text(text);
  if (!mode) return make_error(std::string(kUnknownDockMode));
  if (*mode != TessalMode::compact) {
    // Must come before show_mode, since once the Tessal is shown it may be the foreground window
    // itself.
    remember_from_tessal(app);
    show_mode(app, *mode, true);
    return reply_null();
  }
  auto settings = store_of(app).read_settings();
  if (!settings) return std::move(settings).take_error();
  // Compact mode shows the trigger, so for a user who has hidden the trigger, going compact means
  // hiding the window.
  if (settings->trigger_hidden) {
    hide_tessal(app, false);
  } else {
    show_mode(app, TessalMode::compact, false);
  }
  return reply_null();
}

CommandResult set_trigger_hidden(const shell::App& app, bool hidden) {
  return change_settings(
      app, [hidden](settings::AppSettings& copy) { copy.trigger_hidden = hidden; },
      [&app, hidden](const settings::AppSettings&) {
        bool compact = false;
        {
          // The guard ends with this block, so the mode's lock is not held while hide_tessal or
          // show_mode run. If it is poisoned the window is left alone, yet the setting is already
          // stored and the command succeeds.
          auto mode = app.state<WindowModeState>().mode.read();
          if (mode.poisoned()) return;
          compact = *mode == TessalMode::compact;
        }
        // With a larger mode open only the setting changes; it takes effect when set_window_mode
        // next goes back to compact.
        if (!compact) return;
        if (hidden) {
          hide_tessal(app, false);
          return;
        }
        // The result of the event below is dropped because the setting is stored and the trigger
        // shown by then.
        show_mode(app, TessalMode::compact, false);
        (void)app.emit("dock-compact", nullptr);
      });
}

CommandResult activate_previous_window(const shell::App& app) {
  // The previous remembered window is preferred and the latest remembered one is the fallback.
  // With neither, the command fails before a preview or the Tessal is touched.
  auto target = previous_remembered_window(app);
  if (!target) target = remembered_window(app);
  if (!target) return make_error(std::string(kNoPreviousApplication));
  unregister_all_previews(app);
  auto settings = store_of(app).read_settings();
  if (!settings) return std::move(settings).take_error();
  Status activated;
  // In both branches the Tessal gives way before the target is activated. A persistent dock is
  // then placed again in its compact form, after the activation.
  if (settings->dock_persistent) {
    collapse_dock_internal(app, false);
    activated = activate(app, *target);
    place_tessal_from_settings(app, TessalMode::compact);
  } else {
    hide_tessal(app, false);
    activated = activate(app, *target);
  }
  // Checked only here, so a failed activation still leaves the Tessal placed or hidden before the
  // error is returned.
  if (!activated) return std::move(activated).take_error();
  return reply_null();
}

CommandResult minimize_tessal(const shell::App& app, const std::string& label) {
  // Recorded before the lookup, so the trace shows the request even when the window is gone or
  // refuses to minimise.
  record_visibility_trace(app, "minimized", "mouse", "explicit-minimize-button", "minimize_tessal");
  auto window = app.get_webview_window(label);
  if (!window) return make_error("The window that asked to be minimised no longer exists.");
  auto minimized = window->minimize();
  if (!minimized) return std::move(minimized).take_error();
  return reply_null();
}

CommandResult cancel_tessal(const shell::App& app) {
  auto settings = store_of(app).read_settings();
  if (!settings) return std::move(settings).take_error();
  // A persistent dock stays on screen in its collapsed form, whereas any other Tessal disappears.
  if (settings->dock_persistent) {
    collapse_dock_internal(app, true);
  } else {
    hide_tessal(app, true);
  }
  return reply_null();
}

CommandResult trace_non_visibility_input(const shell::App& app, const std::string& source,
                                         const std::string& reason) {
  // Both texts come from the front end, so a pair with an unknown source or reason is dropped. The
  // reply is null either way, and the caller cannot tell the difference.
  if (!is_traced_input_source(source) || !is_traced_input_reason(reason)) return reply_null();
  record_visibility_trace(app, std::string(tessal_mode_text(current_window_mode(app))), source, reason,
                          "no-visibility-command");
  return reply_null();
}

JsonReply visibility_diagnostics(const shell::App& app) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const auto& entry : visibility_trace_snapshot(app))
    entries.push_back(visibility_trace_entry_to_json(entry));
  return reply_raw(entries.dump());
}

// A poisoned guard and a value not yet measured both become JSON null, so a report never fails
// over a missing timing.
template <typename T>
nlohmann::ordered_json optional_number(const Guarded<std::optional<T>>& guarded) {
  auto value = guarded.read();
  if (value.poisoned() || !value->has_value()) return nullptr;
  return **value;
}

CommandResult diagnostics(const CommandCall& call) {
  auto window = call.app.get_webview_window(call.window_label);
  if (!window) return make_error(std::string(kNativeWindowUnavailable));
  // The enumeration below needs this handle, so the report ends here without it, before anything
  // is counted.
  auto own = tessal_native_window(*window);
  if (!own) return std::move(own).take_error();

  const auto& d = program_desktop(call.app);
  const std::size_t window_count =
      windows::enumerate_windows(
          windows::EnumerationServices{d.windows, d.monitors, d.processes, d.shell_icons,
                                       windows::process_shell_icon_cache()},
          static_cast<windows::WindowHandle>(own.value()))
          .size();
  const std::size_t monitor_count = windows::list_monitors(d.monitors).size();
  const bool game_running = windows::is_fortnite_running(d.processes);
  bool hotkey_registered = false;
  {
    auto hotkey = call.app.state<HotkeyState>().registered.read();
    hotkey_registered = !hotkey.poisoned() && hotkey->has_value();
  }
  auto& performance = call.app.state<PerformanceState>();
  // Both instants come from the store's clock, which register_managed_states read at the start.
  // The cast drops fractions, so 90.9 seconds are reported as 90.
  const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(
      store_of(call.app).services().clock.steady_now() - performance.started_at);

  nlohmann::ordered_json report;
  report["appVersion"] = "0.4.2";
  report["os"] = "Windows 10/11";
  report["architecture"] = "x86_64";
  report["monitorCount"] = monitor_count;
  report["visibleWindowCount"] = window_count;
  report["fortniteRunning"] = game_running;
  report["hotkeyRegistered"] = hotkey_registered;
  report["updaterConfigured"] = true;
  report["signingReady"] = true;
  // A negative count would become a huge number in the unsigned cast, so it is raised to 0 first:
  // -1 gives 0 and 75 stays 75.
  report["uptimeSeconds"] = static_cast<std::uint64_t>(std::max<std::int64_t>(0, uptime.count()));
  report["lastOpenMs"] = optional_number(performance.last_open_ms);
  report["lastEnumerationMs"] = optional_number(performance.last_enumeration_ms);
  auto notice = store_of(call.app).take_recovery_notice();
  report["settingsRecoveryNotice"] =
      notice ? nlohmann::ordered_json(*notice) : nlohmann::ordered_json(nullptr);
  return reply_raw(report.dump());
}

}  // namespace

Status frontend_ready(const shell::App& app) {
  auto settings = store_of(app).read_settings();
  if (!settings) return std::move(settings).take_error();
  // A mode other than compact means the Tessal was already opened, so it is shown again whatever
  // the start switch says.
  if (current_window_mode(app) == TessalMode::compact) {
    // The start switch is asked first, so a hidden start stays hidden even when tutorial_seen is
    // still false.
    if (app.state<LaunchMode>().start_hidden) {
      hide_tessal(app, false);
    } else if (settings->tutorial_seen) {
      show_tessal(app);
    } else {
      show_mode(app, TessalMode::panel, true);
    }
  } else {
    show_tessal(app);
  }
  // A notice that cannot be sent does not make the start fail, since the window has been dealt
  // with already.
  if (auto notice = store_of(app).take_recovery_notice()) (void)emit_notification(app, std::move(*notice));
  return {};
}

std::optional<double> report_tessal_ready(const shell::App& app) {
  auto& performance = app.state<PerformanceState>();
  std::optional<Instant> requested;
  {
    auto pending = performance.open_requested_at.write();
    // Taking the request out of the state makes each open count once; a second report finds
    // nothing and leaves last_open_ms as it was.
    if (!pending.poisoned()) requested = std::exchange(*pending, std::nullopt);
  }
  if (!requested) return std::nullopt;
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *requested).count();
  // If this guard is poisoned the time is not kept for diagnostics, but the caller still receives
  // it.
  auto last = performance.last_open_ms.write();
  if (!last.poisoned()) *last = elapsed;
  return elapsed;
}

void on_tessal_window_event(const shell::App& app, const shell::Window& window, shell::WindowEvent& event) {
  if (window.label() != kMainWindowLabel) return;
  if (event.kind == shell::WindowEventKind::close_requested) {
    // Closing only hides the Tessal; without this call the window would be destroyed and later
    // lookups by label would fail.
    if (event.close != nullptr) event.close->prevent_close();
    hide_tessal(app, true);
    return;
  }
  {
    // Only the compact window's position belongs to the trigger, so a larger mode must not
    // overwrite the saved one.
    auto mode = app.state<WindowModeState>().mode.read();
    if (mode.poisoned() || *mode != TessalMode::compact) return;
  }
  // The program's own placements arrive as events too, and must not be saved as if the user had
  // dragged the trigger.
  if (is_program_position(app, event.position)) return;
  auto& store = store_of(app);
  // A position that cannot be stored is dropped, like any other failure here.
  auto copy = store.read_settings();
  if (!copy || copy->trigger_locked) return;
  copy->trigger_x = event.position.x;
  copy->trigger_y = event.position.y;
  // After a drag the program's earlier positions no longer count, so dragging back to one of them
  // is stored as well.
  forget_program_positions(app);
  (void)store.store_settings(std::move(copy).value());
}

// For callers that have activated a window themselves. The persistence is passed in, so no
// settings read can fail here.
void collapse_or_hide_after_activation(const shell::App& app, bool dock_persistent) {
  if (dock_persistent) {
    collapse_dock_internal(app, false);
    place_tessal_from_settings(app, TessalMode::compact);
  } else {
    hide_tessal(app, false);
  }
}

void add_tessal_commands(CommandTable& table) {
  const auto on_main = CommandRuns::main_thread;
  table.add("hide_to_tray", on_main, [](const CommandCall& call) -> CommandResult {
    hide_tessal(call.app, false);
    return reply_null();
  });
  table.add("set_window_mode", on_main,
            [](const CommandCall& call) { return set_window_mode(call.app, call.args.text("mode")); });
  table.add("set_trigger_locked", on_main, [](const CommandCall& call) {
    const bool locked = call.args.boolean("locked");
    return change_settings(call.app, [locked](settings::AppSettings& copy) { copy.trigger_locked = locked; });
  });
  table.add("reset_trigger_position", on_main, [](const CommandCall& call) {
    return change_settings(
        call.app,
        [](settings::AppSettings& copy) {
          // Both coordinates are cleared together, so no half of an old position is left behind.
          copy.trigger_x.reset();
          copy.trigger_y.reset();
        },
        [&call](const settings::AppSettings& stored) {
          // Moves the trigger at once, and also takes an open panel back to compact; a hidden
          // trigger stays hidden.
          if (!stored.trigger_hidden) show_mode(call.app, TessalMode::compact, false);
        });
  });
  table.add("minimize_tessal", on_main,
            [](const CommandCall& call) { return minimize_tessal(call.app, call.window_label); });
  table.add("cancel_tessal", on_main, [](const CommandCall& call) { return cancel_tessal(call.app); });
  table.add("collapse_dock", on_main, [](const CommandCall& call) -> CommandResult {
    collapse_dock_internal(call.app, true);
    return reply_null();
  });
  table.add("set_trigger_hidden", on_main, [](const CommandCall& call) {
    return set_trigger_hidden(call.app, call.args.boolean("hidden"));
  });
  table.add("activate_previous_window", on_main,
            [](const CommandCall& call) { return activate_previous_window(call.app); });
  table.add("frontend_ready", on_main, [](const CommandCall& call) -> CommandResult {
    // The only error that can arrive here is a failed settings read.
    if (auto ready = frontend_ready(call.app); !ready) return std::move(ready).take_error();
    return reply_null();
  });
  table.add("report_tessal_ready", on_main, [](const CommandCall& call) -> CommandResult {
    auto latency = report_tessal_ready(call.app);
    // Null tells the front end that no open was waiting to be timed.
    return reply_value(latency ? nlohmann::json(*latency) : nlohmann::json(nullptr));
  });
  table.add("diagnostics", on_main, [](const CommandCall& call) { return diagnostics(call); });
  table.add("visibility_diagnostics", on_main,
            [](const CommandCall& call) -> CommandResult { return visibility_diagnostics(call.app); });
  table.add("trace_non_visibility_input", on_main, [](const CommandCall& call) {
    const std::string source = call.args.text("inputSource");
    const std::string reason = call.args.text("reason");
    return trace_non_visibility_input(call.app, source, reason);
  });
}

}  // namespace zorvane::lib
