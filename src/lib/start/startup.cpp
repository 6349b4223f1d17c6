#include "lib/start/startup.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>

#include "assets/context_assets.hpp"
#include "lib/controller/controller_commands.hpp"
#include "lib/desktop/quick_access_commands.hpp"
#include "lib/desktop/system_commands.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/start/command_line.hpp"
#include "lib/start/managed_states.hpp"
#include "lib/start/setup.hpp"
#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_commands.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "lib/tray/autostart.hpp"
#include "lib/updates/update_commands.hpp"
#include "lib/updates/updater_status.hpp"
#include "manifest/generate_context.hpp"
#include "platform/posix/posix_clock.hpp"
#include "platform/posix/posix_filesystem.hpp"
#include "platform/posix/posix_random_names.hpp"
#include "platform/posix/private_folder.hpp"
#include "platform/sim/scenario.hpp"
#include "platform/sized_thread.hpp"
#include "settings/settings_commands.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"
#include "shell/builder.hpp"
#include "shell/headless/headless_backend.hpp"
#if defined(ZORVANE_HAVE_GTK_SHELL)
#include "shell/gtk/gtk_backend.hpp"
#endif

namespace zorvane::lib {

namespace {

void fatal_report(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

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

}  // namespace

FileServices real_file_services() {
  return FileServices{std::make_shared<platform::posix::PosixFileSystem>(),
                      std::make_shared<platform::posix::PosixClock>(),
                      std::make_shared<platform::posix::PosixRandomNames>()};
}

namespace {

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

CommandTable core_command_table() {
  CommandTable table;
  add_settings_commands(table);
  add_window_commands(table);
  add_tessal_commands(table);
  add_quick_access_commands(table);
  add_system_commands(table);
  add_shortcut_commands(table);
  add_controller_commands(table);
  table.add("get_updater_status", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    auto& store = call.app.state<settings::SettingsStore>();
    return reply_raw(
        updater_status_to_json(get_updater_status(store, call.app.context().config.release_repository)));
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

Result<std::shared_ptr<SimulatedRun>> simulated_desktop_from_environment(
    const EnvironmentLookup& environment) {
  platform::sim::Scenario scenario = platform::sim::default_scenario();
  if (auto file = environment("ZORVANE_SCENARIO"); file && !file->empty()) {
    // Read like the settings file: a regular file of at most 1 MiB, so a pipe,
    // a device or a huge file cannot hang or exhaust the start.
    constexpr std::size_t kScenarioLimit = 1'048'576;
    platform::posix::PosixFileSystem files;
    auto attributes = files.attributes(*file);
    if (!attributes) {
      return make_error("The scenario file " + *file + " could not be opened: " + attributes.error().message);
    }
    if (attributes->kind != platform::FileKind::regular)
      return make_error("The scenario file " + *file + " is not a regular file.");
    auto text = files.read_file(*file, kScenarioLimit + 1);
    if (!text)
      return make_error("The scenario file " + *file + " could not be read: " + text.error().message);
    if (attributes->size > kScenarioLimit || text->size() > kScenarioLimit)
      return make_error("The scenario file " + *file + " is larger than 1 MiB.");
    auto parsed = platform::sim::parse_scenario(text.value());
    if (!parsed) return make_error(*file + ": " + parsed.error());
    scenario = std::move(parsed).value();
  }
  // The local data folder is the real one, as for the log, so files staged
  // there (the lock-screen image) are real files.
  if (auto local = known_folders_from_environment(environment).local_app_data)
    scenario.known_folders[platform::KnownFolder::local_app_data] =
        platform::sim::utf8_to_utf16(local->string());
  auto run = std::make_shared<SimulatedRun>();
  run->desktop = std::make_shared<platform::sim::SimulatedDesktop>(std::move(scenario));
  const auto folder = environment("ZORVANE_SIM_CONTROL_DIR");
  run->control_folder = folder && !folder->empty() ? std::filesystem::path(*folder)
                                                   : platform::default_sim_control_folder(environment);
  return run;
}

void open_control_channel(SimulatedRun& run, platform::SimControlChannel::Verbs verbs) {
  // A desktop a test made by hand has no folder, and so no channel.
  if (run.control_folder.empty()) return;
  auto channel = platform::SimControlChannel::open(*run.desktop, run.control_folder, std::move(verbs));
  if (channel) {
    run.control = std::move(channel).value();
  } else {
    // The program works without the channel; only outside drivers lose it.
    std::fprintf(stderr, "The simulated desktop's control channel is off: %s\n", channel.error().c_str());
  }
}

StartOutcome start_program(RunOptions options) {
  StartOutcome outcome;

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
  const KnownFolders folders = known_folders_from_environment(options.environment);

  // 3. The settings store; nothing here stops the start. A fallback folder in
  // the shared temporary folder that is not this user's own is never read:
  // the defaults are used and nothing is saved there.
  settings::SettingsFileServices file_services{*options.files.files, *options.files.clock,
                                               *options.files.names, log_warning};
  const std::filesystem::path settings_path = settings_folder(folders);
  std::unique_ptr<settings::SettingsStore> store;
  std::optional<std::filesystem::path> logs = log_folder(folders);
  if (uses_fallback_folder(folders)) {
    (void)options.files.files->create_directories(settings_path.parent_path());
    if (auto checked = platform::posix::ensure_private_folder(settings_path, "The settings folder");
        !checked) {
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
    outcome.exit_code = kFatalExitCode;
    return outcome;
  }
  shell::Builder builder(std::move(backend).value());
  register_managed_states(builder, std::move(store), start_hidden);

  const std::string executable =
      options.executable_path ? *options.executable_path : running_executable_path();
  auto autostart = std::make_shared<const AutostartRegistration>(std::string(kAutostartEntryName), executable,
                                                                 std::vector<std::string>{"--hidden"});
  // The desktop the window commands act on (the simulated one in a Linux run).
  std::shared_ptr<SimulatedRun> simulation;
  if (options.make_desktop) {
    auto made = options.make_desktop(options.environment);
    if (!made) {
      fatal_report("Zorvane failed to start: " + made.error());
      outcome.exit_code = kFatalExitCode;
      return outcome;
    }
    simulation = std::move(made).value();
    builder.manage(DesktopState{simulation, simulation->desktop->desktop()});
    builder.manage(AfterActivation{collapse_or_hide_after_activation});
  }
  // A restart lets go of what the new process takes over: the single-instance
  // guard (or the new process would hand over to this dying one) and the
  // simulated desktop's control channel.
  auto process = std::make_unique<ProcessService>(
      ProcessService::Restart{executable, options.arguments, options.start_process, [slot, simulation]() {
                                slot->release();
                                if (simulation) simulation->control.reset();
                              }});
  auto updater = make_updater_service(options.arguments, folders.temp.string(), options.environment);
  std::shared_ptr<const UpdaterRuntime> updater_runtime = updater->runtime();
  auto restart = process->restart_action();
  add_platform_services(builder, options, slot, folder, std::move(process), autostart, std::move(updater));

  auto log = std::make_shared<std::unique_ptr<LogService>>();
  SetupOptions setup_options{logs,      options.log_to_stdout, log, options.start_thread,
                             autostart, TrayActions{restart}};
  builder.setup([setup_options, simulation](shell::App& app) {
    auto done = setup_app(app, setup_options);
    // Only the first instance gets here, so only it opens the control channel.
    // The real window stands in for the Tessal, so the model takes its handle.
    if (done && simulation) {
      if (simulation->display)
        simulation->display->set_poster([weak = app.weak()](std::function<void()> task) {
          return weak.run_on_main_thread(std::move(task));
        });
      open_control_channel(*simulation, tray_control_verbs(app.weak()));
      if (auto window = main_webview_window(app)) {
        if (auto handle = tessal_native_window(*window))
          (void)simulation->desktop->set_tessal_handle(handle.value());
      }
    }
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

  CommandTable table = core_command_table();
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

#if defined(ZORVANE_HAVE_GTK_SHELL)
namespace {

platform::Rect rect_of(shell::PhysicalPosition position, shell::PhysicalSize size) {
  return {position.x, position.y, position.x + static_cast<std::int32_t>(size.width),
          position.y + static_cast<std::int32_t>(size.height)};
}

std::vector<platform::sim::SimMonitor> real_display_monitors() {
  std::vector<platform::sim::SimMonitor> monitors;
  for (const auto& display : shell::gtk::display_monitors()) {
    platform::sim::SimMonitor monitor;
    monitor.handle = static_cast<platform::MonitorHandle>(monitors.size() + 1);
    monitor.info.bounds = rect_of(display.position, display.size);
    monitor.info.work_area = rect_of(display.work_position, display.work_size);
    monitor.info.primary = display.primary;
    // Named the way Windows names its displays, as the page shows them.
    const std::string name = "\\\\.\\DISPLAY" + std::to_string(monitors.size() + 1);
    monitor.info.device_name.assign(name.begin(), name.end());
    monitors.push_back(std::move(monitor));
  }
  return monitors;
}

std::optional<platform::Point> real_pointer_position() {
  auto position = shell::gtk::pointer_position();
  if (!position) return std::nullopt;
  return platform::Point{position->x, position->y};
}

}  // namespace
#endif

RunOptions default_run_options(int argc, char** argv) {
  RunOptions options;
  for (int i = 0; i < argc; ++i) options.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  options.environment = process_environment();
  options.files = real_file_services();
  options.make_backend = []() -> Result<std::unique_ptr<shell::Backend>> {
#if defined(ZORVANE_HAVE_GTK_SHELL)
    return shell::gtk::make_gtk_backend();
#else
    // A build without the GTK shell runs the program without a window.
    shell::headless::HeadlessBackend::Options backend;
    backend.return_after_start = false;
    return std::unique_ptr<shell::Backend>(std::make_unique<shell::headless::HeadlessBackend>(backend));
#endif
  };
  options.create_context = [] { return manifest::generate_context(assets::embedded_assets_for_context()); };
  options.run_thread = platform::run_on_sized_thread;
  options.start_thread = start_detached_thread;
  options.start_process = spawn_detached_process;
  options.make_desktop = simulated_desktop_from_environment;
#if defined(ZORVANE_HAVE_GTK_SHELL)
  // The Tessal's window is real here, so the monitors it is placed on and the
  // pointer it follows come from the real display, not from the scenario.
  // GDK is read on the main thread only: the monitors through a snapshot that
  // its change signals refresh, the pointer by a query posted to the loop.
  options.make_desktop = [](const EnvironmentLookup& environment) {
    auto made = simulated_desktop_from_environment(environment);
    if (made) {
      auto display = DisplaySnapshot::create({real_display_monitors, real_pointer_position});
      shell::gtk::watch_display_monitors([weak = std::weak_ptr<DisplaySnapshot>(display)] {
        if (auto held = weak.lock()) held->refresh();
      });
      display->install(*made.value()->desktop);
      made.value()->display = std::move(display);
    }
    return made;
  };
#endif
  return options;
}

}  // namespace zorvane::lib

namespace zorvane {

int run(int argc, char** argv, std::unique_ptr<platform::HeldSingleInstance> held) {
  auto options = lib::default_run_options(argc, argv);
  options.held_instance = std::move(held);
  return lib::run_program(std::move(options));
}

}  // namespace zorvane
