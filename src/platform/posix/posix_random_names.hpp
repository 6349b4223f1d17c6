/*
 * Declares a name generator whose mutex guards its engine, since every draw changes the engine's
 * state.
 */
#pragma once

#include <mutex>
#include <random>

#include "platform/random_names.hpp"

namespace zorvane::platform::posix {

class PosixRandomNames final : public RandomNames {
 public:
  PosixRandomNames();
  std::string alphanumeric(std::size_t length) override;

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace zorvane::platform::posix
