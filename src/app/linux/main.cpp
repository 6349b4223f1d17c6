// The executable's front. It decides whether this start is the first before
// anything heavy is loaded: a later start hands its arguments over to the
// running instance and exits with 0, having loaded only the C++ runtime. The
// first start loads the program library that lies beside the executable and
// runs it with the guard it already holds, so no start can slip in between.

#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/start/project_folders.hpp"
#include "lib/start/startup_front.hpp"
#include "platform/single_instance.hpp"

#ifndef ZORVANE_PROGRAM_LIBRARY
#error "ZORVANE_PROGRAM_LIBRARY names the program library's file"
#endif

namespace {

int fatal(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "Zorvane failed to start: %s\n", text.c_str());
  std::fflush(stderr);
  return zorvane::lib::kFatalExitCode;
}

// The library is found next to the executable itself, wherever it was started from.
std::filesystem::path program_library() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ZORVANE_PROGRAM_LIBRARY;
  return executable.parent_path() / ZORVANE_PROGRAM_LIBRARY;
}

int start(int argc, char** argv) {
  using namespace zorvane;
  platform::StartRequest this_start;
  for (int i = 0; i < argc; ++i) this_start.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  std::error_code error;
  const auto folder = std::filesystem::current_path(error);
  if (!error) this_start.working_folder = folder.string();

  platform::SingleInstanceOptions options;
  options.identifier = lib::kAppIdentifier;
  auto held = platform::hold_single_instance(options, this_start);
  if (!held) return fatal(held.error());
  if (!held.value()) return 0;  // handed over to the running instance

  const std::string library = program_library().string();
  // Lazy binding, as for the libraries an executable names itself.
  void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return fatal(::dlerror());
  auto entry = reinterpret_cast<lib::ProgramEntry>(::dlsym(handle, lib::kProgramEntryName));
  if (entry == nullptr) return fatal(library + " has no " + lib::kProgramEntryName);
  // The library is never closed: the process ends with it.
  return entry(argc, argv, held.value().release());
}

}  // namespace

int main(int argc, char** argv) {
  // What escapes the program is reported and ends with the fatal code, never
  // as an abort without a word.
  try {
    return start(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Zorvane failed: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "Zorvane failed with an unknown error.\n");
  }
  return zorvane::lib::kFatalExitCode;
}
