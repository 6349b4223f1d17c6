/*
 * Decodes a BMP held in memory into a Picture of 8-bit samples. The header is read first and the
 * size it claims is checked against the caller's bound; only then does stb decode the pixels,
 * which are copied into the Picture's own vector.
 */
#include "system/stb_bmp.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <memory>

namespace zorvane::system {

Result<Picture> decode_bmp(std::string_view file, std::size_t max_bytes) {
  const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
  // stb takes the length as an int, so a longer file is presented as its first 0x7FFFFFFF bytes.
  const int length = file.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(file.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0)
    return make_error(stbi_failure_reason());
  // stb answers BMP pixels as RGB, or RGBA when the file has alpha.
  const std::uint64_t row = std::uint64_t(width) * std::uint64_t(channels);
  // Dividing the bound avoids a product that could overflow, and the zero test comes first to
  // protect the division. At three channels, 1920 pixels make a row of 5760 bytes, so 512 MiB
  // admits 93206 rows.
  if (row == 0 || row > max_bytes || std::uint64_t(height) > max_bytes / row)
    return make_error("The image needs more than " + std::to_string(max_bytes / (1024 * 1024)) +
                      " MiB of memory.");
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes, length, &width, &height, &channels, 0), &stbi_image_free);
  if (!pixels) return make_error(stbi_failure_reason());
  Picture picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.channels = static_cast<std::uint32_t>(channels);
  picture.bits = 8;
  picture.narrow.assign(pixels.get(), pixels.get() + picture.sample_count());
  return picture;
}

}  // namespace zorvane::system
