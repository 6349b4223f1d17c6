/*
 * Prepares the application in a fixed order: the log first, then the saved primary shortcut, then
 * the dedicated ones.
 */
#include "lib/setup.hpp"

#include "lib/shortcut_commands.hpp"

namespace zorvane::lib {

namespace {

Status open_log(const SetupOptions& options) {
  if (!options.log_folder) {
    return make_error("The log could not be opened: the local application-data folder was not found.");
  }
  LogOptions log_options;
  log_options.folder = *options.log_folder;
  log_options.to_stdout = options.log_to_stdout;
  auto opened = LogService::open(log_options);
  if (!opened) return std::move(opened).take_error();
  (*opened)->install_as_process_log();
  *options.log = std::move(opened).value();
  return {};
}

}  // namespace

Status setup_app(shell::App& app, const SetupOptions& options) {
  // Without a log, set-up stops before any shortcut is registered. The two later steps return
  // nothing, so their problems do not stop the start.
  if (auto log = open_log(options); !log) return log;
  register_saved_primary_hotkey(app);
  register_secondary_hotkeys_from_settings(app);
  return {};
}

}  // namespace zorvane::lib
