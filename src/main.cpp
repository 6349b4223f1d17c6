// The executable's entry: everything happens in zorvane::run.

#include <cstdio>
#include <exception>

#include "lib/startup.hpp"

int main(int argc, char** argv) {
  // What escapes the program is reported and ends with the fatal code, never
  // as an abort without a word.
  try {
    return zorvane::run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Zorvane failed: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "Zorvane failed with an unknown error.\n");
  }
  return zorvane::lib::kFatalExitCode;
}
