#include "windows/icon_png.hpp"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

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

// zlib's deflate state is a few hundred kilobytes that libpng takes and gives
// back for every icon; handed to malloc each time, the heap's top grows and is
// trimmed again per icon, and those system calls cost more than the encoding.
// Freed blocks are kept here per thread and handed out again for the same size.
class BlockPool {
 public:
  ~BlockPool() {
    for (auto& block : blocks_) std::free(block.memory);
  }
  void* take(std::size_t size) {
    for (auto& block : blocks_) {
      if (block.memory != nullptr && block.size == size) return std::exchange(block.memory, nullptr);
    }
    return std::malloc(size);
  }
  void give_back(void* memory, std::size_t size) {
    for (auto& block : blocks_) {
      if (block.memory == nullptr) {
        block = {memory, size};
        return;
      }
    }
    std::free(memory);
  }

 private:
  struct Block {
    void* memory = nullptr;
    std::size_t size = 0;
  };
  std::array<Block, 16> blocks_{};
};

BlockPool& thread_pool() {
  static thread_local BlockPool pool;
  return pool;
}

// Each block carries its size in front, as libpng's free callback is not told it.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

png_voidp pooled_malloc(png_structp, png_alloc_size_t size) {
  auto* raw = static_cast<unsigned char*>(thread_pool().take(size + kBlockHeader));
  if (raw == nullptr) return nullptr;
  std::memcpy(raw, &size, sizeof size);
  return raw + kBlockHeader;
}

void pooled_free(png_structp, png_voidp memory) {
  if (memory == nullptr) return;
  auto* raw = static_cast<unsigned char*>(memory) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, raw, sizeof size);
  thread_pool().give_back(raw, size + kBlockHeader);
}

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
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr,
                                              pooled_malloc, pooled_free);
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
