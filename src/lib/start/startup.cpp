#include "lib/start/startup.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "lib/commands/settings_record.hpp"
#include "lib/controller/controller_commands.hpp"
#include "lib/core/managed_states.hpp"
#include "lib/desktop/quick_access_commands.hpp"
#include "lib/desktop/system_commands.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/start/command_line.hpp"
#include "lib/start/start_steps.hpp"
#include "lib/tessal/tessal_commands.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "lib/updates/update_commands.hpp"
#include "settings/settings_store.hpp"
#include "shell/builder.hpp"

namespace zorvane::lib {

namespace {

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

// A start that ends here: the report is out, the process ends with 101.
StartOutcome fatal_start(const std::string& text) {
  fatal_report(text);
  StartOutcome outcome;
  outcome.exit_code = kFatalExitCode;
  return outcome;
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
  add_update_channel_commands(table);
  return table;
}

void on_second_instance(shell::App& app, platform::StartRequest /*request*/) {
  // The Tessal opens over whatever the user was doing.
  show_tessal(app);
}

StartOutcome start_program(RunOptions options) {
  show_fatal_reports_with(options.show_fatal_report);
  const bool start_hidden = scan_start_hidden(argument_pointers(options.arguments));

  auto slot = std::make_shared<SingleInstanceSlot>();
  const std::string folder = working_folder(*options.files.files);
  if (Status taken = take_single_instance(*slot, options, folder); !taken) {
    if (slot->handed_over()) return StartOutcome{};
    return fatal_start("Zorvane failed to start: " + taken.error());
  }

  const KnownFolders folders =
      options.known_folders ? *options.known_folders : known_folders_from_environment(options.environment);
  OpenedSettings settings = open_settings_store(options.files, folders);

  auto backend = options.make_backend();
  if (!backend) {
    const std::string text = "Zorvane failed to start: " + backend.error();
    record_start_failure(text, nullptr, settings.log_folder, options.files.narrow_file_to_owner);
    return fatal_start(text);
  }
  shell::Builder builder(std::move(backend).value());
  register_managed_states(builder, std::move(settings.store), start_hidden);

  auto desktop = make_desktop(builder, options);
  if (!desktop) return fatal_start(desktop.error());
  PlatformParts parts =
      add_platform_services(builder, options, slot, folder, folders, std::move(desktop->before_restart));
  InstalledHooks hooks = install_hooks(builder, options, parts, settings, std::move(desktop).value());

  auto context = build_context_on_large_stack(options);
  if (!context) return fatal_start(context.error());

  // The single-instance service attaches the application first.
  auto built = builder.build(std::move(context).value());
  if (!built) {
    const std::string text = "Zorvane failed to start: " + built.error();
    record_start_failure(text, *hooks.log, settings.log_folder, options.files.narrow_file_to_owner);
    return fatal_start(text);
  }
  StartOutcome outcome;
  outcome.program.emplace(StartedProgram{std::move(options.files), slot, std::move(hooks.log),
                                         std::move(hooks.dispatcher), std::move(built).value()});
  return outcome;
}

namespace {

constexpr std::chrono::seconds kTaskGraceAtExit{2};

// The event loop, on this thread until the program exits. Whatever escapes
// the loop is reported, never a silent abort.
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
