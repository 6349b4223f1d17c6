/*
 * Seeds a simulated desktop for the quick-access tests. A test fills the public scenario, directly
 * or through the helpers, and then calls services(), which builds the desktop and hands it out
 * together with the icon cache. The desktop pointer is null before that call, and a second call
 * destroys the desktop built by the first.
 */
#pragma once

// A simulated desktop seeded with files, an environment and programs, and the
// quick-access services over it.

#include <memory>
#include <string>

#include "platform/sim/simulated_desktop.hpp"
#include "quick_access/quick_access_entry.hpp"

namespace zorvane::quick_access::testing {

inline constexpr const char16_t* kPowerShell =
    u"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

inline platform::sim::SimFile sim_file(std::u16string path,
                                       platform::sim::SimFileKind kind = platform::sim::SimFileKind::file) {
  // Members other than path and kind keep their defaults; tests set flags or a link target on the
  // returned value.
  platform::sim::SimFile file;
  file.path = std::move(path);
  file.kind = kind;
  return file;
}

struct QuickAccessDesk {
  platform::sim::Scenario scenario;
  std::unique_ptr<platform::sim::SimulatedDesktop> desktop;
  windows::ShellIconCache cache;

  QuickAccessDesk() {
    scenario.known_folders = {{platform::KnownFolder::windows, u"C:\\Windows"},
                              {platform::KnownFolder::system, u"C:\\Windows\\System32"}};
  }

  void add_file(std::u16string path) { scenario.files.push_back(sim_file(std::move(path))); }
  void add_folder(std::u16string path) {
    scenario.files.push_back(sim_file(std::move(path), platform::sim::SimFileKind::folder));
  }
  void powershell_answers(std::string output, std::uint32_t exit_code = 0) {
    platform::sim::SimProgram program;
    // This is the path that the start-apps query launches, so the query meets the answer given
    // here.
    program.path = kPowerShell;
    program.standard_output = std::move(output);
    program.exit_code = exit_code;
    scenario.programs.push_back(std::move(program));
  }

  // Builds the desktop from the scenario as it stands.
  QuickAccessServices services() {
    desktop = std::make_unique<platform::sim::SimulatedDesktop>(scenario);
    return QuickAccessServices{*desktop, *desktop, *desktop, *desktop, cache};
  }
};

}  // namespace zorvane::quick_access::testing
