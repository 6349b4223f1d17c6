#pragma once

// The steps start_program takes, in its order, each callable alone: take the
// single instance, open the settings store, make the desktop, add the platform
// services, install the hooks, build the context on its large stack. A step
// that cannot go on fails with the text of the fatal report.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "lib/commands/dispatcher.hpp"
#include "lib/core/log_service.hpp"
#include "lib/start/startup.hpp"
#include "lib/tray/autostart.hpp"
#include "settings/settings_store.hpp"
#include "shell/builder.hpp"

namespace zorvane::lib {

struct UpdaterRuntime;

// Writes a fatal report to the standard error stream, and shows it wherever
// the run asked for (set once, at the start, from RunOptions).
void fatal_report(const std::string& text);
void show_fatal_reports_with(std::function<void(const std::string& text)> show);

// A start that fails once the log's folder is known says why in the log too,
// opening it when the setup step has not: there the user finds it later.
void record_start_failure(const std::string& text, const std::unique_ptr<LogService>& open_log,
                          const std::optional<std::filesystem::path>& folder, const FileNarrower& narrow);

// The settings warn before the setup step has opened the log (a first start's
// failed write): their warnings wait for it, so they land where the user finds
// them, and go to the standard error stream when no log was ever opened.
class EarlyWarnings {
 public:
  EarlyWarnings() = default;
  EarlyWarnings(const EarlyWarnings&) = delete;
  EarlyWarnings& operator=(const EarlyWarnings&) = delete;
  ~EarlyWarnings() { release(); }

  void warn(std::string_view message);
  // Called once the log is open, or will not be.
  void release();

 private:
  std::mutex mutex_;
  std::vector<std::string> held_;
  bool released_ = false;
};

// Takes the single-instance guard before anything else is touched, or adopts
// the one the program's front took: a later start hands over without reading
// the settings or opening the display. Fails when this start was handed over
// (`slot.handed_over()`) or the guard could not be taken.
Status take_single_instance(SingleInstanceSlot& slot, RunOptions& options, const std::string& working_folder);

struct OpenedSettings {
  std::unique_ptr<settings::SettingsStore> store;
  // None when the run has no folder the log may be written to.
  std::optional<std::filesystem::path> log_folder;
  // Holds the store's warnings until the setup step has opened the log.
  std::shared_ptr<EarlyWarnings> warnings;
};

// Loads the settings store; nothing here stops the start. A fallback folder
// in the shared temporary folder that is not this user's own is never read:
// the defaults are used and nothing is saved there.
OpenedSettings open_settings_store(const FileServices& files, const KnownFolders& folders);

// What the desktop a run acts on asks of the rest of the start.
struct DesktopHooks {
  SharedDesktop desktop;
  std::function<void(shell::App&)> after_setup;
  std::function<void()> before_restart;
};

// Makes the desktop the program acts on (the simulated one in a Linux run)
// and registers it with the Tessal's seam over it.
Result<DesktopHooks> make_desktop(shell::Builder& builder, const RunOptions& options);

// What the platform services leave for the hooks and the commands.
struct PlatformParts {
  std::shared_ptr<const AutostartRegistration> autostart;
  std::function<void(const shell::App&)> restart;
  std::shared_ptr<const UpdaterRuntime> updater;
};

// Adds the six platform services in their order (see platform_services.hpp).
PlatformParts add_platform_services(shell::Builder& builder, const RunOptions& options,
                                    const std::shared_ptr<SingleInstanceSlot>& slot,
                                    const std::string& working_folder, const KnownFolders& folders,
                                    std::function<void()> before_restart);

// Installs the setup step (the desktop's own steps follow it), the
// window-event handler and the command dispatcher; the log the setup step
// opens lands in the returned holder.
struct InstalledHooks {
  std::shared_ptr<std::unique_ptr<LogService>> log;
  std::shared_ptr<Dispatcher> dispatcher;
};
InstalledHooks install_hooks(shell::Builder& builder, const RunOptions& options, const PlatformParts& parts,
                             const OpenedSettings& settings, DesktopHooks desktop);

// Has the application context made on a thread of its own with an 8 MiB
// stack, and waits for it.
Result<shell::AppContext> build_context_on_large_stack(const RunOptions& options);

}  // namespace zorvane::lib
