#pragma once

// The simulated desktop of a Linux run: seeded from a scenario, driven from
// outside through its control channel, and given to start-up as the desktop
// the program acts on.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/linux/display_snapshot.hpp"
#include "app/linux/sim_control_channel.hpp"
#include "common/result.hpp"
#include "lib/start/startup.hpp"
#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::app {

// The simulated desktop and its control channel (none when the channel could
// not be opened: the program runs without it).
struct SimulatedRun {
  std::shared_ptr<platform::sim::SimulatedDesktop> desktop;
  // The real display behind it in a run with a window; none in tests.
  std::shared_ptr<DisplaySnapshot> display;
  std::filesystem::path control_folder;
  std::unique_ptr<platform::SimControlChannel> control;
};
using SimulatedDesktopFactory =
    std::function<Result<std::shared_ptr<SimulatedRun>>(const lib::EnvironmentLookup&)>;

// Seeds the simulation from the scenario file that ZORVANE_SCENARIO names, or
// the built-in desktop without it; an unreadable or bad file is an error. The
// control channel opens once the start is known to be the first instance, in
// the folder ZORVANE_SIM_CONTROL_DIR names, else the user's usual control
// folder, both found through the environment lookup.
Result<std::shared_ptr<SimulatedRun>> simulated_desktop_from_environment(
    const lib::EnvironmentLookup& environment);
void open_control_channel(SimulatedRun& run, platform::ControlVerbs verbs = {});

// Start-up's desktop over a simulated one: once the setup step has run, the
// display snapshot posts to the main loop, the control channel opens with the
// tray's verbs and the Tessal's real window stands in for the model's; a
// restart closes the channel first, for the new process to open it.
lib::DesktopFactory simulated_desktops(SimulatedDesktopFactory make = simulated_desktop_from_environment);

}  // namespace zorvane::app
