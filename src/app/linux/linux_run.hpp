#pragma once

// The Linux program's composition root: the POSIX services, the simulated
// desktop on the real display, and the GTK shell when it is built (the
// headless one otherwise).

#include <memory>

#include "lib/start/startup.hpp"
#include "platform/single_instance.hpp"

namespace zorvane::app {

// The POSIX file system, clock and random names behind the settings store.
lib::FileServices real_file_services();

// The options of the real program.
lib::RunOptions default_run_options(int argc, char** argv);

}  // namespace zorvane::app

namespace zorvane {
// The program, with the guard its front already holds (none: it takes its own).
int run(int argc, char** argv, std::unique_ptr<platform::HeldSingleInstance> held = nullptr);
}  // namespace zorvane
