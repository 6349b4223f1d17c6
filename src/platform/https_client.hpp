#pragma once

// One HTTPS GET, streamed: the final answer's head, then its body chunk by
// chunk as it arrives. Only https is spoken, for the first address and for
// every redirect; the peer's certificate and host name are always verified.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zorvane::platform {

struct HttpsRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  // A certificate authority file trusted instead of the system's.
  std::optional<std::string> authority_file;
  std::chrono::seconds connect_timeout{30};
  // The request ends this long after its start, whatever the server sends.
  std::optional<std::chrono::milliseconds> time_limit;
  // The transfer is dropped when fewer than `bytes` of the body arrive in any
  // `window`, counted from the request's start.
  struct Pace {
    std::uint64_t bytes = 0;
    std::chrono::milliseconds window{0};
  };
  std::optional<Pace> minimum_pace;
};

struct HttpsHead {
  long status = 0;
  // From the status line, or the standard phrase where the line has none.
  std::string reason;
  // The raw Content-Length value, as the server sent it.
  std::optional<std::string> content_length;
};

// A failed Status from either call-back stops the transfer and is its result.
using HttpsHeadFn = std::function<Status(const HttpsHead& head)>;
using HttpsChunkFn = std::function<Status(std::string_view chunk)>;

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // The head comes exactly once before any chunk, also for an empty body.
  virtual Status get(const HttpsRequest& request, const HttpsHeadFn& on_head,
                     const HttpsChunkFn& on_chunk) = 0;
};

// The standard reason phrase of a status code; empty for an unknown one.
std::string_view standard_reason_phrase(long status);

}  // namespace zorvane::platform
