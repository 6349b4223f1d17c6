#include "app/linux/simulated_run.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "lib/start/project_folders.hpp"
#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "lib/tray/tray_menu.hpp"
#include "platform/posix/posix_filesystem.hpp"
#include "platform/sim/scenario.hpp"
#include "platform/unicode_units.hpp"

namespace zorvane::app {

Result<std::shared_ptr<SimulatedRun>> simulated_desktop_from_environment(
    const lib::EnvironmentLookup& environment) {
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
  if (auto local = lib::known_folders_from_environment(environment).local_app_data)
    scenario.known_folders[platform::KnownFolder::local_app_data] =
        platform::units_from_utf8(local->string());
  auto run = std::make_shared<SimulatedRun>();
  run->desktop = std::make_shared<platform::sim::SimulatedDesktop>(std::move(scenario));
  const auto folder = environment("ZORVANE_SIM_CONTROL_DIR");
  run->control_folder = folder && !folder->empty() ? std::filesystem::path(*folder)
                                                   : platform::default_sim_control_folder(environment);
  return run;
}

void open_control_channel(SimulatedRun& run, platform::ControlVerbs verbs) {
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

lib::DesktopFactory simulated_desktops(SimulatedDesktopFactory make) {
  return [make = std::move(make)](const lib::EnvironmentLookup& environment) -> Result<lib::RunDesktop> {
    auto made = make(environment);
    if (!made) return std::move(made).take_error();
    std::shared_ptr<SimulatedRun> run = std::move(made).value();
    lib::RunDesktop desktop{run, run->desktop->desktop(), {}, {}};
    desktop.after_setup = [run](shell::App& app) {
      if (run->display)
        run->display->set_poster([weak = app.weak()](std::function<void()> task) {
          return weak.run_on_main_thread(std::move(task));
        });
      open_control_channel(*run, lib::tray_control_verbs(app.weak()));
      // The real window stands in for the Tessal, so the model takes its handle.
      if (auto window = lib::main_webview_window(app)) {
        if (auto handle = lib::tessal_native_window(*window))
          (void)run->desktop->set_tessal_handle(handle.value());
      }
    };
    desktop.before_restart = [run]() { run->control.reset(); };
    return desktop;
  };
}

}  // namespace zorvane::app
