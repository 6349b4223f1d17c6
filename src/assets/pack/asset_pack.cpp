// Build-time packer: compresses every file of the front-end build folder with
// Brotli into a constant perfect-hash table, decodes the 32 by 32 image of the
// icon file into raw pixels, and records the SHA-256 of the injected page
// script, all as one generated C++ source file.
//
//   zorvane_asset_pack --out FILE.cpp --root DIR [--add /url/path=FILE]...
//                      --icon icon.ico --page-script bridge.js

#include <brotli/encode.h>
#include <png.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/path_hash.hpp"

namespace fs = std::filesystem;

namespace {

struct Input {
  std::string path;  // URL path with a leading "/"
  fs::path file;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string compress(const std::string& data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

// The 32 by 32 PNG of an icon file, decoded to straight RGBA.
std::string icon_pixels(const std::string& ico) {
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(ico.at(at))) |
           static_cast<unsigned>(static_cast<unsigned char>(ico.at(at + 1))) << 8;
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1) throw std::runtime_error("not an icon file");
  for (unsigned i = 0; i < u16(4); ++i) {
    const std::size_t entry = 6 + 16 * i;
    if (static_cast<unsigned char>(ico.at(entry)) != 32 ||
        static_cast<unsigned char>(ico.at(entry + 1)) != 32)
      continue;
    const std::size_t length = u32(entry + 8), offset = u32(entry + 12);
    if (offset + length > ico.size()) throw std::runtime_error("icon entry out of range");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, ico.data() + offset, length))
      throw std::runtime_error("the 32 by 32 icon image is not a PNG");
    image.format = PNG_FORMAT_RGBA;
    if (image.width != 32 || image.height != 32) throw std::runtime_error("icon image is not 32 by 32");
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      throw std::runtime_error(std::string("icon decode failed: ") + image.message);
    return pixels;
  }
  throw std::runtime_error("the icon file has no 32 by 32 image");
}

void write_bytes(std::ostream& out, const std::string& name, const std::string& data) {
  out << "alignas(16) constexpr std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
  }
  if (data.empty()) out << "0";
  out << "\n};\n";
}

std::string cpp_string(const std::string& text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out << c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out << buf;
    }
  }
  out << '"';
  return out.str();
}

struct Layout {
  std::uint64_t seed = 0;
  std::vector<std::int32_t> slots;
};

// Tries seeds until every path lands in a slot of its own.
Layout perfect_hash(const std::vector<Input>& inputs) {
  std::size_t count = 1;
  while (count < inputs.size() * 2) count *= 2;
  for (std::uint64_t seed = 0; seed < 1000000; ++seed) {
    Layout layout{seed, std::vector<std::int32_t>(count, -1)};
    bool clash = false;
    for (std::size_t i = 0; i < inputs.size() && !clash; ++i) {
      auto& slot = layout.slots[zorvane::assets::path_hash(seed, inputs[i].path) % count];
      clash = slot >= 0;
      slot = static_cast<std::int32_t>(i);
    }
    if (!clash) return layout;
  }
  throw std::runtime_error("no perfect hash seed found");
}

int run(int argc, char** argv) {
  fs::path out_file, root, icon, page_script;
  std::vector<Input> inputs;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--out")
      out_file = value;
    else if (flag == "--root")
      root = value;
    else if (flag == "--icon")
      icon = value;
    else if (flag == "--page-script")
      page_script = value;
    else if (flag == "--add") {
      const auto eq = value.find('=');
      if (eq == std::string::npos || value.empty() || value[0] != '/')
        throw std::runtime_error("--add /path=FILE");
      inputs.push_back({value.substr(0, eq), value.substr(eq + 1)});
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  if (out_file.empty() || root.empty() || icon.empty() || page_script.empty())
    throw std::runtime_error("usage: --out FILE --root DIR --icon FILE --page-script FILE");
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");

  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    const std::string rel = "/" + fs::relative(item.path(), root).generic_string();
    if (std::none_of(inputs.begin(), inputs.end(), [&](const Input& in) { return in.path == rel; }))
      inputs.push_back({rel, item.path()});
  }
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  if (inputs.empty()) throw std::runtime_error("no files under " + root.string());

  const Layout layout = perfect_hash(inputs);
  std::ostringstream out;
  out << "// Generated by zorvane_asset_pack from " << root.generic_string() << ". Do not edit.\n"
      << "#include <array>\n#include <cstdint>\n\n#include \"assets/embedded_assets.hpp\"\n\n"
      << "namespace zorvane::assets {\nnamespace {\n\n";
  for (std::size_t i = 0; i < inputs.size(); ++i)
    write_bytes(out, "kStored" + std::to_string(i), compress(read_file(inputs[i].file)));
  write_bytes(out, "kIconPixels", icon_pixels(read_file(icon)));
  const std::string script = read_file(page_script);

  out << "\nconstexpr std::array<AssetEntry, " << inputs.size() << "> kEntries{{\n";
  for (std::size_t i = 0; i < inputs.size(); ++i)
    out << "    {" << cpp_string(inputs[i].path) << ", kStored" << i << ", " << fs::file_size(inputs[i].file)
        << "},\n";
  out << "}};\n\nconstexpr std::array<std::int32_t, " << layout.slots.size() << "> kSlots{{";
  for (std::int32_t slot : layout.slots) out << slot << ',';
  out << "}};\n\nconstexpr char kPageScript[] = " << cpp_string(script) << ";\n\n}  // namespace\n\n";

  out << "AssetSource embedded_asset_source() {\n"
      << "  std::vector<std::pair<std::string, std::vector<CspHashRecord>>> pages;\n";
  // The front-end build puts no inline script or style into its pages.
  for (const Input& input : inputs) {
    if (input.path.ends_with(".html")) out << "  pages.push_back({" << cpp_string(input.path) << ", {}});\n";
  }
  out << "  return AssetSource(AssetTable{" << layout.seed << "ULL, kSlots, kEntries},\n"
      << "                     {CspHashRecord{CspHashKind::script, " << cpp_string(sha256_source(script))
      << "}}, std::move(pages));\n}\n\n"
      << "IconImage default_window_icon() { return IconImage{kIconPixels, 32, 32}; }\n\n"
      << "std::string_view page_bridge_script() { return {kPageScript, sizeof kPageScript - 1}; }\n\n"
      << "}  // namespace zorvane::assets\n";

  // Only replace the output when it changed, so an unchanged front end rebuilds nothing.
  const std::string text = out.str();
  if (!fs::exists(out_file) || read_file(out_file) != text) {
    std::ofstream file(out_file, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + out_file.string());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zorvane_asset_pack: " << e.what() << "\n";
    return 1;
  }
}
