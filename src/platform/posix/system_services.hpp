#pragma once

// The real system services of a Linux run, made in one place for the Linux
// composition root; the desktop itself is the simulated one.

#include <memory>

#include "platform/clock.hpp"
#include "platform/filesystem.hpp"
#include "platform/https_client.hpp"
#include "platform/random_names.hpp"

namespace zorvane::platform::posix {

struct SystemServices {
  std::shared_ptr<FileSystem> files;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<RandomNames> random_names;
  std::shared_ptr<HttpsClient> https_client;
};

SystemServices make_system_services();

}  // namespace zorvane::platform::posix
