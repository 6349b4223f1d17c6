/*
 * Lists, activates and moves other applications' windows, reports the monitors and keeps the live
 * previews in step with the page. Handlers read their arguments, call the windows or preview layer
 * with the parts of the desktop it needs, and turn the result into a JSON, plain or null reply.
 * They share the captured desktop, while previews, settings and the last enumeration time are
 * managed states reached through the calling application.
 */
#include "lib/desktop/window_commands.hpp"

#include <chrono>

#include "lib/core/managed_states.hpp"
#include "lib/tessal/main_window.hpp"
#include "preview/preview_manager.hpp"
#include "settings/settings_store.hpp"
#include "windows/monitor_list.hpp"
#include "windows/shell_icon_cache.hpp"
#include "windows/window_actions.hpp"
#include "windows/window_enumeration.hpp"

namespace zorvane::lib {

platform::Desktop& program_desktop(const shell::App& app) { return app.state<DesktopState>().desktop; }

namespace {

// The calling window's native handle: the Tessal's own window.
Result<windows::WindowHandle> calling_native_window(const CommandCall& call) {
  // The lookup goes by the label of the window that sent the command. It can fail twice: when no
  // window has that label, which gives the fixed message, and when the window yields no native
  // handle, which passes on that error.
  auto window = call.app.get_webview_window(call.window_label);
  if (!window) return make_error(std::string(kNativeWindowUnavailable));
  auto handle = tessal_native_window(*window);
  if (!handle) return std::move(handle).take_error();
  return static_cast<windows::WindowHandle>(handle.value());
}

// Returns the managed preview manager and attaches the desktop's thumbnail service if it has none
// yet. Later calls find the service present and leave it alone.
preview::PreviewManager& previews_of(const shell::App& app, const DesktopState& desktop) {
  auto& manager = app.state<PreviewManager>();
  if (manager.thumbnail_service() == nullptr) {
    // This shared_ptr points at the thumbnails but shares ownership with owner, so the manager
    // keeps the whole set of services alive without owning the thumbnails separately.
    manager.attach(std::shared_ptr<platform::Thumbnails>(desktop.owner, &desktop.desktop.thumbnails));
  }
  return manager;
}

CommandResult status_reply(Status status) {
  if (!status) return std::move(status).take_error();
  return reply_null();
}

CommandResult list_windows(const CommandCall& call, const platform::Desktop& d) {
  // The clock starts before the handle lookup, so the reported time covers the lookup and the
  // enumeration but not the process check further down.
  const auto started = std::chrono::steady_clock::now();
  auto own = calling_native_window(call);
  if (!own) return std::move(own).take_error();
  windows::WindowList list;
  list.windows = windows::enumerate_windows(
      windows::EnumerationServices{d.windows, d.monitors, d.processes, d.shell_icons,
                                   windows::process_shell_icon_cache()},
      own.value());
  list.enumerationMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  {
    // The inner block releases the write lock before the process check and the JSON are done. A
    // poisoned state loses the stored figure, but the reply still carries it.
    auto stored = call.app.state<PerformanceState>().last_enumeration_ms.write();
    if (!stored.poisoned()) *stored = list.enumerationMs;
  }
  list.fortniteRunning = windows::is_fortnite_running(d.processes);
  return reply_raw(windows::window_list_to_json(list));
}

CommandResult activate_window(const CommandCall& call, const DesktopState& desktop) {
  const std::string hwnd = call.args.text("hwnd");
  auto window = windows::parse_window_handle(hwnd);
  // A handle that does not parse ends the command here, with the previews untouched.
  if (!window) return std::move(window).take_error();
  // Cleared whether or not the activation then succeeds.
  preview::unregister_all_previews(previews_of(call.app, desktop));
  auto stored = call.app.state<settings::SettingsStore>().read_settings();
  if (!stored) return std::move(stored).take_error();
  // Read before the switch, so that unreadable settings stop the command while the old window is
  // still in front.
  const bool dock_persistent = stored->dock_persistent;
  auto activated = windows::activate_target_window(desktop.desktop.windows, window.value());
  if (!activated) return std::move(activated).take_error();
  // Reached only after a successful activation; a failed one leaves the Tessal as it was.
  call.app.state<AfterActivation>().run(call.app, dock_persistent);
  return reply_null();
}

CommandResult sync_previews(const CommandCall& call, const DesktopState& desktop) {
  // The repeated keys are passed separately because a parsed JSON object may no longer show that a
  // key occurred twice.
  auto rects = preview::read_preview_rects(call.args.value("rects"), call.args.repeated_keys_under("rects"));
  if (!rects) call.args.fail("rects", rects.error());
  const auto& d = desktop.desktop;
  auto& trace = call.app.state<VisibilityTraceState>();
  // The two functions hold references to call and d, so the context must not outlive this command.
  // The window handle is looked up when the preview code asks for it, not here.
  preview::SyncContext context{[&call]() { return calling_native_window(call); },
                               [&d](windows::WindowHandle w) { return d.windows.dpi(w); },
                               trace.dwm_preview_active};
  auto answers = preview::sync_previews(previews_of(call.app, desktop), context, rects.value());
  if (!answers) return std::move(answers).take_error();
  return reply_raw(preview::preview_results_to_json(answers.value()));
}

}  // namespace

// Each handler that acts on the desktop copies the shared_ptr, so the services live as long as the
// table's entries.
void add_window_commands(CommandTable& table, const SharedDesktop& desktop) {
  table.add("list_windows", CommandRuns::main_thread,
            [desktop](const CommandCall& call) { return list_windows(call, desktop->desktop); });
  table.add("get_monitors", CommandRuns::main_thread, [desktop](const CommandCall&) -> CommandResult {
    return reply_raw(windows::monitors_to_json(windows::list_monitors(desktop->desktop.monitors)));
  });
  table.add("activate_window", CommandRuns::main_thread,
            [desktop](const CommandCall& call) { return activate_window(call, *desktop); });
  table.add("minimize_target", CommandRuns::main_thread, [desktop](const CommandCall& call) -> CommandResult {
    const std::string hwnd = call.args.text("hwnd");
    return status_reply(windows::minimize_target(desktop->desktop.windows, hwnd));
  });
  table.add("close_target", CommandRuns::main_thread, [desktop](const CommandCall& call) -> CommandResult {
    const std::string hwnd = call.args.text("hwnd");
    return status_reply(windows::close_target(desktop->desktop.windows, hwnd));
  });
  table.add(
      "move_target_to_monitor", CommandRuns::main_thread,
      [desktop](const CommandCall& call) -> CommandResult {
        // Named locals fix the reading order, hwnd before monitorIndex; C++ leaves the order open
        // for arguments inside one call.
        const std::string hwnd = call.args.text("hwnd");
        const std::uint64_t monitor_index = call.args.index("monitorIndex");
        const auto& d = desktop->desktop;
        return status_reply(windows::move_target_to_monitor(d.windows, d.monitors, hwnd, monitor_index));
      });
  table.add("minimize_target_if_foreground", CommandRuns::main_thread,
            [desktop](const CommandCall& call) -> CommandResult {
              const std::string hwnd = call.args.text("hwnd");
              const auto& d = desktop->desktop;
              auto minimised = windows::minimize_target_if_foreground(d.windows, d.processes, hwnd);
              if (!minimised) return std::move(minimised).take_error();
              // The page gets the action's own result here, where the other target actions answer
              // null on success.
              return reply_value(minimised.value());
            });
  table.add("sync_previews", CommandRuns::main_thread,
            [desktop](const CommandCall& call) { return sync_previews(call, *desktop); });
  table.add("clear_previews", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    // Uses the manager directly, since clearing does not need to attach a thumbnail service first.
    preview::unregister_all_previews(call.app.state<PreviewManager>());
    return reply_null();
  });
}

}  // namespace zorvane::lib
