#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/random_names.hpp"

namespace zorvane::platform::testing {

// Hands out the given names in turn, starting again after the last; each is cut
// or padded with 'A' to the asked length.
class ScriptedRandomNames final : public RandomNames {
 public:
  explicit ScriptedRandomNames(std::vector<std::string> names) : names_(std::move(names)) {}

  std::string alphanumeric(std::size_t length) override {
    std::lock_guard lock(mutex_);
    std::string name = names_.empty() ? std::string() : names_[next_++ % names_.size()];
    name.resize(length, 'A');
    ++handed_out_;
    return name;
  }
  std::size_t handed_out() {
    std::lock_guard lock(mutex_);
    return handed_out_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  std::size_t handed_out_ = 0;
};

}  // namespace zorvane::platform::testing
