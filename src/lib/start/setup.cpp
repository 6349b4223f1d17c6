#include "lib/start/setup.hpp"

#include "lib/shortcuts/shortcut_commands.hpp"

namespace zorvane::lib {

namespace {

Status open_log(const SetupOptions& options) {
  if (!options.log_folder) {
    return make_error("The log could not be opened: the local application-data folder was not found.");
  }
  LogOptions log_options;
  log_options.folder = *options.log_folder;
  log_options.to_stdout = options.log_to_stdout;
  log_options.narrow_file = options.narrow_log_file;
  auto opened = LogService::open(log_options);
  if (!opened) return std::move(opened).take_error();
  (*opened)->install_as_process_log();
  *options.log = std::move(opened).value();
  return {};
}

// Runs whatever the settings say: the loop reads them on every poll. A thread
// that cannot be made leaves the program without controller summons, which is
// no reason to stop the start.
void start_controller_poll_thread(const shell::App& app, const SetupOptions& options) {
  if (!options.start_controller_thread) return;
  auto started = options.start_controller_thread(
      [app = app.weak()] { controller_poll_thread_main(app, default_controller_poll_hooks()); });
  if (!started) log_error("The controller poll thread could not be started: " + started.error());
}

}  // namespace

Status setup_app(shell::App& app, const SetupOptions& options) {
  if (auto log = open_log(options); !log) return log;
  register_saved_primary_hotkey(app);
  if (options.autostart) refresh_autostart_registration(app, *options.autostart);
  register_secondary_hotkeys_from_settings(app);
  start_controller_poll_thread(app, options);
  if (auto tray = build_tray(app, options.tray); !tray)
    log_warning(std::string(kTrayUnavailable) + tray.error());
  return {};
}

}  // namespace zorvane::lib
