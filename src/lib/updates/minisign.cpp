/*
 * Reads minisign key and signature files and checks a message against them with libsodium. Text
 * passes through strict stages: lines are split, their count and comment prefixes checked, the
 * Base64 decoded, and the bytes cut at fixed offsets into the key or signature struct.
 * verify_minisign then works on those structs alone, and verify_minisign_base64 runs the whole
 * chain from the encoded files. Each stage ends at its first mismatch with an error text, so a
 * struct is handed on only when its file passed every format check.
 */
#include "lib/updates/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace zorvane::lib {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The static is set once, even with several threads arriving together, and a failed start is
// remembered. sodium_init answers 1 when the library was already started, hence the test for 0 or
// more.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Lines split at "\n" (a "\r" before it dropped); a final newline ends the
// last line rather than starting another.
std::vector<std::string_view> file_lines(std::string_view text) {
  // The views point into the given text, which must outlive them. "a\r\nb\n" gives "a" and "b",
  // while "a\n\n" gives "a" and an empty line, so an extra blank line at the end changes the count
  // the parsers insist on.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing off and the
    // last line would repeat forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Status check_untrusted_comment(std::string_view line, std::string_view what) {
  if (!line.starts_with(kUntrustedPrefix)) {
    return make_error(std::string(what) + " does not start with \"untrusted comment: \"");
  }
  // The limit counts the whole line with its 19-byte prefix, unlike the trusted comment's limit,
  // which is applied after the prefix is cut off.
  if (line.size() > kMinisignCommentMaxBytes) return make_error(std::string(what) + "'s comment is too long");
  return {};
}

}  // namespace

Result<std::string> decode_base64_exact(std::string_view text) {
  if (!sodium_ready()) return make_error("the cryptography library could not start");
  if (text.empty() || text.size() % 4 != 0) return make_error("not exact Base64");
  // Room for the longest result, 3 bytes for every 4 characters; padding makes the real length
  // shorter, and the resize below trims to it.
  std::string decoded(text.size() / 4 * 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium may stop at a foreign character and still report success, so
  // the end has to be compared with the text's own end.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return make_error("not exact Base64");
  }
  decoded.resize(length);
  // Unused bits must be zero: only the canonical text of these bytes counts.
  std::string again(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  // Encodes the bytes again for the comparison. The single byte "A" has the text "QQ=="; "QR=="
  // carries the same byte with a stray low bit and is refused.
  sodium_bin2base64(again.data(), again.size(), reinterpret_cast<const unsigned char*>(decoded.data()),
                    length, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes the closing null, 5 for 3 bytes, so the string is cut back to its
  // 4 characters before comparing.
  again.resize(std::strlen(again.c_str()));
  if (again != text) return make_error("not exact Base64");
  return decoded;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = file_lines(file_text);
  if (lines.size() != 2) return make_error("the public key must have exactly two lines");
  if (auto ok = check_untrusted_comment(lines[0], "the public key"); !ok) return std::move(ok).take_error();
  auto bytes = decode_base64_exact(lines[1]);
  if (!bytes) return make_error("the public key is " + bytes.error());
  // Two bytes of algorithm, eight of key id and 32 of key, 42 in all; the fixed offsets 2 and 10
  // below rely on this test.
  if (bytes->size() != 2 + 8 + 32) return make_error("the public key has the wrong length");
  if (bytes->compare(0, 2, "Ed") != 0) return make_error("the public key is not an Ed25519 key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  auto lines = file_lines(file_text);
  if (lines.size() != 4) return make_error("the signature must have exactly four lines");
  if (auto ok = check_untrusted_comment(lines[0], "the signature"); !ok) return std::move(ok).take_error();
  auto bytes = decode_base64_exact(lines[1]);
  if (!bytes) return make_error("the signature is " + bytes.error());
  if (bytes->size() != 2 + 8 + 64) return make_error("the signature has the wrong length");
  MinisignSignature signature;
  // The two marks differ only in the case of the second letter, and that choice decides in
  // verify_minisign whether the digest or the message is checked.
  if (bytes->compare(0, 2, "ED") == 0) {
    signature.prehashed = true;
  } else if (bytes->compare(0, 2, "Ed") != 0) {
    return make_error("the signature algorithm is not supported");
  }
  std::memcpy(signature.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(signature.signature.data(), bytes->data() + 10, 64);
  if (!lines[2].starts_with(kTrustedPrefix)) {
    return make_error("the signature's third line does not start with \"trusted comment: \"");
  }
  std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  if (trusted.size() > kMinisignTrustedCommentMaxBytes) return make_error("the trusted comment is too long");
  // Copied without its prefix, since the global signature covers only the text after it.
  signature.trusted_comment = std::string(trusted);
  auto global = decode_base64_exact(lines[3]);
  if (!global) return make_error("the global signature is " + global.error());
  if (global->size() != 64) return make_error("the global signature has the wrong length");
  std::memcpy(signature.global_signature.data(), global->data(), 64);
  return signature;
}

// Both signatures must hold: the first ties the message to the key, the second ties the trusted
// comment to the first signature.
Status verify_minisign(std::string_view message, const MinisignSignature& signature,
                       const MinisignPublicKey& key) {
  if (!sodium_ready()) return make_error("the cryptography library could not start");
  // The ids only name the key that was meant, so this gives a clearer error early; the proof is in
  // the signature checks.
  if (signature.key_id != key.key_id) return make_error("the signature was made with another key");
  int verified = -1;
  if (signature.prehashed) {
    // The digest takes BLAKE2b's full 64 bytes without a key; another length would yield a
    // different digest and no signature would match.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    verified =
        crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(),
                                           reinterpret_cast<const unsigned char*>(message.data()),
                                           message.size(), key.key.data());
  }
  if (verified != 0) return make_error("the signature does not match the package");
  // Rebuilds the bytes the global signature covers: the 64 signature bytes, then the trusted
  // comment. A 10-byte comment makes 74 bytes.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return make_error("the trusted comment's signature does not match");
  }
  return {};
}

Status verify_minisign_base64(std::string_view message, std::string_view signature_base64,
                              std::string_view public_key_base64) {
  // There are two layers of Base64: this one wraps the whole file, and the parser decodes the
  // lines inside it again.
  auto key_text = decode_base64_exact(public_key_base64);
  if (!key_text) return make_error("the public key is " + key_text.error());
  auto key = parse_minisign_public_key(*key_text);
  if (!key) return std::move(key).take_error();
  auto signature_text = decode_base64_exact(signature_base64);
  if (!signature_text) return make_error("the signature is " + signature_text.error());
  auto signature = parse_minisign_signature(*signature_text);
  if (!signature) return std::move(signature).take_error();
  return verify_minisign(message, *signature, *key);
}

}  // namespace zorvane::lib
