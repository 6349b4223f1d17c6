#include "app/linux/linux_run.hpp"

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "app/linux/display_snapshot.hpp"
#include "app/linux/simulated_run.hpp"
#include "assets/context_assets.hpp"
#include "manifest/generate_context.hpp"
#include "platform/io_error.hpp"
#include "platform/owner_only_folder.hpp"
#include "platform/posix/system_services.hpp"
#include "platform/sized_thread.hpp"
#include "shell/headless/headless_backend.hpp"
#if defined(ZORVANE_HAVE_GTK_SHELL)
#include "shell/gtk/gtk_backend.hpp"
#endif

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace zorvane::app {

namespace {

// The restart's new process, started with posix_spawn and this process's environment.
Status spawn_detached_process(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int code = ::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv.data(), environ);
  if (code != 0) return make_error(platform::describe_os_error(code));
  return {};
}

lib::FileServices file_services_of(const platform::posix::SystemServices& services) {
  return lib::FileServices{services.files, services.clock, services.random_names,
                           platform::ensure_owner_only_folder, platform::narrow_file_to_owner};
}

}  // namespace

lib::FileServices real_file_services() { return file_services_of(platform::posix::make_system_services()); }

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

lib::RunOptions default_run_options(int argc, char** argv) {
  lib::RunOptions options;
  for (int i = 0; i < argc; ++i) options.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  options.environment = lib::process_environment();
  const auto services = platform::posix::make_system_services();
  options.files = file_services_of(services);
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
  options.start_thread = lib::start_detached_thread;
  options.start_process = spawn_detached_process;
  options.https_client = services.https_client;
  options.make_desktop = simulated_desktops();
#if defined(ZORVANE_HAVE_GTK_SHELL)
  // The Tessal's window is real here, so the monitors it is placed on and the
  // pointer it follows come from the real display, not from the scenario.
  // GDK is read on the main thread only: the monitors through a snapshot that
  // its change signals refresh, the pointer by a query posted to the loop.
  options.make_desktop = simulated_desktops([](const lib::EnvironmentLookup& environment) {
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
  });
#endif
  return options;
}

}  // namespace zorvane::app

namespace zorvane {

int run(int argc, char** argv, std::unique_ptr<platform::HeldSingleInstance> held) {
  auto options = app::default_run_options(argc, argv);
  options.held_instance = std::move(held);
  return lib::run_program(std::move(options));
}

}  // namespace zorvane
