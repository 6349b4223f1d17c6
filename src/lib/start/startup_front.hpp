#pragma once

// What the executable's small front and the program library it loads agree
// on. The front takes the single-instance guard with nothing but the C++
// runtime loaded, so a later start hands over at the cost of a plain process
// start; only the first start loads the library (and with it GTK and
// WebKitGTK) and passes it the guard.

namespace zorvane::platform {
class HeldSingleInstance;
}

namespace zorvane::lib {

inline constexpr int kFatalExitCode = 101;

// The library's one entry, looked up by this name; it takes ownership of the
// guard and returns the process's exit code.
inline constexpr const char* kProgramEntryName = "zorvane_program_main";
using ProgramEntry = int (*)(int argc, char** argv, platform::HeldSingleInstance* held);

}  // namespace zorvane::lib
