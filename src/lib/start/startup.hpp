#pragma once

// Start-up: from the process entry to the window event loop. Reads the one
// switch, takes the single-instance guard (a later start hands over here,
// before the settings or the display are touched), opens the settings store,
// registers the managed states, makes the desktop, adds the platform services,
// installs the hooks, has the application context built on a thread with an
// 8 MiB stack, builds the application and runs its loop; start_steps.hpp holds
// the steps. Nothing here picks a platform: the composition root of each
// (src/app/<platform>/) fills the options with its services, desktop and
// shell, and tests start the real sequence on the headless shell with their
// own, forcing each fatal path.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "lib/commands/dispatcher.hpp"
#include "lib/controller/controller_poll.hpp"
#include "lib/core/log_service.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/start/platform_services.hpp"
#include "lib/start/project_folders.hpp"
#include "lib/start/startup_front.hpp"
#include "platform/clock.hpp"
#include "platform/desktop.hpp"
#include "platform/filesystem.hpp"
#include "platform/https_client.hpp"
#include "platform/random_names.hpp"
#include "shell/app.hpp"
#include "shell/backend.hpp"

namespace zorvane::lib {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "create-context";

using ThreadRunner =
    std::function<Status(std::size_t stack_bytes, const std::string& name, std::function<void()>)>;
using ContextFactory = std::function<Result<shell::AppContext>()>;
// Fails when the shell cannot reach its display.
using BackendFactory = std::function<Result<std::unique_ptr<shell::Backend>>()>;

// The file-system services behind the settings store; they outlive it.
struct FileServices {
  std::shared_ptr<platform::FileSystem> files;
  std::shared_ptr<platform::Clock> clock;
  std::shared_ptr<platform::RandomNames> names;
  // Creates a folder only this user may enter, or accepts one that already is
  // (the settings' fallback in the shared temporary folder); `what` names it
  // in the error. Unset, no such folder is trusted.
  std::function<Status(const std::filesystem::path& folder, std::string_view what)> ensure_private_folder;
  // Narrows the log's file to its owner; unset where the log's folder already
  // keeps everyone else out.
  std::function<void(const std::filesystem::path& file)> narrow_file_to_owner{};
};

// The desktop a run acts on, made by the platform's composition root.
struct RunDesktop {
  std::shared_ptr<void> owner;  // keeps the services alive
  platform::Desktop desktop;
  // Runs once the first instance's setup step has succeeded.
  std::function<void(shell::App& app)> after_setup;
  // Lets go of what a restarted process takes over, before it starts.
  std::function<void()> before_restart;
};
using DesktopFactory = std::function<Result<RunDesktop>(const EnvironmentLookup&)>;

struct RunOptions {
  std::vector<std::string> arguments;  // the program path first
  EnvironmentLookup environment;
  FileServices files;
  BackendFactory make_backend;
  ContextFactory create_context;
  ThreadRunner run_thread;
  // Where the single-instance guard keeps its lock and socket (tests).
  std::optional<std::filesystem::path> instance_folder;
  // The guard the program's front took before it loaded the rest; unset, the
  // start takes its own.
  std::shared_ptr<platform::HeldSingleInstance> held_instance;
  SecondInstanceCallback on_second_instance;
  // Commands added to the core's own (later features, tests).
  std::function<void(CommandTable&)> add_commands;
  // Whether the log also writes to standard output.
  bool log_to_stdout = true;
  // The desktop the program acts on; every start needs one.
  DesktopFactory make_desktop;
  // The client the updater reaches the release host with.
  std::shared_ptr<platform::HttpsClient> https_client;
  // Starts the controller poll thread in the setup step.
  ThreadStarter start_thread;
  // Starts the program again for "Restart"; unset, a restart only ends it.
  ProcessStarter start_process;
  // The program's full path for restarts and the start-with-Windows entry;
  // unset, the running executable's.
  std::optional<std::string> executable_path;
  // The roaming, local and temporary folders; unset, the XDG folders the
  // environment names.
  std::optional<KnownFolders> known_folders;
  // Shows a fatal report to the user as well (a GUI program has no console);
  // unset, it goes to standard error only.
  std::function<void(const std::string& text)> show_fatal_report;
};

struct StartedProgram {
  FileServices files;
  std::shared_ptr<SingleInstanceSlot> instance;
  std::shared_ptr<std::unique_ptr<LogService>> log;
  std::shared_ptr<Dispatcher> dispatcher;
  shell::App app;
};

// Either the built application, or the exit code the process ends with: 0 for
// a start handed over to the running instance, 101 after a fatal report on
// standard error.
struct StartOutcome {
  std::optional<StartedProgram> program;
  int exit_code = 0;
};

StartOutcome start_program(RunOptions options);

// start_program, then the event loop; returns the process's exit code.
int run_program(RunOptions options);

// The commands of the application core and of the settings, in one table,
// acting on this desktop.
CommandTable core_command_table(const SharedDesktop& desktop);

// The callback of the single-instance guard: the Tessal opens.
void on_second_instance(shell::App& app, platform::StartRequest request);

}  // namespace zorvane::lib
