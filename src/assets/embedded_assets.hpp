#pragma once

// The front end compiled into the program: a constant table of Brotli streams,
// the content-security hash records that go with the pages, the injected page
// script and the default window icon. Everything here is made by the build
// (src/assets/pack) and is read only at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zorvane::assets {

struct AssetEntry {
  std::string_view path;                 // "/index.html", "/assets/index-ab12.js", ...
  std::span<const std::uint8_t> stored;  // a complete Brotli stream of the file
  std::size_t size = 0;                  // the file's size once decompressed
};

// A perfect-hash table: the slot of a path is path_hash(seed, path) modulo the
// slot count, and holds the index of the only entry that can match, or -1.
struct AssetTable {
  std::uint64_t seed = 0;
  std::span<const std::int32_t> slots;
  std::span<const AssetEntry> entries;
};

enum class CspHashKind { script, style };

struct CspHashRecord {
  CspHashKind kind = CspHashKind::script;
  std::string source;  // "'sha256-<base64>'"
};

struct PageCspHashes {
  std::string_view page;
  std::span<const CspHashRecord> records;
};

// Raw pixels, four bytes per pixel (red, green, blue, alpha; not premultiplied),
// rows top first.
struct IconImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class AssetSource {
 public:
  AssetSource(AssetTable table, std::vector<CspHashRecord> global_hashes,
              std::vector<std::pair<std::string, std::vector<CspHashRecord>>> page_hashes);

  // The file's decompressed bytes; nothing when the path is not in the table; an
  // error when the stored stream does not decompress to the recorded size.
  Result<std::optional<std::string>> find_asset(std::string_view path) const;
  // Every entry, in table order.
  std::span<const AssetEntry> all_assets() const { return table_.entries; }
  // The global records followed by the page's own (none for a page without an entry).
  std::vector<CspHashRecord> page_csp_hashes(std::string_view path) const;

 private:
  const AssetEntry* lookup(std::string_view path) const;

  AssetTable table_;
  std::vector<CspHashRecord> global_hashes_;
  std::vector<std::pair<std::string, std::vector<CspHashRecord>>> page_hashes_;
};

// The table, hash records and page map that the build embedded.
AssetSource embedded_asset_source();

// The 32 by 32 image of the program's icon file, used in place.
IconImage default_window_icon();

// The bridge script the shell adds to every page before the page's own code; its
// SHA-256 is the global script record.
std::string_view page_bridge_script();

// The MIME type the asset protocol sends for a path, from its extension.
std::string_view content_type_for(std::string_view path);

// Decompresses one Brotli stream that must yield exactly `size` bytes.
Result<std::string> decompress_asset(std::span<const std::uint8_t> stored, std::size_t size);

}  // namespace zorvane::assets
