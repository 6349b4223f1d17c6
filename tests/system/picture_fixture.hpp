/*
 * Produces pictures with known samples and encodes them in memory, so that a decoder's output can
 * be compared with its source. pattern_picture fills one of the two sample buffers, chosen by bit
 * depth. encode_png passes a picture and a height to write_png, where libpng hands its output to
 * append_png piece by piece. A libpng error makes the result an empty string.
 */
#pragma once

// Pictures for the pipeline's tests: PNG files written with libpng, and
// deterministic sample patterns.

#include <png.h>

#include <cstdint>
#include <random>
#include <string>

#include "system/picture.hpp"

namespace zorvane::system::testing {

// The same arguments give the same samples on one standard library; the algorithm behind
// uniform_int_distribution may differ between libraries. A depth other than 16 is filled as 8-bit.
inline Picture pattern_picture(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                               std::uint32_t bits, std::uint32_t seed = 7) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = channels;
  picture.bits = bits;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(0, bits == 16 ? 65535 : 255);
  if (bits == 16) {
    picture.wide.resize(picture.sample_count());
    for (auto& s : picture.wide) s = static_cast<std::uint16_t>(sample(random));
  } else {
    picture.narrow.resize(picture.sample_count());
    for (auto& s : picture.narrow) s = static_cast<std::uint8_t>(sample(random));
  }
  return picture;
}

inline void append_png(png_structp png, png_bytep data, png_size_t length) {
  // The pointer is the output string that write_png registered with png_set_write_fn.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Holds a reference, so the picture must live until write_png returns.
struct PngRows {
  const Picture& picture;
  std::uint32_t height;
  bool interlaced = false;
};

// The rows as a PNG file, the picture's rows repeating to fill the height.
inline std::string write_png(const PngRows& rows) {
  const Picture& picture = rows.picture;
  const std::uint32_t height = rows.height;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where both structures are freed.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &append_png, nullptr);
  // Indexed by channel count, 1 to 4; slot 0 is a filler.
  const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                       PNG_COLOR_TYPE_RGBA};
  png_set_IHDR(png, info, picture.width, height, static_cast<int>(picture.bits), types[picture.channels],
               rows.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores 16-bit samples high byte first, so samples of a little-endian host need swapping.
  if (picture.bits == 16) png_set_swap(png);
  const int passes = png_set_interlace_handling(png);
  const std::size_t row = std::size_t{picture.width} * picture.channels;
  // Interlacing takes seven passes, and libpng expects the full set of rows in each one.
  for (std::uint32_t y = 0; y < height * static_cast<std::uint32_t>(passes); ++y) {
    // The first remainder restarts at each pass, the second repeats the picture. With height 100
    // and 48 picture rows, y = 150 gives 50 and then row 2.
    const std::uint32_t r = y % height % picture.height;
    auto* data = picture.bits == 16
                     ? reinterpret_cast<png_bytep>(const_cast<std::uint16_t*>(picture.wide.data() + r * row))
                     : const_cast<png_bytep>(picture.narrow.data() + r * row);
    png_write_row(png, data);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The picture as a PNG file; given a taller height, its rows repeat to fill it
// (a huge picture without a buffer of its size).
inline std::string encode_png(const Picture& picture, std::uint32_t taller = 0) {
  return write_png(PngRows{picture, taller == 0 ? picture.height : taller});
}

}  // namespace zorvane::system::testing
