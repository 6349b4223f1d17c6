/*
 * Judges a running transfer by the clock: the constructor notes the start, and each check tests
 * the time limit first, then the bytes gained over the latest window. The request is held by
 * reference and must outlive the object.
 */
#include "platform/https_transfer_bounds.hpp"

namespace zorvane::platform {

std::string seconds_text(std::chrono::milliseconds span) {
  const long long ms = span.count();
  if (ms == 1000) return "1 second";
  // One minute exactly stays "60 seconds", which avoids a plural "1 minutes"; 120000 ms gives "2
  // minutes" and 90000 ms "90 seconds".
  if (ms > 60'000 && ms % 60'000 == 0) return std::to_string(ms / 60'000) + " minutes";
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  // Tenths are cut off, not rounded: 1990 ms reads "1.9 seconds".
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " seconds";
}

HttpsTransferBounds::HttpsTransferBounds(const HttpsRequest& request)
    : start_(Clock::now()), request_(request) {
  // This first sample keeps the deque from ever being empty, which check() relies on for back()
  // and front().
  samples_.push_back({start_, 0});
}

Status HttpsTransferBounds::check(std::uint64_t received) {
  const Clock::time_point now = Clock::now();
  if (request_.time_limit && now - start_ >= *request_.time_limit) {
    return make_error("The answer did not arrive within " + seconds_text(*request_.time_limit) + ".");
  }
  if (!request_.minimum_pace) return {};
  const auto& pace = *request_.minimum_pace;
  // One sample a tenth of a second keeps the window short and exact enough.
  if (now - samples_.back().first >= std::chrono::milliseconds(100)) samples_.push_back({now, received});
  if (now - start_ < pace.window) return {};
  const Clock::time_point window_start = now - pace.window;
  while (samples_.size() >= 2 && samples_[1].first <= window_start) samples_.pop_front();
  // The front is now the newest sample no later than the window's start. With samples at 0, 100
  // and 200 ms, a 1000 ms window and now at 1150, it is the one at 100. The subtraction is
  // unsigned, so `received` must never go down between calls.
  if (received - samples_.front().second < pace.bytes) {
    return make_error("Fewer than " + std::to_string(pace.bytes) + " bytes arrived in " +
                      seconds_text(pace.window) + ".");
  }
  return {};
}

}  // namespace zorvane::platform
