#pragma once

// At most one running instance per user and application identifier. The first
// start keeps a guard that receives later starts; a later start hands its
// arguments and working folder over and is told to end.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace zorvane::platform {

struct StartRequest {
  std::vector<std::string> arguments;
  std::string working_folder;

  bool operator==(const StartRequest&) const = default;
};

// Called on the guard's own listener thread, once per later start.
using SecondStartHandler = std::function<void(StartRequest)>;

class SingleInstanceGuard {
 public:
  virtual ~SingleInstanceGuard() = default;
};

struct SingleInstanceOptions {
  std::string identifier;
  // The folder that holds the lock and the socket; by default a private folder of
  // the user ($XDG_RUNTIME_DIR, else a 0700 folder in the temporary folder).
  // Linux only: Windows names its mutex and pipe after the identifier and the
  // user's SID instead.
  std::optional<std::filesystem::path> folder;
};

// Either the guard of the first instance, or none after this start's request was
// handed to the running instance (the caller then ends with exit code 0).
struct SingleInstanceOutcome {
  std::unique_ptr<SingleInstanceGuard> guard;
  bool handed_over() const { return guard == nullptr; }
};

Result<SingleInstanceOutcome> acquire_single_instance(const SingleInstanceOptions& options,
                                                      const StartRequest& this_start,
                                                      SecondStartHandler on_second_start);

// A guard taken before the part of the program that serves later starts is
// loaded. Later starts are answered at once; those that arrive before a
// handler is named wait, and go to it, in order, when it is.
class HeldSingleInstance : public SingleInstanceGuard {
 public:
  virtual void forward_to(SecondStartHandler handler) = 0;
};

// acquire_single_instance for a start whose handler comes later: the held
// guard of the first instance, or none once this start was handed over.
Result<std::unique_ptr<HeldSingleInstance>> hold_single_instance(const SingleInstanceOptions& options,
                                                                 const StartRequest& this_start);

}  // namespace zorvane::platform
