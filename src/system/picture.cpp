#include "system/picture.hpp"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "system/stb_bmp.hpp"

namespace zorvane::system {

namespace {

std::string too_large_text(std::size_t max_bytes) {
  return "The image needs more than " + std::to_string(max_bytes / (1024 * 1024)) + " MiB of memory.";
}

// Whether width * height * channels samples of the given size fit the bound.
bool fits(std::uint64_t width, std::uint64_t height, std::uint64_t channels, std::uint64_t sample_bytes,
          std::size_t max_bytes) {
  if (width == 0 || height == 0) return true;
  const std::uint64_t row = width * channels * sample_bytes;
  return row <= max_bytes && height <= max_bytes / row;
}

// ----- PNG -----

struct PngReader {
  std::string_view file;
  std::size_t at = 0;
  std::string error;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (reader->file.size() - reader->at < count) png_error(png, "Read past the end of the PNG file");
  std::memcpy(out, reader->file.data() + reader->at, count);
  reader->at += count;
}

void png_fail(png_structp png, png_const_charp message) {
  static_cast<PngReader*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

Result<Picture> decode_png(std::string_view file, std::size_t max_bytes) {
  PngReader reader{file, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, &png_fail, &png_warn);
  if (png == nullptr) return make_error("The PNG decoder could not start.");
  png_infop info = png_create_info_struct(png);
  Picture picture;
  std::vector<png_bytep> rows;
  std::string too_large;
  // Nothing with a destructor is created between setjmp and the last libpng call.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, &png_read_bytes);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    png_set_expand(png);  // palettes to RGB, low-bit grey to 8 bits, tRNS to alpha
    if (png_get_bit_depth(png, info) == 16) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.channels = png_get_channels(png, info);
    picture.bits = png_get_bit_depth(png, info) == 16 ? 16 : 8;
    if (!fits(picture.width, picture.height, picture.channels, picture.bits / 8, max_bytes)) {
      too_large = too_large_text(max_bytes);
    } else {
      const std::size_t row_samples = std::size_t{picture.width} * picture.channels;
      if (picture.bits == 16)
        picture.wide.resize(picture.sample_count());
      else
        picture.narrow.resize(picture.sample_count());
      rows.resize(picture.height);
      for (std::uint32_t r = 0; r < picture.height; ++r) {
        rows[r] = picture.bits == 16 ? reinterpret_cast<png_bytep>(picture.wide.data() + r * row_samples)
                                     : picture.narrow.data() + r * row_samples;
      }
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!too_large.empty()) return make_error(too_large);
  if (!reader.error.empty()) return make_error(reader.error);
  return picture;
}

// ----- JPEG -----

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr common) {
  auto* failure = reinterpret_cast<JpegFailure*>(common->err);
  (*common->err->format_message)(common, failure->text);
  std::longjmp(failure->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

Result<Picture> decode_jpeg(std::string_view file, std::size_t max_bytes) {
  jpeg_decompress_struct cinfo{};
  JpegFailure failure{};
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = &jpeg_fail;
  failure.manager.emit_message = &jpeg_quiet;
  Picture picture;
  bool too_large = false;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_calc_output_dimensions(&cinfo);
    picture.width = cinfo.output_width;
    picture.height = cinfo.output_height;
    picture.channels = static_cast<std::uint32_t>(cinfo.output_components);
    if (!fits(picture.width, picture.height, picture.channels, 1, max_bytes)) {
      too_large = true;
    } else {
      jpeg_start_decompress(&cinfo);
      picture.narrow.resize(picture.sample_count());
      const std::size_t row_samples = std::size_t{picture.width} * picture.channels;
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = picture.narrow.data() + cinfo.output_scanline * row_samples;
        jpeg_read_scanlines(&cinfo, &row, 1);
      }
      jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
  } else {
    jpeg_destroy_decompress(&cinfo);
    return make_error(failure.text);
  }
  if (too_large) return make_error(too_large_text(max_bytes));
  return picture;
}

// ----- Lanczos -----

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// The normalised filter weights of each output index along one axis.
struct AxisTaps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per output index
  std::size_t stride = 0;
};

AxisTaps axis_taps(std::uint32_t source, std::uint32_t scaled, std::uint32_t from, std::uint32_t length) {
  AxisTaps taps;
  const double ratio = static_cast<double>(scaled) / source;
  const double filter_scale = std::max(1.0, 1.0 / ratio);
  const double support = 3.0 * filter_scale;
  taps.stride = static_cast<std::size_t>(std::ceil(support * 2)) + 2;
  taps.first.resize(length);
  taps.count.resize(length);
  taps.weights.assign(length * taps.stride, 0.0f);
  std::vector<double> raw(taps.stride);
  for (std::uint32_t i = 0; i < length; ++i) {
    const double centre = (static_cast<double>(from) + i + 0.5) / ratio;
    const auto left = static_cast<std::int64_t>(std::floor(centre - support));
    const std::int64_t low = std::max<std::int64_t>(0, left);
    const std::int64_t high =
        std::min<std::int64_t>(source, static_cast<std::int64_t>(std::ceil(centre + support)));
    std::size_t n = 0;
    double sum = 0.0;
    for (std::int64_t k = low; k < high && n < taps.stride; ++k, ++n) {
      raw[n] = lanczos3((static_cast<double>(k) + 0.5 - centre) / filter_scale);
      sum += raw[n];
    }
    // A window with no weight (far off the source) takes the nearest sample.
    if (n == 0 || sum == 0.0) {
      taps.first[i] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
          static_cast<std::int64_t>(centre), 0, static_cast<std::int64_t>(source) - 1));
      taps.count[i] = 1;
      taps.weights[i * taps.stride] = 1.0f;
      continue;
    }
    taps.first[i] = static_cast<std::uint32_t>(low);
    taps.count[i] = static_cast<std::uint32_t>(n);
    for (std::size_t k = 0; k < n; ++k) taps.weights[i * taps.stride + k] = static_cast<float>(raw[k] / sum);
  }
  return taps;
}

template <typename Sample>
void resize_samples(const std::vector<Sample>& source, const Picture& picture, const AxisTaps& across,
                    const AxisTaps& down, std::uint32_t w, std::uint32_t h, std::vector<Sample>& out) {
  const std::uint32_t channels = picture.channels;
  const float largest = static_cast<float>(std::numeric_limits<Sample>::max());
  // The source rows any output row reads.
  std::uint32_t row_low = picture.height;
  std::uint32_t row_high = 0;
  for (std::uint32_t j = 0; j < h; ++j) {
    row_low = std::min(row_low, down.first[j]);
    row_high = std::max(row_high, down.first[j] + down.count[j]);
  }
  if (h == 0 || w == 0) return;
  // Horizontal pass over those rows only, for the region's columns only.
  const std::size_t band_rows = row_high - row_low;
  std::vector<float> band(band_rows * w * channels);
  const std::size_t source_row = std::size_t{picture.width} * channels;
  for (std::size_t r = 0; r < band_rows; ++r) {
    const Sample* row = source.data() + (row_low + r) * source_row;
    float* target = band.data() + r * w * channels;
    for (std::uint32_t i = 0; i < w; ++i) {
      const float* weights = across.weights.data() + i * across.stride;
      const Sample* first = row + std::size_t{across.first[i]} * channels;
      for (std::uint32_t c = 0; c < channels; ++c) {
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < across.count[i]; ++k)
          sum += weights[k] * static_cast<float>(first[k * channels + c]);
        target[i * channels + c] = sum;
      }
    }
  }
  // Vertical pass into the output samples.
  out.resize(std::size_t{w} * h * channels);
  std::vector<float> sums(std::size_t{w} * channels);
  for (std::uint32_t j = 0; j < h; ++j) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    const float* weights = down.weights.data() + j * down.stride;
    for (std::uint32_t k = 0; k < down.count[j]; ++k) {
      const float* band_row = band.data() + (down.first[j] + k - row_low) * w * channels;
      const float weight = weights[k];
      for (std::size_t s = 0; s < sums.size(); ++s) sums[s] += weight * band_row[s];
    }
    Sample* target = out.data() + std::size_t{j} * w * channels;
    for (std::size_t s = 0; s < sums.size(); ++s)
      target[s] = static_cast<Sample>(std::clamp(std::round(sums[s]), 0.0f, largest));
  }
}

// ----- JPEG encoding -----

}  // namespace

Result<Picture> decode_picture(std::string_view file, ImageFormat format, std::size_t max_bytes) {
  switch (format) {
    case ImageFormat::png:
      return decode_png(file, max_bytes);
    case ImageFormat::jpeg:
      return decode_jpeg(file, max_bytes);
    case ImageFormat::bmp:
      return decode_bmp(file, max_bytes);
  }
  return make_error("Unknown image format.");
}

CoverFit cover_fit(std::uint32_t width, std::uint32_t height) {
  const double sx = static_cast<double>(kLockScreenWidth) / width;
  const double sy = static_cast<double>(kLockScreenHeight) / height;
  const double s = std::max(sx, sy);
  auto saturate = [](double value) -> std::uint32_t {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
  };
  CoverFit fit;
  fit.width = saturate(std::ceil(width * s));
  fit.height = saturate(std::ceil(height * s));
  fit.crop_x = fit.width >= kLockScreenWidth ? (fit.width - kLockScreenWidth) / 2 : 0;
  fit.crop_y = fit.height >= kLockScreenHeight ? (fit.height - kLockScreenHeight) / 2 : 0;
  fit.crop_width = std::min(kLockScreenWidth, fit.width - fit.crop_x);
  fit.crop_height = std::min(kLockScreenHeight, fit.height - fit.crop_y);
  return fit;
}

Picture resize_region(const Picture& picture, std::uint32_t scaled_width, std::uint32_t scaled_height,
                      std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  Picture out;
  out.width = w;
  out.height = h;
  out.channels = picture.channels;
  out.bits = picture.bits;
  if (picture.width == 0 || picture.height == 0 || w == 0 || h == 0) return out;
  const AxisTaps across = axis_taps(picture.width, scaled_width, x, w);
  const AxisTaps down = axis_taps(picture.height, scaled_height, y, h);
  if (picture.bits == 16)
    resize_samples(picture.wide, picture, across, down, w, h, out.wide);
  else
    resize_samples(picture.narrow, picture, across, down, w, h, out.narrow);
  return out;
}

std::vector<std::uint8_t> to_rgb8(const Picture& picture) {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  auto sample = [&](std::size_t index) -> std::uint8_t {
    if (picture.bits == 16)
      return static_cast<std::uint8_t>((std::uint32_t{picture.wide[index]} * 255 + 32767) / 65535);
    return picture.narrow[index];
  };
  const std::uint32_t channels = picture.channels;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::size_t at = p * channels;
    if (channels >= 3) {
      rgb[p * 3] = sample(at);
      rgb[p * 3 + 1] = sample(at + 1);
      rgb[p * 3 + 2] = sample(at + 2);
    } else {
      const std::uint8_t grey = sample(at);
      rgb[p * 3] = rgb[p * 3 + 1] = rgb[p * 3 + 2] = grey;
    }
  }
  return rgb;
}

Result<std::string> encode_jpeg(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                std::uint32_t height, int quality) {
  jpeg_compress_struct cinfo{};
  JpegFailure failure{};
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = &jpeg_fail;
  failure.manager.emit_message = &jpeg_quiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t row_bytes = std::size_t{width} * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * row_bytes);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
  } else {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return make_error(failure.text);
  }
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace zorvane::system
