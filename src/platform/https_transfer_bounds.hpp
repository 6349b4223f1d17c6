#pragma once

// The request's own bounds, which both https clients enforce alike: a
// whole-request time limit and a minimum pace, checked by the client whenever
// it can (at least once a second, also while nothing arrives). The errors'
// texts are the ones the updater reports.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "platform/https_client.hpp"

namespace zorvane::platform {

class HttpsTransferBounds {
 public:
  // The request's start is now.
  explicit HttpsTransferBounds(const HttpsRequest& request);

  // `received`: the body bytes received so far.
  Status check(std::uint64_t received);

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  const HttpsRequest& request_;
  // (time, body bytes received by then), oldest first.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

// "1 second", "30 seconds", "1.5 seconds", "30 minutes".
std::string seconds_text(std::chrono::milliseconds span);

}  // namespace zorvane::platform
