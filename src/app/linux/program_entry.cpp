// The program library's entry, which the executable's front calls once it
// knows this start is the first.

#include <cstdio>
#include <exception>
#include <memory>

#include "app/linux/linux_run.hpp"

extern "C" __attribute__((visibility("default"))) int zorvane_program_main(
    int argc, char** argv, zorvane::platform::HeldSingleInstance* held) {
  std::unique_ptr<zorvane::platform::HeldSingleInstance> guard(held);
  try {
    return zorvane::run(argc, argv, std::move(guard));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Zorvane failed: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "Zorvane failed with an unknown error.\n");
  }
  return zorvane::lib::kFatalExitCode;
}
