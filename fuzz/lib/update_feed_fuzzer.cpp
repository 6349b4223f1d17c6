// Whatever bytes a feed, a public key, a signature or a feed address holds, the
// readers answer a value or an error; a feed they accept carries a version that parses and a
// download pair.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/updates/minisign.hpp"
#include "lib/updates/update_feed.hpp"
#include "lib/updates/updater_status.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto release = zorvane::lib::read_release_feed(bytes)) {
    if (!zorvane::lib::parse_semantic_version(release->version) || release->url.empty() ||
        release->signature.empty()) {
      std::abort();
    }
  }
  (void)zorvane::lib::parse_minisign_public_key(bytes);
  if (auto signature = zorvane::lib::parse_minisign_signature(bytes)) {
    if (signature->trusted_comment.size() > zorvane::lib::kMinisignTrustedCommentMaxBytes) std::abort();
  }
  (void)zorvane::lib::verify_minisign_base64("package", bytes, bytes);
  (void)zorvane::lib::parse_publication_time(bytes);
  (void)zorvane::lib::parse_absolute_address(bytes);
  return 0;
}
