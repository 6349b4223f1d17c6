/*
 * Answers a URL path with the bytes, hash records and MIME type that belong to it. A lookup hashes
 * the path to one slot, checks the entry found there and decompresses its stream afresh on each
 * call, as nothing is cached. The recorded size bounds the output buffer and must match the result
 * exactly.
 */
#include "assets/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "assets/path_hash.hpp"

namespace zorvane::assets {

AssetSource::AssetSource(AssetTable table, std::vector<CspHashRecord> global_hashes,
                         std::vector<std::pair<std::string, std::vector<CspHashRecord>>> page_hashes)
    : table_(table), global_hashes_(std::move(global_hashes)), page_hashes_(std::move(page_hashes)) {}

const AssetEntry* AssetSource::lookup(std::string_view path) const {
  // The slot count is the divisor below, so an empty table has to leave here.
  if (table_.slots.empty()) return nullptr;
  const std::uint64_t slot = path_hash(table_.seed, path) % table_.slots.size();
  const std::int32_t index = table_.slots[slot];
  if (index < 0 || static_cast<std::size_t>(index) >= table_.entries.size()) return nullptr;
  const AssetEntry& entry = table_.entries[static_cast<std::size_t>(index)];
  // A path outside the table still hashes to some slot, perhaps a used one, so only comparing the
  // paths proves a match.
  return entry.path == path ? &entry : nullptr;
}

Result<std::optional<std::string>> AssetSource::find_asset(std::string_view path) const {
  const AssetEntry* entry = lookup(path);
  // An unknown path is a normal answer, kept apart from the error for a bad stream.
  if (entry == nullptr) return std::optional<std::string>{};
  auto bytes = decompress_asset(entry->stored, entry->size);
  if (!bytes) return make_error("asset " + std::string(path) + ": " + bytes.error());
  return std::optional<std::string>{std::move(bytes).value()};
}

std::vector<CspHashRecord> AssetSource::page_csp_hashes(std::string_view path) const {
  std::vector<CspHashRecord> records = global_hashes_;
  for (const auto& [page, own] : page_hashes_) {
    if (page == path) records.insert(records.end(), own.begin(), own.end());
  }
  return records;
}

Result<std::string> decompress_asset(std::span<const std::uint8_t> stored, std::size_t size) {
  // The deleter frees the decoder on every return below.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return make_error("out of memory");
  // One spare byte lets a stream that holds more than the recorded size show itself.
  std::string out(size + 1, '\0');
  std::size_t available_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  std::size_t available_out = out.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                   &available_out, &next_out, nullptr);
  // With a recorded size of 100 the buffer has 101 bytes: a 150-byte stream stops for lack of room
  // with 101 produced, and so counts as longer than recorded.
  const std::size_t produced = out.size() - available_out;
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    if (result == BROTLI_DECODER_RESULT_ERROR)
      return make_error(std::string("invalid Brotli stream: ") +
                        BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    return make_error(produced > size ? "stream is longer than recorded" : "truncated Brotli stream");
  }
  // The decoder stops at the end of its stream and leaves the rest of the input unread.
  if (available_in != 0) return make_error("trailing bytes after the Brotli stream");
  // Catches a complete stream that is too short, or exactly one byte too long and so just fits the
  // buffer.
  if (produced != size) return make_error("stream does not match the recorded size");
  out.resize(size);
  return out;
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view mime;
  };
  static constexpr std::array<Type, 17> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".wav", "audio/wav"},
  }};
  // Only the last path segment is searched, so the dot in "/v1.2/readme" is not taken for an
  // extension.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot));
    // Lowers ASCII letters only, whatever the locale: "/Photo.JPG" gives ".jpg" and so image/jpeg.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const Type& type : kTypes) {
      if (type.extension == extension) return type.mime;
    }
  }
  return "application/octet-stream";
}

}  // namespace zorvane::assets
