#pragma once

// The lock-screen image's pipeline: decoding a PNG, JPEG or BMP file within a
// memory bound (row by row, a JPEG at a reduced size), fitting it to cover 1920 by 1080 with a Lanczos filter
// of radius 3 (scaling only the part the centre crop keeps), dropping alpha to 8-bit RGB, and encoding a
// baseline JPEG.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "system/wallpaper_image.hpp"

namespace zorvane::system {

inline constexpr std::uint32_t kLockScreenWidth = 1920;
inline constexpr std::uint32_t kLockScreenHeight = 1080;
inline constexpr std::size_t kLargestPictureBytes = 512ull * 1024 * 1024;
inline constexpr int kLockScreenJpegQuality = 94;

// A decoded picture: 1 to 4 interleaved channels (grey, grey and alpha, RGB,
// RGBA) of 8- or 16-bit samples, rows top-down. Samples of 8 bits live in
// `narrow`, of 16 bits in `wide`.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 8;
  std::vector<std::uint8_t> narrow;
  std::vector<std::uint16_t> wide;

  std::size_t sample_count() const { return std::size_t{width} * height * channels; }
};

// Decodes the whole file with its format's decoder; a picture that would need
// more than max_bytes fails before its samples are allocated. The error is
// the decoder's own text.
Result<Picture> decode_picture(std::string_view file, ImageFormat format,
                               std::size_t max_bytes = kLargestPictureBytes);

// The centre crop of the picture fitted to cover 1920 by 1080, as
// resize_region gives it, without holding the decoded picture: the rows are
// scaled as they come, a JPEG's at the least of the decoder's reduced sizes
// (eighths of the full size) that still covers. Only an interlaced PNG or a
// BMP is held whole, once, within max_bytes. The error is the decoder's own
// text.
Result<Picture> decode_lock_screen_crop(std::string_view file, ImageFormat format,
                                        std::size_t max_bytes = kLargestPictureBytes);

// The size that covers 1920 by 1080 at the source's aspect ratio, and the
// centre crop of it.
struct CoverFit {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t crop_x = 0;
  std::uint32_t crop_y = 0;
  std::uint32_t crop_width = 0;
  std::uint32_t crop_height = 0;
};
CoverFit cover_fit(std::uint32_t width, std::uint32_t height);

// The region (x, y, w, h) of the picture resized to scaled_width by
// scaled_height with a separable Lanczos-3 filter, in the picture's own
// format. Only the region is computed; its samples equal those of resizing the
// whole picture and cropping.
Picture resize_region(const Picture& picture, std::uint32_t scaled_width, std::uint32_t scaled_height,
                      std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// 8-bit RGB: alpha dropped (not blended), grey spread to three channels,
// 16-bit samples scaled to 8 bits.
std::vector<std::uint8_t> to_rgb8(const Picture& picture);

// A baseline JPEG of 8-bit RGB samples; the error is the encoder's own text.
Result<std::string> encode_jpeg(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                std::uint32_t height, int quality);

}  // namespace zorvane::system
