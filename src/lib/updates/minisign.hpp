#pragma once

// Minisign signatures: the public key and signature files and their check,
// every part of them verified.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zorvane::lib {

// Untrusted comment lines and the trusted comment are bounded like the
// minisign tool's own.
inline constexpr std::size_t kMinisignCommentMaxBytes = 1024;
inline constexpr std::size_t kMinisignTrustedCommentMaxBytes = 8192;

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the message's BLAKE2b-512 is signed; "Ed": the message itself
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public key file: an untrusted comment line, then the Base64 key.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
// The text of a signature file: untrusted comment, Base64 signature, trusted
// comment, Base64 global signature.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// The key ids must match, the signature must cover the message and the global
// signature the signature and trusted comment.
Status verify_minisign(std::string_view message, const MinisignSignature& signature,
                       const MinisignPublicKey& key);

// Both given as Base64 of the whole file, as the manifest and the feed carry them.
Status verify_minisign_base64(std::string_view message, std::string_view signature_base64,
                              std::string_view public_key_base64);

// Exact standard Base64 with padding: nothing else is accepted, so that one
// file has one text.
Result<std::string> decode_base64_exact(std::string_view text);

}  // namespace zorvane::lib
