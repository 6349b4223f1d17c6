// The hand-over message of a later start: whatever bytes arrive, decoding
// either refuses them or yields a request that encodes back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/single_instance.hpp"
#include "platform/single_instance_frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto request = zorvane::platform::decode_start_request(bytes);
  if (request && zorvane::platform::encode_start_request(*request) != bytes) std::abort();
  return 0;
}
