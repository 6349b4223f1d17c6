#pragma once

#include <mutex>
#include <optional>

#include "platform/clock.hpp"

namespace zorvane::platform::testing {

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point now = {}) : now_(now) {}

  void set(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }
  void set_seconds_since_epoch(long long seconds) {
    set(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
  }
  std::chrono::system_clock::time_point system_now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  // Pins the precise clock's reading, for instants the time point cannot hold.
  void set_file_time(std::uint64_t intervals) {
    std::lock_guard lock(mutex_);
    file_time_ = intervals;
  }
  std::uint64_t precise_file_time() override {
    {
      std::lock_guard lock(mutex_);
      if (file_time_) return *file_time_;
    }
    return Clock::precise_file_time();
  }

  // The monotonic reading starts at its epoch and moves only when a test moves
  // it, independently of the wall clock. Setting it back is allowed, so tests can
  // show what a reading that steps back does.
  void set_steady(std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    steady_ = now;
  }
  void advance_steady(std::chrono::nanoseconds by) {
    std::lock_guard lock(mutex_);
    steady_ += by;
  }
  std::chrono::steady_clock::time_point steady_now() override {
    std::lock_guard lock(mutex_);
    return steady_;
  }

 private:
  std::mutex mutex_;
  std::chrono::system_clock::time_point now_;
  std::chrono::steady_clock::time_point steady_{};
  std::optional<std::uint64_t> file_time_;
};

}  // namespace zorvane::platform::testing
