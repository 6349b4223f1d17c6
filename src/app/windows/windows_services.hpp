#pragma once

// The Windows root's choice of the services behind the settings store and the
// log, shared with the tests that start the program on them.

#include "lib/start/startup.hpp"
#include "platform/owner_only_folder.hpp"
#include "platform/win32/system_services.hpp"

namespace zorvane::app {

// The log's folder is made owner-only, and its file inherits that, so the
// file needs no narrowing of its own.
inline lib::FileServices windows_file_services(const platform::win32::SystemServices& services) {
  return lib::FileServices{services.files, services.clock, services.random_names,
                           platform::ensure_owner_only_folder, nullptr};
}

}  // namespace zorvane::app
