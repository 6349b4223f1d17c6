// A process that takes the single-instance guard the way the program does, for
// the tests that need two real processes:
//   single_instance_helper <folder> <seconds> [arguments...]
// The first start prints "first", then one line "second-start <arguments>" per
// later start, and ends after <seconds> or after the first later start when
// <seconds> is 0. A later start prints "handed-over" and ends with code 0.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/single_instance.hpp"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  zorvane::platform::SingleInstanceOptions options;
  options.identifier = "com.halvorn.zorvane";
  options.folder = argv[1];
  const int seconds = std::atoi(argv[2]);
  zorvane::platform::StartRequest request;
  for (int i = 3; i < argc; ++i) request.arguments.emplace_back(argv[i]);
  request.working_folder = "/";

  std::mutex mutex;
  std::condition_variable changed;
  int received = 0;
  auto outcome = zorvane::platform::acquire_single_instance(options, request,
                                                            [&](zorvane::platform::StartRequest later) {
                                                              std::string line = "second-start";
                                                              for (const auto& argument : later.arguments)
                                                                line += " " + argument;
                                                              std::lock_guard lock(mutex);
                                                              std::printf("%s\n", line.c_str());
                                                              std::fflush(stdout);
                                                              ++received;
                                                              changed.notify_all();
                                                            });
  if (!outcome) {
    std::fprintf(stderr, "error: %s\n", outcome.error().c_str());
    return 3;
  }
  if (outcome->handed_over()) {
    std::printf("handed-over\n");
    return 0;
  }
  std::printf("first\n");
  std::fflush(stdout);
  std::unique_lock lock(mutex);
  if (seconds == 0) {
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return received > 0; });
  } else {
    changed.wait_for(lock, std::chrono::seconds(seconds), [] { return false; });
  }
  return 0;
}
