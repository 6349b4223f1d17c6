#include "windows/icon_png.hpp"

#include <png.h>

#include <csetjmp>

#include "platform/base64.hpp"

namespace zorvane::windows {

std::vector<std::uint8_t> rgba_from_bgra(const std::vector<std::uint8_t>& bgra) {
  const std::size_t pixels = bgra.size() / 4;
  bool has_alpha = false;
  for (std::size_t p = 0; p < pixels && !has_alpha; ++p) has_alpha = bgra[p * 4 + 3] != 0;
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::size_t p = 0; p < pixels; ++p) {
    rgba[p * 4 + 0] = bgra[p * 4 + 2];
    rgba[p * 4 + 1] = bgra[p * 4 + 1];
    rgba[p * 4 + 2] = bgra[p * 4 + 0];
    rgba[p * 4 + 3] = has_alpha ? bgra[p * 4 + 3] : 255;
  }
  return rgba;
}

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// Kept apart from the caller so that no object with a destructor lives in the
// frame that libpng's error path jumps back to.
bool write_png(png_structp png, png_infop info, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
               std::uint32_t height, std::vector<std::uint8_t>& out, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    // libpng takes non-const row pointers but only reads them when writing.
    rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(y) * width * 4);
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_rgba_png(const std::vector<std::uint8_t>& rgba,
                                                         std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(rgba.size());
  std::vector<png_bytep> rows(height);
  const bool written = write_png(png, info, rgba, width, height, out, rows);
  png_destroy_write_struct(&png, &info);
  if (!written) return std::nullopt;
  return out;
}

std::string png_data_url(const std::vector<std::uint8_t>& png) {
  return std::string(kPngDataUrlPrefix) +
         platform::base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace zorvane::windows
