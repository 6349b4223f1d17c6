/*
 * Holds the separate steps from which a start is put together: taking the single-instance guard,
 * opening the settings, making the desktop, adding services, installing hooks and creating the
 * application context. Results of earlier steps feed later ones: install_hooks needs the parts
 * from add_platform_services, the opened settings and the desktop's hooks. Warnings raised before
 * the log is open are held in EarlyWarnings, which the setup hook releases. Failures that end the
 * start can be printed with fatal_report and written to the log with record_start_failure.
 */
#include "lib/start/start_steps.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "lib/desktop/window_commands.hpp"
#include "lib/start/setup.hpp"
#include "lib/tessal/tessal_commands.hpp"
#include "lib/tessal/tessal_desktop.hpp"
#include "lib/updates/update_commands.hpp"
#include "settings/settings_file.hpp"

namespace zorvane::lib {

namespace {

std::function<void(const std::string&)>& fatal_report_shown() {
  // Created on first use, so a report made early cannot meet an unconstructed object. It stays
  // empty until show_fatal_reports_with fills it.
  static std::function<void(const std::string&)> show;
  return show;
}

platform::SingleInstanceOptions instance_options(const RunOptions& options) {
  platform::SingleInstanceOptions instance;
  instance.identifier = kAppIdentifier;
  instance.folder = options.instance_folder;
  return instance;
}

SecondInstanceCallback second_instance_callback(const RunOptions& options) {
  return options.on_second_instance ? options.on_second_instance : on_second_instance;
}

// The program's own commands: the core's, the two that hold what the platform
// services made, and whatever the run adds.
CommandTable program_command_table(const RunOptions& options, const PlatformParts& parts,
                                   const SharedDesktop& desktop) {
  CommandTable table = core_command_table(desktop);
  add_update_commands(table, parts.updater);
  add_autostart_commands(table, parts.autostart);
  // Runs last, on a table that already holds the program's own commands.
  if (options.add_commands) options.add_commands(table);
  return table;
}

}  // namespace

void fatal_report(const std::string& text) {
  // Flushed first so that earlier output stays ahead of the report when both streams go to the
  // same place.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // Called after the text has reached stderr, so the report is out even if showing it fails.
  if (fatal_report_shown()) fatal_report_shown()(text);
}

void show_fatal_reports_with(std::function<void(const std::string& text)> show) {
  fatal_report_shown() = std::move(show);
}

void record_start_failure(const std::string& text, const std::unique_ptr<LogService>& open_log,
                          const std::optional<std::filesystem::path>& folder, const FileNarrower& narrow) {
  if (open_log) {
    open_log->error(text);
    return;
  }
  if (!folder) return;
  // No log is open yet, so one is opened for this single message and closed on return. If that
  // fails too, the message is not recorded here.
  auto opened = LogService::open(LogOptions{*folder, kLogMaxBytes, false, narrow});
  if (opened) (*opened)->error(text);
}

void EarlyWarnings::warn(std::string_view message) {
  // The flag is checked and the message stored under one lock, so a warning cannot slip into the
  // held list after release has emptied it.
  std::lock_guard lock(mutex_);
  if (released_) {
    log_warning(message);
  } else {
    held_.emplace_back(message);
  }
}

void EarlyWarnings::release() {
  // Held while the messages are written, so a warning from another thread waits and lands after
  // the older ones. A second release finds the list empty and logs nothing.
  std::lock_guard lock(mutex_);
  released_ = true;
  for (const auto& message : held_) log_warning(message);
  held_.clear();
}

Status take_single_instance(SingleInstanceSlot& slot, RunOptions& options,
                            const std::string& working_folder) {
  // A guard already held is moved out of the options, which is why they are not const. Either way
  // the slot has the guard on success, and SingleInstanceService later finds it acquired.
  if (options.held_instance) {
    slot.adopt(std::move(options.held_instance), second_instance_callback(options));
    return {};
  }
  return slot.acquire(instance_options(options), platform::StartRequest{options.arguments, working_folder},
                      second_instance_callback(options));
}

OpenedSettings open_settings_store(const FileServices& files, const KnownFolders& folders) {
  OpenedSettings opened{nullptr, log_folder(folders), std::make_shared<EarlyWarnings>()};
  settings::SettingsFileServices file_services{
      *files.files, *files.clock, *files.names,
      [warnings = opened.warnings](std::string_view message) { warnings->warn(message); }};
  const std::filesystem::path folder = settings_folder(folders);
  if (uses_fallback_folder(folders)) {
    (void)files.files->create_directories(folder.parent_path());
    // A missing checker counts as a failed check, so the fallback folder is never read without
    // one.
    const Status checked = files.ensure_private_folder
                               ? files.ensure_private_folder(folder, "The settings folder")
                               : Status(make_error("The settings folder cannot be checked."));
    if (!checked) {
      std::fprintf(stderr, "%s Settings are not read or saved in this run.\n", checked.error().c_str());
      // The store starts from the defaults and load_settings is not called, so nothing in the
      // unchecked folder is read. Saves are refused with the same reason.
      opened.store = std::make_unique<settings::SettingsStore>(
          file_services, folder / settings::kSettingsFileName, settings::default_settings(), std::nullopt);
      opened.store->refuse_saves(checked.error() + " Settings are not saved.");
      // Without the local folder the logs would lie inside the very folder that failed the check.
      // When only the roaming folder is missing, the log folder is elsewhere and is kept.
      if (!folders.local_app_data) opened.log_folder.reset();
      return opened;
    }
  }
  opened.store = settings::load_settings(file_services, folder);
  return opened;
}

Result<DesktopHooks> make_desktop(shell::Builder& builder, const RunOptions& options) {
  auto made = options.make_desktop(options.environment);
  if (!made) return make_error("Zorvane failed to start: " + made.error());
  RunDesktop run_desktop = std::move(made).value();
  // The owner is kept beside the desktop, so whoever shares this state also keeps alive what the
  // desktop rests on.
  auto desktop =
      std::make_shared<DesktopState>(DesktopState{std::move(run_desktop.owner), run_desktop.desktop});
  builder.manage_shared(desktop);
  builder.manage(AfterActivation{collapse_or_hide_after_activation});
  builder.manage(program_tessal_desktop(desktop));
  return DesktopHooks{desktop, std::move(run_desktop.after_setup), std::move(run_desktop.before_restart)};
}

PlatformParts add_platform_services(shell::Builder& builder, const RunOptions& options,
                                    const std::shared_ptr<SingleInstanceSlot>& slot,
                                    const std::string& working_folder, const KnownFolders& folders,
                                    std::function<void()> before_restart) {
  // One path serves both the start-with-Windows entry and the restart, so both start the same
  // program.
  const std::string executable =
      options.executable_path ? *options.executable_path : running_executable_path();
  auto autostart = std::make_shared<const AutostartRegistration>(std::string(kAutostartEntryName), executable,
                                                                 std::vector<std::string>{"--hidden"});
  // A restart lets go of what the new process takes over: the single-instance
  // guard (or the new process would hand over to this dying one) and what the
  // desktop holds (the simulated desktop's control channel).
  auto process = std::make_unique<ProcessService>(
      ProcessService::Restart{executable, options.arguments, options.start_process,
                              [slot, before_restart = std::move(before_restart)]() {
                                slot->release();
                                if (before_restart) before_restart();
                              }});
  auto updater = make_updater_service(
      options.arguments, {folders.temp.string(), options.files.names, options.files.ensure_private_folder},
      options.environment, options.https_client);
  // Must come before the moves below: process and updater are null once the builder has them. The
  // autostart registration is shared, so parts and its service keep the same object.
  PlatformParts parts{autostart, process->restart_action(), updater->runtime()};

  // With a guard already in the slot this service only attaches the application; otherwise it
  // takes the guard itself during the build.
  builder.add_service(std::make_unique<SingleInstanceService>(
      instance_options(options), platform::StartRequest{options.arguments, working_folder},
      second_instance_callback(options), slot));
  builder.add_service(std::make_unique<ConfiguredService>(kDialogService));
  builder.add_service(std::move(process));
  builder.add_service(std::make_unique<AutostartService>(std::move(autostart)));
  builder.add_service(std::make_unique<GlobalShortcutService>());
  builder.add_service(std::move(updater));
  return parts;
}

InstalledHooks install_hooks(shell::Builder& builder, const RunOptions& options, const PlatformParts& parts,
                             const OpenedSettings& settings, DesktopHooks desktop) {
  // The outer pointer is shared with the setup step, which puts the open log into it later; until
  // then the inner pointer is null.
  InstalledHooks installed{std::make_shared<std::unique_ptr<LogService>>(), nullptr};
  SetupOptions setup_options{settings.log_folder,
                             options.log_to_stdout,
                             installed.log,
                             options.start_thread,
                             parts.autostart,
                             TrayActions{parts.restart},
                             options.files.narrow_file_to_owner};
  builder.setup([setup_options, after_setup = std::move(desktop.after_setup),
                 warnings = settings.warnings](shell::App& app) {
    auto done = setup_app(app, setup_options);
    // Released whether or not setup succeeded, and only after it, because setup is what installs
    // the process log.
    warnings->release();
    // Only the first instance gets here, so only it takes the desktop's own steps.
    if (done && after_setup) after_setup(app);
    return done;
  });
  builder.on_window_event([](shell::App& app, const shell::Window& window, shell::WindowEvent& event) {
    try {
      on_tessal_window_event(app, window, event);
    } catch (const std::exception& failure) {
      log_error(std::string("Handling a window event failed: ") + failure.what());
    } catch (...) {
      // The hook is called from the toolkit's C code, which no exception may cross.
      log_error("Handling a window event failed.");
    }
  });
  // Only after_setup was moved out of the desktop hooks above, so the desktop itself is still
  // there to use.
  installed.dispatcher = std::make_shared<Dispatcher>(program_command_table(options, parts, desktop.desktop));
  builder.invoke_handler([dispatcher = installed.dispatcher](shell::App& app, shell::Invocation& invocation) {
    return dispatcher->invoke_handler(app, invocation);
  });
  return installed;
}

Result<shell::AppContext> build_context_on_large_stack(const RunOptions& options) {
  std::optional<shell::AppContext> context;
  auto created =
      options.run_thread(kContextThreadStackBytes, kContextThreadName, [&context, &options]() noexcept {
        try {
          auto made = options.create_context();
          if (made) {
            context.emplace(std::move(made).value());
            return;
          }
          fatal_report("creating the generated application context failed: " + made.error());
        } catch (const std::exception& failure) {
          fatal_report(std::string("creating the generated application context failed: ") + failure.what());
        } catch (...) {
          fatal_report("creating the generated application context failed");
        }
        // Reached only after a failure, since success returns above. It ends the whole process at
        // once, without destructors or exit handlers, so the caller never sees these failures as a
        // result.
        std::_Exit(kFatalExitCode);
      });
  if (!created) return make_error("unable to create thread with 8MiB stack: " + created.error());
  // Covers a thread reported as run whose body left no context, so the dereference below always
  // has a value.
  if (!context) {
    return make_error(
        "creating the generated application context failed: the thread ended without a context");
  }
  return std::move(*context);
}

}  // namespace zorvane::lib
