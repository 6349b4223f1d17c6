#pragma once

// A listener whose accept fails for want of descriptors or memory leaves the
// connection waiting, so poll would report it again at once and the thread
// would spin until descriptors free up. It rests a moment instead.

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace zorvane::platform::posix {

class AcceptRest {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kRest{100};

  // After a failed accept with `error`: a shortage starts a rest.
  void after_failure(int error) {
    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
      until_ = Clock::now() + kRest;
  }
  // The listener's poll events: none while it rests.
  short events() const { return Clock::now() < until_ ? 0 : POLLIN; }
  // A poll timeout (-1 for none) shortened so that the rest ends on time.
  int timeout(int timeout) const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until_ - Clock::now()).count();
    if (left <= 0) return timeout;
    const int rest = static_cast<int>(left);
    return timeout < 0 ? rest : (timeout < rest ? timeout : rest);
  }

 private:
  Clock::time_point until_{};  // the rest's end; in the past when not resting
};

}  // namespace zorvane::platform::posix
