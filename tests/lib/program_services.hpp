#pragma once

// The real services a test program starts on, chosen here for each platform:
// the POSIX files and clock with curl on Linux, the Windows system services
// with WinHTTP on Windows. Both run on the simulated desktop, which on Linux
// comes from the Linux composition root and on Windows is handed to start-up
// as it is (a test run has no control channel and no real display behind it).

#include <functional>
#include <memory>

#include "lib/start/startup.hpp"
#include "platform/sim/simulated_desktop.hpp"

#if defined(_WIN32)
#include "app/windows/windows_services.hpp"
#include "lib/start/project_folders.hpp"
#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "platform/sim/scenario.hpp"
#include "platform/unicode_units.hpp"
#include "platform/win32/system_services.hpp"
#include "platform/win32/win32_filesystem.hpp"
#else
#include "app/linux/linux_run.hpp"
#include "app/linux/simulated_run.hpp"
#include "platform/posix/curl_https_client.hpp"
#include "platform/posix/posix_filesystem.hpp"
#endif

namespace zorvane::lib::testing {

#if defined(_WIN32)

using RealFileSystem = platform::win32::Win32FileSystem;

struct SimulatedRun {
  std::shared_ptr<platform::sim::SimulatedDesktop> desktop;
};
using SimulatedDesktopFactory =
    std::function<Result<std::shared_ptr<SimulatedRun>>(const EnvironmentLookup&)>;

// The built-in desktop, whose local data folder is the program's real one.
inline Result<std::shared_ptr<SimulatedRun>> default_simulated_run(const EnvironmentLookup& environment) {
  platform::sim::Scenario scenario = platform::sim::default_scenario();
  if (auto local = known_folders_from_environment(environment).local_app_data)
    scenario.known_folders[platform::KnownFolder::local_app_data] =
        platform::units_from_utf8(local->string());
  auto run = std::make_shared<SimulatedRun>();
  run->desktop = std::make_shared<platform::sim::SimulatedDesktop>(std::move(scenario));
  return run;
}

// The shell's window stands in for the Tessal, as it does on Linux.
inline DesktopFactory simulated_desktops(SimulatedDesktopFactory make = default_simulated_run) {
  return [make = std::move(make)](const EnvironmentLookup& environment) -> Result<RunDesktop> {
    auto made = make(environment);
    if (!made) return std::move(made).take_error();
    std::shared_ptr<SimulatedRun> run = std::move(made).value();
    RunDesktop desktop{run, run->desktop->desktop(), {}, {}};
    desktop.after_setup = [run](shell::App& app) {
      if (auto window = main_webview_window(app)) {
        if (auto handle = tessal_native_window(*window))
          (void)run->desktop->set_tessal_handle(handle.value());
      }
    };
    return desktop;
  };
}

inline FileServices real_file_services() {
  return app::windows_file_services(platform::win32::make_system_services());
}
inline std::shared_ptr<platform::HttpsClient> real_https_client() {
  return platform::win32::make_system_services().https_client;
}

#else

using RealFileSystem = platform::posix::PosixFileSystem;
using app::real_file_services;
using app::simulated_desktops;
using app::SimulatedRun;

inline std::shared_ptr<platform::HttpsClient> real_https_client() {
  return std::make_shared<platform::posix::CurlHttpsClient>();
}

#endif

}  // namespace zorvane::lib::testing
