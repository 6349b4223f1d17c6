/*
 * Holds the embedded asset table and icon against the files on disk they come from, then drives
 * the lookup with tables made by hand. A table is a seed, a slot array and entries: the seeded
 * hash of a path picks a slot, the slot gives an entry's index, and the entry carries a Brotli
 * stream with its decompressed size. Lookups answer with an optional inside a result, so an
 * unknown path is ok but empty while a bad stream is an error. Hashes for a page come from
 * separate records and do not need the path to be in the table.
 */
#include "assets/embedded_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "assets/path_hash.hpp"

namespace zorvane::assets {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged for the comparisons. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file the table should hold for a path: the build folder's file, or the
// logo that the build adds when the fixture page stands in for the front end.
fs::path source_file(std::string_view path) {
  // The leading slash has to go, because joining an absolute path would replace the root:
  // "/index.html" becomes "index.html" under the asset root. The path must not be empty, or substr
  // throws.
  fs::path file = fs::path(ZORVANE_ASSET_ROOT) / std::string(path.substr(1));
  if (!fs::exists(file) && path == "/branding/zorvane-logo.png") return ZORVANE_LOGO_FILE;
  return file;
}

TEST(EmbeddedAssets, EveryFileOfTheBuildFolderIsEmbeddedByteIdentical) {
  const AssetSource source = embedded_asset_source();
  std::set<std::string> embedded;
  for (const AssetEntry& entry : source.all_assets()) embedded.insert(std::string(entry.path));

  std::set<std::string> on_disk;
  for (const auto& item : fs::recursive_directory_iterator(ZORVANE_ASSET_ROOT))
    if (item.is_regular_file())
      on_disk.insert("/" + fs::relative(item.path(), ZORVANE_ASSET_ROOT).generic_string());
  // The logo is expected even when the folder lacks it; when the folder has it, the set absorbs
  // the duplicate. Comparing whole sets then catches both a file that was not embedded and an
  // entry with no file behind it.
  on_disk.insert("/branding/zorvane-logo.png");
  EXPECT_EQ(embedded, on_disk);

  for (const std::string& path : embedded) {
    auto bytes = source.find_asset(path);
    ASSERT_TRUE(bytes.ok()) << path << ": " << bytes.error();
    ASSERT_TRUE(bytes->has_value()) << path;
    EXPECT_EQ(**bytes, read_file(source_file(path))) << path;
  }
  auto index = source.find_asset("/index.html");
  ASSERT_TRUE(index.ok() && index->has_value());
  EXPECT_EQ((*index)->substr(0, 15), "<!DOCTYPE html>");
}

// The table the program ships: the built front end, never the fixture page.
TEST(EmbeddedAssets, TheProgramCarriesTheBuiltFrontEnd) {
  if (ZORVANE_FIXTURE_FRONT_END) GTEST_SKIP() << "this build embeds the fixture page";
  const AssetSource source = embedded_asset_source();
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
  for (const AssetEntry& entry : source.all_assets()) {
    // The script and style are found by extension and their full paths are then looked for in the
    // page, so the test does not depend on the rest of their names.
    if (entry.path.ends_with(".js")) scripts.emplace_back(entry.path);
    if (entry.path.ends_with(".css")) styles.emplace_back(entry.path);
  }
  // These counts must stop the test when wrong, since element 0 of each list is read below.
  ASSERT_EQ(scripts.size(), 1u);
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_TRUE(scripts[0].starts_with("/assets/index-")) << scripts[0];
  EXPECT_TRUE(styles[0].starts_with("/assets/index-")) << styles[0];

  auto index = source.find_asset("/index.html");
  ASSERT_TRUE(index.ok() && index->has_value());
  const std::string& page = **index;
  EXPECT_NE(page.find("<title>Zorvane</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<div id=\"root\"></div>"), std::string::npos) << page;
  EXPECT_NE(page.find("<script type=\"module\" crossorigin src=\"" + scripts[0] + "\">"), std::string::npos)
      << page;
  EXPECT_NE(page.find("href=\"" + styles[0] + "\""), std::string::npos) << page;

  auto logo = source.find_asset("/branding/zorvane-logo.png");
  ASSERT_TRUE(logo.ok() && logo->has_value());
  EXPECT_EQ(**logo, read_file(ZORVANE_LOGO_FILE));
}

TEST(EmbeddedAssets, PathsOutsideTheTableFindNothing) {
  const AssetSource source = embedded_asset_source();
  using namespace std::literals;
  // Matching is exact: no added slash, no case folding, no prefix match and no resolving of "..".
  // The sv suffix keeps the NUL inside the last path, which is 13 characters long; read as a C
  // string it would end at the NUL and equal "/index.html".
  for (std::string_view path : {"index.html"sv, "/"sv, ""sv, "/INDEX.HTML"sv, "/index.html/"sv,
                                "/index.htm"sv, "/../index.html"sv, "/index.html\0x"sv}) {
    auto found = source.find_asset(path);
    ASSERT_TRUE(found.ok()) << path;
    EXPECT_FALSE(found->has_value()) << path;
  }
}

TEST(EmbeddedAssets, PageHashesHoldTheInjectedScriptDigestForEveryPath) {
  // sodium_init gives 0 the first time and 1 when the library is already set up, so only a
  // negative result is a failure.
  ASSERT_GE(sodium_init(), 0);
  const std::string script = read_file(ZORVANE_PAGE_SCRIPT);
  EXPECT_EQ(page_bridge_script(), script);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  const std::string expected = std::string("'sha256-") + b64 + "'";
  // A 32-byte digest takes 44 base64 characters with padding; the opening quote and "sha256-" add
  // 8 and the closing quote 1, which makes 53.
  ASSERT_EQ(expected.size(), 53u);

  const AssetSource source = embedded_asset_source();
  // One record for each of these means the script's digest is given whether or not the path exists
  // or is well formed, and that the index page adds no record of its own.
  for (const char* path : {"/index.html", "/assets/missing.js", "index.html"}) {
    const auto records = source.page_csp_hashes(path);
    ASSERT_EQ(records.size(), 1u) << path;
    EXPECT_EQ(records[0].kind, CspHashKind::script);
    EXPECT_EQ(records[0].source, expected);
  }
}

TEST(EmbeddedAssets, PageHashesAppendThePagesOwnRecords) {
  // The first list applies to every page and the map adds records for one path. The shared records
  // come first, so "/a.html" gets g then s, while "/b.html" gets g alone. The empty table shows
  // that no asset entry is needed.
  const AssetSource source(AssetTable{}, {{CspHashKind::script, "'sha256-g'"}},
                           {{"/a.html", {{CspHashKind::style, "'sha256-s'"}}}});
  const auto own = source.page_csp_hashes("/a.html");
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].source, "'sha256-g'");
  EXPECT_EQ(own[1].kind, CspHashKind::style);
  EXPECT_EQ(source.page_csp_hashes("/b.html").size(), 1u);
}

std::string brotli(const std::string& data) {
  // The size goes in as the room available and comes back as the bytes written, so the buffer is
  // cut to it afterwards. The check inside is an EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value.
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(EmbeddedAssets, ABrokenStreamFailsOnlyItsOwnPath) {
  const std::string text = "body { color: red; } body { color: red; } body { color: red; }";
  const std::string good = brotli(text);
  std::string corrupt = good;
  // XOR with a nonzero value is certain to change the byte, whatever the encoder put there.
  corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x5a);
  const std::string truncated = good.substr(0, good.size() - 2);
  const std::string trailing = good + "x";
  // Only stream 0 is sound. The others have a changed byte, a missing end, an extra byte after the
  // end, and a declared size one too small and one too large, so the size must match exactly.
  const std::vector<std::pair<std::string, std::size_t>> streams{
      {good, text.size()},     {corrupt, text.size()},  {truncated, text.size()},
      {trailing, text.size()}, {good, text.size() - 1}, {good, text.size() + 1}};
  std::vector<AssetEntry> entries;
  std::vector<std::string> paths;
  // All paths are in place before an entry is made, so growth of the vector cannot move a string
  // that an entry refers to. The byte spans view the strings in streams, which must outlive the
  // source.
  for (std::size_t i = 0; i < streams.size(); ++i) paths.push_back("/" + std::to_string(i));
  for (std::size_t i = 0; i < streams.size(); ++i)
    entries.push_back({paths[i], bytes_of(streams[i].first), streams[i].second});

  // A slot per path, found the way the packer finds it.
  std::vector<std::int32_t> slots(16, -1);
  std::uint64_t seed = 0;
  // Tries seeds until the six paths land in six different slots. If the hash spreads evenly, about
  // one seed in three works: 15/16 * 14/16 * 13/16 * 12/16 * 11/16 is roughly 0.34. Slots are
  // reset for each seed because a failed try leaves indices behind.
  for (;; ++seed) {
    std::fill(slots.begin(), slots.end(), -1);
    bool clash = false;
    for (std::size_t i = 0; i < paths.size() && !clash; ++i) {
      auto& slot = slots[path_hash(seed, paths[i]) % slots.size()];
      // Tested before the slot is overwritten; -1 means free, so a value of 0 or more is an
      // earlier path's index.
      clash = slot >= 0;
      slot = static_cast<std::int32_t>(i);
    }
    if (!clash) break;
  }
  const AssetSource source(AssetTable{seed, slots, entries}, {}, {});
  auto first = source.find_asset("/0");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(**first, text);
  for (std::size_t i = 1; i < paths.size(); ++i) {
    auto broken = source.find_asset(paths[i]);
    ASSERT_FALSE(broken.ok()) << i;
    EXPECT_NE(broken.error().find("asset /" + std::to_string(i)), std::string::npos) << broken.error();
  }
}

TEST(EmbeddedAssets, DefaultIconIsTheIconFilesThirtyTwoPixelImage) {
  const IconImage icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);

  // The icon file's first image is the 32 by 32 one.
  const std::string ico = read_file(ZORVANE_ICON_FILE);
  // Reads a little-endian number from its highest byte down: bytes 00 01 00 00 give 256.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<unsigned char>(ico[at + static_cast<std::size_t>(i)]);
    return v;
  };
  ASSERT_EQ(static_cast<unsigned char>(ico[6]), 32);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The directory starts at byte 6, and its first entry holds the image's length at 14 and its
  // offset at 18.
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, ico.data() + u32(18), u32(14)));
  // The format is set after the header is read, which fills in the file's own, and before the size
  // is computed, so that the buffer has four bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), icon.rgba.begin(), icon.rgba.end()));
  // A circular emblem: the corners are fully transparent, the centre is not.
  EXPECT_EQ(icon.rgba[3], 0);
  // Row 16, column 16 is pixel 528, whose alpha is byte 528 * 4 + 3 = 2115.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(EmbeddedAssets, IconFileHoldsSixRgbaPngsInOrder) {
  const std::string ico = read_file(ZORVANE_ICON_FILE);
  ASSERT_GE(ico.size(), 6u + 6u * 16u);
  EXPECT_EQ(static_cast<unsigned char>(ico[4]), 6);
  // The 32-pixel image must stay first, since the default icon test reads the first entry. Sizes
  // are checked in the PNG headers because a directory entry's one-byte width cannot hold 256.
  const int sizes[] = {32, 16, 24, 48, 64, 256};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t entry = 6 + 16 * i;
    std::uint32_t offset = 0;
    for (int b = 3; b >= 0; --b)
      offset = offset << 8 | static_cast<unsigned char>(ico[entry + 12 + static_cast<std::size_t>(b)]);
    // 26 bytes reach just past the colour type: width is at 16, height at 20, bit depth at 24 and
    // colour type at 25. PNG stores numbers big-endian, unlike the directory around it.
    const std::string_view png(ico.data() + offset, 26);
    ASSERT_EQ(png.substr(1, 3), "PNG") << i;
    auto be32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
             static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), static_cast<std::uint32_t>(sizes[i])) << i;
    EXPECT_EQ(be32(20), static_cast<std::uint32_t>(sizes[i])) << i;
    EXPECT_EQ(png[24], 8) << "bit depth of image " << i;
    EXPECT_EQ(png[25], 6) << "RGBA colour type of image " << i;
  }
}

TEST(EmbeddedAssets, ContentTypesFollowTheExtension) {
  // Case is ignored in the extension, and a dot counts only in the last path segment:
  // "/dir.js/file" has no extension and gets the fallback type.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-Bq.js", "text/javascript"},
      {"/assets/index-p.CSS", "text/css"},
      {"/branding/zorvane-logo.png", "image/png"},
      {"/a/b.svg", "image/svg+xml"},
      {"/fonts/x.woff2", "font/woff2"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace zorvane::assets
