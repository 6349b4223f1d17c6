#include "lib/start/startup.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "lib/controller/controller_commands.hpp"
#include "lib/core/managed_states.hpp"
#include "lib/desktop/quick_access_commands.hpp"
#include "lib/desktop/system_commands.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/start/command_line.hpp"
#include "lib/start/setup.hpp"
#include "lib/tessal/tessal_commands.hpp"
#include "lib/tessal/tessal_desktop.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "lib/tray/autostart.hpp"
#include "lib/updates/update_commands.hpp"
#include "lib/updates/updater_status.hpp"
#include "settings/settings_commands.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"
#include "shell/builder.hpp"

namespace zorvane::lib {

namespace {

// Where a fatal report is also shown, set once at the start from the options.
std::function<void(const std::string&)>& fatal_report_shown() {
  static std::function<void(const std::string&)> show;
  return show;
}

void fatal_report(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (fatal_report_shown()) fatal_report_shown()(text);
}

// A start that fails once the log's folder is known says why in the log too,
// opening it when the setup step has not: there the user finds it later.
void record_start_failure(const std::string& text, const std::unique_ptr<LogService>& open_log,
                          const std::optional<std::filesystem::path>& folder, const FileNarrower& narrow) {
  if (open_log) {
    open_log->error(text);
    return;
  }
  if (!folder) return;
  auto opened = LogService::open(LogOptions{*folder, kLogMaxBytes, false, narrow});
  if (opened) (*opened)->error(text);
}

// The settings warn before the setup step has opened the log (a first start's
// failed write): their warnings wait for it, so they land where the user finds
// them, and go to the standard error stream when no log was ever opened.
class EarlyWarnings {
 public:
  EarlyWarnings() = default;
  EarlyWarnings(const EarlyWarnings&) = delete;
  EarlyWarnings& operator=(const EarlyWarnings&) = delete;
  ~EarlyWarnings() { release(); }

  void warn(std::string_view message) {
    std::lock_guard lock(mutex_);
    if (released_) {
      log_warning(message);
    } else {
      held_.emplace_back(message);
    }
  }
  // Called once the log is open, or will not be.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    for (const auto& message : held_) log_warning(message);
    held_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> held_;
  bool released_ = false;
};

std::vector<const char*> argument_pointers(const std::vector<std::string>& arguments) {
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const auto& argument : arguments) pointers.push_back(argument.c_str());
  return pointers;
}

std::string working_folder(platform::FileSystem& files) {
  auto folder = files.current_directory();
  return folder ? folder.value().string() : std::string();
}

// Builds and registers each state right before its registration, in the order
// every later lookup relies on.
void register_managed_states(shell::Builder& builder, std::unique_ptr<settings::SettingsStore> store,
                             bool start_hidden) {
  // The uptime is counted on the clock every other interval of the program reads.
  const Instant started = store->services().clock.steady_now();
  builder.manage_shared(std::shared_ptr<settings::SettingsStore>(std::move(store)));
  builder.manage_shared(std::make_shared<HotkeyState>());
  builder.manage_shared(std::make_shared<SecondaryHotkeys>());
  builder.manage_shared(std::make_shared<SecondaryHotkeyTiming>());
  builder.manage_shared(std::make_shared<PendingUpdate>());
  builder.manage_shared(std::make_shared<HotkeyTiming>());
  builder.manage_shared(std::make_shared<ControllerCaptureState>());
  builder.manage_shared(std::make_shared<ControllerRuntime>());
  builder.manage_shared(std::make_shared<VisibilityTraceState>());
  builder.manage_shared(std::make_shared<LaunchMode>(LaunchMode{start_hidden}));
  builder.manage_shared(std::make_shared<WindowModeState>());
  builder.manage_shared(std::make_shared<PreviewManager>());
  builder.manage_shared(std::make_shared<WindowRuntime>());
  builder.manage_shared(std::make_shared<PerformanceState>(started));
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

void add_platform_services(shell::Builder& builder, const RunOptions& options,
                           const std::shared_ptr<SingleInstanceSlot>& slot, const std::string& folder,
                           std::unique_ptr<ProcessService> process,
                           std::shared_ptr<const AutostartRegistration> autostart,
                           std::unique_ptr<UpdaterService> updater) {
  platform::StartRequest this_start{options.arguments, folder};
  builder.add_service(std::make_unique<SingleInstanceService>(
      instance_options(options), std::move(this_start), second_instance_callback(options), slot));
  builder.add_service(std::make_unique<ConfiguredService>(kDialogService));
  builder.add_service(std::move(process));
  builder.add_service(std::make_unique<AutostartService>(std::move(autostart)));
  builder.add_service(std::make_unique<GlobalShortcutService>());
  builder.add_service(std::move(updater));
}

// The settings commands read their own arguments; their refusals are worded
// like every other argument error.
template <typename T, typename Write>
CommandResult settings_reply(const CommandCall& call, settings::CommandResult<T> outcome, Write write) {
  if (outcome.is_argument_error()) {
    const auto& refused = outcome.argument_error();
    call.args.fail(refused.key, refused.reader_message ? *refused.reader_message
                                                       : call.args.missing_key_reason(refused.key));
  }
  if (!outcome.ok()) return make_error(outcome.message());
  return write(outcome.value());
}

CommandResult settings_record_reply(const CommandCall& call,
                                    settings::CommandResult<settings::AppSettings> outcome) {
  return settings_reply(call, std::move(outcome), [](const settings::AppSettings& stored) -> CommandResult {
    auto text = settings::app_settings_to_json(stored);
    if (!text) return std::move(text).take_error();
    return reply_raw(std::move(text).value());
  });
}

void add_settings_commands(CommandTable& table) {
  table.add("get_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    static const nlohmann::json kNoArguments = nlohmann::json::object();
    return settings_record_reply(
        call, settings::get_settings(call.app.state<settings::SettingsStore>(), kNoArguments));
  });
  table.add("save_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    const auto& arguments = call.args.payload_for("settings");
    return settings_record_reply(
        call, settings::save_settings(call.app.state<settings::SettingsStore>(), arguments));
  });
  table.add("import_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    const auto& arguments = call.args.payload_for("path");
    return settings_record_reply(
        call, settings::import_settings(call.app.state<settings::SettingsStore>(), arguments));
  });
  table.add("export_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    const auto& arguments = call.args.payload_for("path");
    return settings_reply(call,
                          settings::export_settings(call.app.state<settings::SettingsStore>(), arguments),
                          [](const std::monostate&) -> CommandResult { return reply_null(); });
  });
}

}  // namespace

CommandTable core_command_table(const SharedDesktop& desktop) {
  CommandTable table;
  add_settings_commands(table);
  add_window_commands(table, desktop);
  add_tessal_commands(table);
  add_quick_access_commands(table, desktop);
  add_system_commands(table, desktop);
  add_shortcut_commands(table);
  add_controller_commands(table);
  table.add("get_updater_status", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    auto status = get_updater_status(call.app.state<settings::SettingsStore>(),
                                     call.app.context().config.release_repository);
    if (!status) return std::move(status).take_error();
    return reply_raw(updater_status_to_json(status.value()));
  });
  table.add("set_update_channel", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    std::string channel = call.args.text("channel");
    auto stored = set_update_channel(call.app.state<settings::SettingsStore>(), channel);
    if (!stored) return std::move(stored).take_error();
    return reply_raw(std::move(stored).value());
  });
  return table;
}

void on_second_instance(shell::App& app, platform::StartRequest /*request*/) {
  // The Tessal opens over whatever the user was doing.
  show_tessal(app);
}

StartOutcome start_program(RunOptions options) {
  StartOutcome outcome;
  fatal_report_shown() = options.show_fatal_report;

  // 1. The command line.
  auto pointers = argument_pointers(options.arguments);
  const bool start_hidden = scan_start_hidden(pointers);

  // 2. The single-instance guard, before anything else is touched: a later
  // start hands over without reading the settings or opening the display.
  auto slot = std::make_shared<SingleInstanceSlot>();
  const std::string folder = working_folder(*options.files.files);
  if (options.held_instance) {
    slot->adopt(std::move(options.held_instance), second_instance_callback(options));
  } else if (auto taken =
                 slot->acquire(instance_options(options), platform::StartRequest{options.arguments, folder},
                               second_instance_callback(options));
             !taken) {
    if (slot->handed_over()) {
      outcome.exit_code = 0;
      return outcome;
    }
    fatal_report("Zorvane failed to start: " + taken.error());
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }

  // 2b. The folders.
  const KnownFolders folders =
      options.known_folders ? *options.known_folders : known_folders_from_environment(options.environment);

  // 3. The settings store; nothing here stops the start. A fallback folder in
  // the shared temporary folder that is not this user's own is never read:
  // the defaults are used and nothing is saved there.
  auto early_warnings = std::make_shared<EarlyWarnings>();
  settings::SettingsFileServices file_services{
      *options.files.files, *options.files.clock, *options.files.names,
      [early_warnings](std::string_view message) { early_warnings->warn(message); }};
  const std::filesystem::path settings_path = settings_folder(folders);
  std::unique_ptr<settings::SettingsStore> store;
  std::optional<std::filesystem::path> logs = log_folder(folders);
  if (uses_fallback_folder(folders)) {
    (void)options.files.files->create_directories(settings_path.parent_path());
    const Status checked = options.files.ensure_private_folder
                               ? options.files.ensure_private_folder(settings_path, "The settings folder")
                               : Status(make_error("The settings folder cannot be checked."));
    if (!checked) {
      std::fprintf(stderr, "%s Settings are not read or saved in this run.\n", checked.error().c_str());
      store = std::make_unique<settings::SettingsStore>(file_services,
                                                        settings_path / settings::kSettingsFileName,
                                                        settings::default_settings(), std::nullopt);
      store->refuse_saves(checked.error() + " Settings are not saved.");
      if (!folders.local_app_data) logs.reset();
    }
  }
  if (!store) store = settings::load_settings(file_services, settings_path);

  // 4. to 7. The builder with its states, services and hooks.
  auto backend = options.make_backend();
  if (!backend) {
    fatal_report("Zorvane failed to start: " + backend.error());
    record_start_failure("Zorvane failed to start: " + backend.error(), nullptr, logs,
                         options.files.narrow_file_to_owner);
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }
  shell::Builder builder(std::move(backend).value());
  register_managed_states(builder, std::move(store), start_hidden);

  const std::string executable =
      options.executable_path ? *options.executable_path : running_executable_path();
  auto autostart = std::make_shared<const AutostartRegistration>(std::string(kAutostartEntryName), executable,
                                                                 std::vector<std::string>{"--hidden"});
  // The desktop the program acts on (the simulated one in a Linux run).
  auto made_desktop = options.make_desktop(options.environment);
  if (!made_desktop) {
    fatal_report("Zorvane failed to start: " + made_desktop.error());
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }
  RunDesktop run_desktop = std::move(made_desktop).value();
  std::function<void(shell::App&)> after_setup = std::move(run_desktop.after_setup);
  std::function<void()> before_restart = std::move(run_desktop.before_restart);
  auto desktop =
      std::make_shared<DesktopState>(DesktopState{std::move(run_desktop.owner), run_desktop.desktop});
  builder.manage_shared(desktop);
  builder.manage(AfterActivation{collapse_or_hide_after_activation});
  builder.manage(program_tessal_desktop(desktop));
  // A restart lets go of what the new process takes over: the single-instance
  // guard (or the new process would hand over to this dying one) and what the
  // desktop holds (the simulated desktop's control channel).
  auto process = std::make_unique<ProcessService>(
      ProcessService::Restart{executable, options.arguments, options.start_process, [slot, before_restart]() {
                                slot->release();
                                if (before_restart) before_restart();
                              }});
  auto updater = make_updater_service(
      options.arguments, {folders.temp.string(), options.files.names, options.files.ensure_private_folder},
      options.environment, options.https_client);
  std::shared_ptr<const UpdaterRuntime> updater_runtime = updater->runtime();
  auto restart = process->restart_action();
  add_platform_services(builder, options, slot, folder, std::move(process), autostart, std::move(updater));

  auto log = std::make_shared<std::unique_ptr<LogService>>();
  SetupOptions setup_options{logs,
                             options.log_to_stdout,
                             log,
                             options.start_thread,
                             autostart,
                             TrayActions{restart},
                             options.files.narrow_file_to_owner};
  builder.setup([setup_options, after_setup, early_warnings](shell::App& app) {
    auto done = setup_app(app, setup_options);
    early_warnings->release();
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

  CommandTable table = core_command_table(desktop);
  add_update_commands(table, std::move(updater_runtime));
  add_autostart_commands(table, autostart);
  if (options.add_commands) options.add_commands(table);
  auto dispatcher = std::make_shared<Dispatcher>(std::move(table));
  builder.invoke_handler([dispatcher](shell::App& app, shell::Invocation& invocation) {
    return dispatcher->invoke_handler(app, invocation);
  });

  // 8. The application context, on its own thread with a large stack.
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
        std::_Exit(kFatalExitCode);
      });
  if (!created) {
    fatal_report("unable to create thread with 8MiB stack: " + created.error());
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }
  if (!context) {
    fatal_report("creating the generated application context failed: the thread ended without a context");
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }

  // 9. The build; the single-instance service attaches the application first.
  auto built = builder.build(std::move(*context));
  if (!built) {
    fatal_report("Zorvane failed to start: " + built.error());
    record_start_failure("Zorvane failed to start: " + built.error(), *log, logs,
                         options.files.narrow_file_to_owner);
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }
  outcome.program.emplace(
      StartedProgram{std::move(options.files), slot, log, dispatcher, std::move(built).value()});
  return outcome;
}

namespace {

constexpr std::chrono::seconds kTaskGraceAtExit{2};

// 10. The event loop, on this thread until the program exits.
// Whatever escapes the loop is reported, never a silent abort.
int run_event_loop(const shell::App& app) {
  try {
    auto ran = app.run();
    if (!ran) {
      fatal_report("Zorvane failed to start: " + ran.error());
      return kFatalExitCode;
    }
    return ran.value();
  } catch (const std::exception& failure) {
    fatal_report(std::string("Zorvane failed: ") + failure.what());
  } catch (...) {
    fatal_report("Zorvane failed with an unknown error.");
  }
  return kFatalExitCode;
}

// A task that ended the program (an update's installer start) or still ran
// when it ended holds the application. It is given a moment to let go, so
// the application's services end on this thread rather than on a worker
// while the process exits around it; one that keeps it longer keeps it for
// good, and the process ends with the task unfinished.
void release_application(std::optional<StartedProgram>& program) {
  const shell::WeakApp weak = program->app.weak();
  program.reset();
  const auto deadline = std::chrono::steady_clock::now() + kTaskGraceAtExit;
  for (auto held = weak.lock(); held; held = weak.lock()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      new shell::App(std::move(*held));  // NOLINT: deliberately never released
      return;
    }
    held.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int run_program(RunOptions options) {
  StartOutcome started = start_program(std::move(options));
  if (!started.program) return started.exit_code;
  const int code = run_event_loop(started.program->app);
  release_application(started.program);
  return code;
}

}  // namespace zorvane::lib
