#pragma once

#include "platform/https_client.hpp"

namespace zorvane::platform::win32 {

// WinHTTP, the system's own client: no content decoding (the chunks are the
// body as sent), TLS 1.2 or 1.3, at most ten redirects, followed here and all
// over https. An authority file is checked here, by the Crypt API, before the
// head is handed on.
class WinHttpHttpsClient final : public HttpsClient {
 public:
  Status get(const HttpsRequest& request, const HttpsHeadFn& on_head, const HttpsChunkFn& on_chunk) override;
};

}  // namespace zorvane::platform::win32
