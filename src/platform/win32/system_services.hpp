#pragma once

// The system services of a Windows run, made in one place for the Windows
// composition root. acquire_single_instance, hold_single_instance and
// run_on_sized_thread are the Windows forms of the portable functions (linked
// in from this folder); the log's and the settings' folders go through
// ensure_owner_only_folder first.

#include <memory>

#include "platform/child_processes.hpp"
#include "platform/clock.hpp"
#include "platform/filesystem.hpp"
#include "platform/https_client.hpp"
#include "platform/random_names.hpp"
#include "platform/win32/win32_global_shortcuts.hpp"
#include "platform/windows_files.hpp"

namespace zorvane::platform::win32 {

struct SystemServices {
  std::shared_ptr<FileSystem> files;
  std::shared_ptr<WindowsFiles> windows_files;
  std::shared_ptr<ChildProcesses> child_processes;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<RandomNames> random_names;
  // The concrete service: a restart lets go of its combinations first.
  std::shared_ptr<Win32GlobalShortcuts> global_shortcuts;
  std::shared_ptr<HttpsClient> https_client;
};

SystemServices make_system_services();

}  // namespace zorvane::platform::win32
