#pragma once

#include "platform/https_client.hpp"

namespace zorvane::platform::posix {

// libcurl: no content decoding (the chunks are the body as sent), at most ten
// redirects, all over https.
class CurlHttpsClient final : public HttpsClient {
 public:
  Status get(const HttpsRequest& request, const HttpsHeadFn& on_head, const HttpsChunkFn& on_chunk) override;
};

}  // namespace zorvane::platform::posix
