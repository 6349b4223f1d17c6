/*
 * Decodes PNG, JPEG and BMP files into pictures, scales and crops them to cover the lock screen,
 * and encodes RGB samples as JPEG. The decoders push rows top-down into a RowSink: WholePicture
 * collects them, while CoverCrop feeds them to a RegionScaler that keeps only a sliding window of
 * filtered rows. A sink gets one begin, then one row call per source row if begin agreed, and is
 * emptied with take. Inside, a reader returns a message on failure and nothing on success; the
 * public functions turn that into a Result. Both C libraries report errors by a long jump back
 * into the function that called them.
 */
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
#include <optional>
#include <utility>

#include "system/stb_bmp.hpp"

namespace zorvane::system {

namespace {

std::string too_large_text(std::size_t max_bytes) {
  return "The image needs more than " + std::to_string(max_bytes / (1024 * 1024)) + " MiB of memory.";
}

// Whether width * height * channels samples of the given size fit the bound.
bool fits(std::uint64_t width, std::uint64_t height, std::uint64_t channels, std::uint64_t sample_bytes,
          std::size_t max_bytes) {
  // Dividing the bound by the row size avoids a product that could overflow. With 1 MiB and rows
  // of 12000 bytes, 1048576 / 12000 allows 87 rows and refuses 88. An empty picture is let through
  // here, which also keeps the divisor from being zero.
  if (width == 0 || height == 0) return true;
  const std::uint64_t row = width * channels * sample_bytes;
  return row <= max_bytes && height <= max_bytes / row;
}

// ----- Rows -----

// The shape of the rows a decoder hands over, top-down; samples of 16 bits
// come in the machine's own byte order.
struct RowLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 8;
};

// Takes a decoder's rows one at a time, so that a picture is never held
// whole unless the one taking it needs it whole.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The smallest size the rows may come at; a JPEG decodes at the least of
  // its reduced sizes that is at least this large.
  virtual std::pair<std::uint32_t, std::uint32_t> wanted(std::uint32_t width, std::uint32_t height) {
    // By default a sink wants the full size, so WholePicture gets a JPEG unreduced.
    return {width, height};
  }
  // False refuses the rows; error() then says why.
  virtual bool begin(const RowLayout& layout) = 0;
  // The samples are valid only during the call, because the decoders reuse one buffer for row
  // after row. A sink must copy or use them up before it returns.
  virtual void row(const void* samples) = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

std::size_t row_bytes(const RowLayout& layout) {
  // Widening the first factor makes the whole product std::size_t instead of 32-bit.
  return std::size_t{layout.width} * layout.channels * (layout.bits / 8);
}

// Collects the rows into a whole picture within the memory bound.
class WholePicture final : public RowSink {
 public:
  explicit WholePicture(std::size_t max_bytes) : max_bytes_(max_bytes) {}
  bool begin(const RowLayout& layout) override {
    // The bound is checked before anything is allocated, since the sizes come from the file's
    // header.
    if (!fits(layout.width, layout.height, layout.channels, layout.bits / 8, max_bytes_)) {
      error_ = too_large_text(max_bytes_);
      return false;
    }
    picture_ = Picture{layout.width, layout.height, layout.channels, layout.bits, {}, {}};
    // Only the vector that matches the sample size is filled; the other stays empty, so readers of
    // a Picture must look at bits first.
    if (layout.bits == 16)
      picture_.wide.resize(picture_.sample_count());
    else
      picture_.narrow.resize(picture_.sample_count());
    row_bytes_ = row_bytes(layout);
    return true;
  }
  // Nothing here checks the row count: the caller must have had true from begin and must send no
  // more than the announced height.
  void row(const void* samples) override {
    auto* base =
        picture_.bits == 16 ? reinterpret_cast<std::uint8_t*>(picture_.wide.data()) : picture_.narrow.data();
    std::memcpy(base + next_row_++ * row_bytes_, samples, row_bytes_);
  }
  Picture take() { return std::move(picture_); }

 private:
  std::size_t max_bytes_;
  std::size_t row_bytes_ = 0;
  std::size_t next_row_ = 0;
  Picture picture_;
};

// Hands each row of a whole picture to `take`, top-down.
template <typename Take>
void for_each_row(const Picture& picture, Take&& take) {
  // Counted in samples and not bytes, because the pointers below step by whole vector elements.
  const std::size_t samples = std::size_t{picture.width} * picture.channels;
  for (std::uint32_t r = 0; r < picture.height; ++r) {
    if (picture.bits == 16)
      take(static_cast<const void*>(picture.wide.data() + r * samples));
    else
      take(static_cast<const void*>(picture.narrow.data() + r * samples));
  }
}

// A refusal is not returned; the caller finds it in the sink's error().
void feed_rows(const Picture& picture, RowSink& sink) {
  if (!sink.begin(RowLayout{picture.width, picture.height, picture.channels, picture.bits})) return;
  for_each_row(picture, [&sink](const void* row) { sink.row(row); });
}

// ----- PNG -----

struct PngReader {
  // One object serves libpng both as the input source and as the place for the error text, so it
  // must outlive the read struct.
  std::string_view file;
  std::size_t at = 0;
  std::string error;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  // The position never passes the end, so the subtraction cannot wrap. png_error does not return:
  // it goes through png_fail to the setjmp in read_png_rows.
  if (reader->file.size() - reader->at < count) png_error(png, "Read past the end of the PNG file");
  std::memcpy(out, reader->file.data() + reader->at, count);
  reader->at += count;
}

// libpng requires its error handler not to return. The text is copied first, because the message
// may not outlive the jump.
void png_fail(png_structp png, png_const_charp message) {
  static_cast<PngReader*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// Replaces libpng's default of printing warnings; decoding carries on after one.
void png_warn(png_structp, png_const_charp) {}

// A plain PNG is read one row at a time; an interlaced one only comes whole,
// so it is held once, within the bound, and handed over row by row.
std::optional<std::string> read_png_rows(std::string_view file, RowSink& sink, std::size_t max_bytes) {
  PngReader reader{file, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, &png_fail, &png_warn);
  if (png == nullptr) return "The PNG decoder could not start.";
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint16_t> buffer;
  std::vector<png_bytep> rows;
  // Volatile, because an ordinary local changed after setjmp has no dependable value once a
  // longjmp has come back.
  volatile bool refused = false;
  volatile bool too_large = false;
  // Nothing with a destructor is created between setjmp and the last libpng call.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, &png_read_bytes);
    // Lifts libpng's default limit of one million pixels per side to the largest side the PNG
    // format allows.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    png_set_expand(png);  // palettes to RGB, low-bit grey to 8 bits, tRNS to alpha
    // PNG stores 16-bit samples high byte first, and the swap gives the little-endian order that
    // the sinks read as std::uint16_t.
    if (png_get_bit_depth(png, info) == 16) png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    // Applies the transformations asked for above to the header data. The layout must be read
    // after this: a palette picture with transparency goes from one channel to four.
    png_read_update_info(png, info);
    RowLayout layout;
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.channels = png_get_channels(png, info);
    layout.bits = png_get_bit_depth(png, info) == 16 ? 16 : 8;
    const std::size_t bytes = row_bytes(layout);
    if (passes > 1 && !fits(layout.width, layout.height, layout.channels, layout.bits / 8, max_bytes)) {
      too_large = true;
    } else if (!sink.begin(layout)) {
      refused = true;
    } else if (passes > 1) {
      // Elements of 16 bits keep the rows aligned for sinks that read std::uint16_t. The byte
      // count is halved rounding up, so 5 bytes take 3 elements.
      buffer.resize((bytes * layout.height + 1) / 2);
      rows.resize(layout.height);
      for (std::uint32_t r = 0; r < layout.height; ++r)
        rows[r] = reinterpret_cast<png_bytep>(buffer.data()) + r * bytes;
      // Reads all the interlace passes into the buffer; a row is complete only after the last
      // pass, so none goes to the sink before that.
      png_read_image(png, rows.data());
      for (std::uint32_t r = 0; r < layout.height; ++r) sink.row(rows[r]);
      png_read_end(png, nullptr);
    } else {
      buffer.resize((bytes + 1) / 2);
      for (std::uint32_t r = 0; r < layout.height; ++r) {
        png_read_row(png, reinterpret_cast<png_bytep>(buffer.data()), nullptr);
        sink.row(buffer.data());
      }
      // Reads on to the end chunk, so a file cut off after its last row is still reported as an
      // error.
      png_read_end(png, nullptr);
    }
  }
  // Reached both after a normal read and after a jump from png_fail, so the structs are freed on
  // either way.
  png_destroy_read_struct(&png, &info, nullptr);
  if (too_large) return too_large_text(max_bytes);
  if (refused) return sink.error();
  if (!reader.error.empty()) return reader.error;
  return std::nullopt;
}

// ----- JPEG -----

struct JpegFailure {
  // Must stay the first member: jpeg_fail gets a pointer to the manager and casts it back to the
  // whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

// The library's default handler would end the process, and a handler that returned would let it
// run on in a broken state. The text is formatted before the jump, while the error's details are
// still in the manager.
void jpeg_fail(j_common_ptr common) {
  auto* failure = reinterpret_cast<JpegFailure*>(common->err);
  (*common->err->format_message)(common, failure->text);
  std::longjmp(failure->jump, 1);
}

// Swallows warnings and trace messages, so damage that libjpeg can work around does not fail the
// decode.
void jpeg_quiet(j_common_ptr, int) {}

// The rows at the least of the decoder's eighths of the full size that still
// gives the sink what it wants: its reduced inverse transform does the first
// part of the scaling for a fraction of the work and memory.
std::optional<std::string> read_jpeg_rows(std::string_view file, RowSink& sink) {
  jpeg_decompress_struct cinfo{};
  JpegFailure failure{};
  // The error manager is in place before jpeg_create_decompress, since that call can itself fail
  // and would need it.
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = &jpeg_fail;
  failure.manager.emit_message = &jpeg_quiet;
  std::vector<std::uint8_t> row;
  volatile bool refused = false;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Grey stays at one channel, and other files are asked for as RGB, so a sink sees one or three
    // channels from a JPEG.
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // With the scale still at its default this yields the full size, which is what the sink's
    // wanted() is asked about.
    jpeg_calc_output_dimensions(&cinfo);
    const auto [want_width, want_height] = sink.wanted(cinfo.output_width, cinfo.output_height);
    const std::uint64_t full_width = cinfo.image_width;
    const std::uint64_t full_height = cinfo.image_height;
    cinfo.scale_denom = 8;
    cinfo.scale_num = 8;
    for (unsigned int eighths = 1; eighths < 8; ++eighths) {
      // Rounds up as libjpeg does for reduced sizes. A 3840 by 2160 photo that is wanted at 1920
      // by 1080 fails at three eighths (1440 wide) and stops at four (1920 by 1080). If no smaller
      // step is enough, the scale stays at eight eighths.
      if ((full_width * eighths + 7) / 8 >= want_width && (full_height * eighths + 7) / 8 >= want_height) {
        cinfo.scale_num = eighths;
        break;
      }
    }
    jpeg_calc_output_dimensions(&cinfo);
    const RowLayout layout{cinfo.output_width, cinfo.output_height,
                           static_cast<std::uint32_t>(cinfo.output_components), 8};
    // Asked before the decompression starts, so a refused picture costs no decoding work.
    if (!sink.begin(layout)) {
      refused = true;
    } else {
      jpeg_start_decompress(&cinfo);
      row.resize(row_bytes(layout));
      // jpeg_read_scanlines advances output_scanline itself, which is what ends this loop.
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW into = row.data();
        jpeg_read_scanlines(&cinfo, &into, 1);
        sink.row(row.data());
      }
      jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
  } else {
    jpeg_destroy_decompress(&cinfo);
    return std::string(failure.text);
  }
  if (refused) return sink.error();
  return std::nullopt;
}

std::optional<std::string> read_rows(std::string_view file, ImageFormat format, RowSink& sink,
                                     std::size_t max_bytes) {
  switch (format) {
    case ImageFormat::png:
      return read_png_rows(file, sink, max_bytes);
    case ImageFormat::jpeg:
      // No bound is passed because this reader holds one row at a time; a sink that keeps the
      // picture applies its own.
      return read_jpeg_rows(file, sink);
    case ImageFormat::bmp: {
      auto picture = decode_bmp(file, max_bytes);
      if (!picture) return picture.error();
      feed_rows(picture.value(), sink);
      if (!sink.error().empty()) return sink.error();
      return std::nullopt;
    }
  }
  return "Unknown image format.";
}

// ----- Lanczos -----

double sinc(double x) {
  // The limit at zero, where the formula below would give 0 / 0.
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

// Source is the full length of the axis and scaled its length after resizing; only the outputs
// from `from` onward, `length` of them, get weights. Going from 3840 to 1920 the ratio is 0.5, the
// filter is twice as wide, support is 6 and stride is 14. Output 10 is centred on 21 and reads
// samples 15 to 26, while output 0 is centred on 1 and is cut at the edge to samples 0 to 6.
AxisTaps axis_taps(std::uint32_t source, std::uint32_t scaled, std::uint32_t from, std::uint32_t length) {
  AxisTaps taps;
  const double ratio = static_cast<double>(scaled) / source;
  // When shrinking, the filter widens so that each output averages all the source it covers, which
  // prevents aliasing; when enlarging it keeps its natural width.
  const double filter_scale = std::max(1.0, 1.0 / ratio);
  const double support = 3.0 * filter_scale;
  taps.stride = static_cast<std::size_t>(std::ceil(support * 2)) + 2;
  taps.first.resize(length);
  taps.count.resize(length);
  taps.weights.assign(length * taps.stride, 0.0f);
  std::vector<double> raw(taps.stride);
  for (std::uint32_t i = 0; i < length; ++i) {
    // The halves place samples at the middle of their pixels; without them the picture would shift
    // against the source.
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
    // Dividing by the sum makes the weights add up to one, so flat areas keep their value and
    // outputs with a window cut off at the edge do not darken.
    for (std::size_t k = 0; k < n; ++k) taps.weights[i * taps.stride + k] = static_cast<float>(raw[k] / sum);
  }
  return taps;
}

// A separable Lanczos-3 resize of one region, fed the source rows top-down:
// each row the region reads is filtered across as it comes, and only the
// window of filtered rows the next output row still needs is kept.
class RegionScaler {
 public:
  RegionScaler(const RowLayout& source, std::uint32_t scaled_width, std::uint32_t scaled_height,
               std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
      : source_(source) {
    out_ = Picture{w, h, source.channels, source.bits, {}, {}};
    // Leaves row_width_ at 0, by which push knows to ignore the rows.
    if (source.width == 0 || source.height == 0 || w == 0 || h == 0) return;
    across_ = axis_taps(source.width, scaled_width, x, w);
    down_ = axis_taps(source.height, scaled_height, y, h);
    // A window slot is reused once no pending output row reads it: the slots
    // needed are the most rows between an output row's first tap and the row
    // on whose arrival it is written.
    std::uint32_t written_at = 0;
    std::size_t slots = 1;
    for (std::uint32_t j = 0; j < h; ++j) {
      // Halving 2160 rows needs 12 slots, as an inner output row reads 12 source rows. At 1920 RGB
      // pixels across, that is 69120 floats however tall the source is.
      written_at = std::max(written_at, down_.first[j] + down_.count[j] - 1);
      slots = std::max<std::size_t>(slots, written_at - down_.first[j] + 1);
    }
    slots_ = slots;
    row_width_ = std::size_t{w} * source.channels;
    window_.assign(slots_ * row_width_, 0.0f);
    sums_.assign(row_width_, 0.0f);
    if (source.bits == 16)
      out_.wide.resize(out_.sample_count());
    else
      out_.narrow.resize(out_.sample_count());
  }

  void push(const void* samples) {
    // Rows carry no number of their own, so push must be called for each source row, in order,
    // including those outside the region.
    const std::uint32_t r = next_source_++;
    // Skips rows above the pending output's first tap and, once the last output row is written,
    // all that follow.
    if (row_width_ == 0 || next_out_ >= out_.height || r < down_.first[next_out_]) return;
    float* slot = window_.data() + (r % slots_) * row_width_;
    if (source_.bits == 16)
      filter_across(static_cast<const std::uint16_t*>(samples), slot);
    else
      filter_across(static_cast<const std::uint8_t*>(samples), slot);
    // When enlarging, one source row can complete several output rows, hence a loop and not a
    // single test. The pending row is complete once its last tap has arrived.
    while (next_out_ < out_.height && down_.first[next_out_] + down_.count[next_out_] - 1 <= r) {
      if (source_.bits == 16)
        filter_down(out_.wide);
      else
        filter_down(out_.narrow);
      ++next_out_;
    }
  }

  Picture take() { return std::move(out_); }

 private:
  template <typename Sample>
  void filter_across(const Sample* row, float* target) const {
    const std::uint32_t channels = source_.channels;
    for (std::uint32_t i = 0; i < out_.width; ++i) {
      const float* weights = across_.weights.data() + i * across_.stride;
      // Channels lie interleaved, so a tap steps by the channel count, and each channel is summed
      // separately, alpha included.
      const Sample* first = row + std::size_t{across_.first[i]} * channels;
      for (std::uint32_t c = 0; c < channels; ++c) {
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < across_.count[i]; ++k)
          sum += weights[k] * static_cast<float>(first[k * channels + c]);
        target[i * channels + c] = sum;
      }
    }
  }

  template <typename Sample>
  void filter_down(std::vector<Sample>& out) {
    const float largest = static_cast<float>(std::numeric_limits<Sample>::max());
    const std::uint32_t j = next_out_;
    std::fill(sums_.begin(), sums_.end(), 0.0f);
    const float* weights = down_.weights.data() + j * down_.stride;
    for (std::uint32_t k = 0; k < down_.count[j]; ++k) {
      // The same modulo as in push finds the slot that holds this source row.
      const float* slot = window_.data() + ((down_.first[j] + k) % slots_) * row_width_;
      const float weight = weights[k];
      for (std::size_t s = 0; s < row_width_; ++s) sums_[s] += weight * slot[s];
    }
    Sample* target = out.data() + std::size_t{j} * row_width_;
    for (std::size_t s = 0; s < row_width_; ++s)
      target[s] = static_cast<Sample>(std::clamp(std::round(sums_[s]), 0.0f, largest));
  }

  RowLayout source_;
  AxisTaps across_;
  AxisTaps down_;
  std::size_t slots_ = 1;
  std::size_t row_width_ = 0;
  std::vector<float> window_;
  std::vector<float> sums_;
  std::uint32_t next_source_ = 0;
  std::uint32_t next_out_ = 0;
  Picture out_;
};

// Fits the rows to cover the lock screen and keeps the centre crop.
class CoverCrop final : public RowSink {
 public:
  std::pair<std::uint32_t, std::uint32_t> wanted(std::uint32_t width, std::uint32_t height) override {
    const CoverFit fit = cover_fit(width, height);
    // Never asks for more than the source has. A 1280 by 720 picture is fitted to 1920 by 1080 but
    // wanted at 1280 by 720, and the scaler does the enlarging.
    return {std::min(width, fit.width), std::min(height, fit.height)};
  }
  bool begin(const RowLayout& layout) override {
    // Worked out again from the layout, because a JPEG's rows may arrive at a reduced size.
    const CoverFit fit = cover_fit(layout.width, layout.height);
    scaler_.emplace(layout, fit.width, fit.height, fit.crop_x, fit.crop_y, fit.crop_width, fit.crop_height);
    return true;
  }
  void row(const void* samples) override { scaler_->push(samples); }
  // Without a begin there is no scaler, and the result is an empty picture.
  Picture take() { return scaler_ ? scaler_->take() : Picture{}; }

 private:
  std::optional<RegionScaler> scaler_;
};

}  // namespace

Result<Picture> decode_picture(std::string_view file, ImageFormat format, std::size_t max_bytes) {
  WholePicture whole(max_bytes);
  if (auto failed = read_rows(file, format, whole, max_bytes)) return make_error(*failed);
  return whole.take();
}

Result<Picture> decode_lock_screen_crop(std::string_view file, ImageFormat format, std::size_t max_bytes) {
  CoverCrop crop;
  if (auto failed = read_rows(file, format, crop, max_bytes)) return make_error(*failed);
  return crop.take();
}

// Takes the larger of the two scales, so both sides reach the screen's size and the excess is
// cropped evenly. A 4000 by 3000 picture has scales 0.48 and 0.36; 0.48 gives 1920 by 1440, and
// crop_y is (1440 - 1080) / 2 = 180.
CoverFit cover_fit(std::uint32_t width, std::uint32_t height) {
  const double sx = static_cast<double>(kLockScreenWidth) / width;
  const double sy = static_cast<double>(kLockScreenHeight) / height;
  const double s = std::max(sx, sy);
  auto saturate = [](double value) -> std::uint32_t {
    // Written as a negation so that NaN, from a zero side times an infinite scale, also gives 0.
    // The upper check keeps the cast in range, which would otherwise be undefined.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
  };
  CoverFit fit;
  // Rounding up keeps a side from falling a pixel short of the screen when the product lands just
  // below a whole number.
  fit.width = saturate(std::ceil(width * s));
  fit.height = saturate(std::ceil(height * s));
  fit.crop_x = fit.width >= kLockScreenWidth ? (fit.width - kLockScreenWidth) / 2 : 0;
  fit.crop_y = fit.height >= kLockScreenHeight ? (fit.height - kLockScreenHeight) / 2 : 0;
  fit.crop_width = std::min(kLockScreenWidth, fit.width - fit.crop_x);
  fit.crop_height = std::min(kLockScreenHeight, fit.height - fit.crop_y);
  return fit;
}

// The region is given in the coordinates of the scaled picture, not of the source.
Picture resize_region(const Picture& picture, std::uint32_t scaled_width, std::uint32_t scaled_height,
                      std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  const RowLayout layout{picture.width, picture.height, picture.channels, picture.bits};
  RegionScaler scaler(layout, scaled_width, scaled_height, x, y, w, h);
  for_each_row(picture, [&scaler](const void* row) { scaler.push(row); });
  return scaler.take();
}

std::vector<std::uint8_t> to_rgb8(const Picture& picture) {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  auto sample = [&](std::size_t index) -> std::uint8_t {
    // Scales 0..65535 to 0..255, rounded to nearest: 32768 gives (8355840 + 32767) / 65535 = 128.
    // Half the divisor is added for the rounding, and the largest sum still fits in 32 bits.
    if (picture.bits == 16)
      return static_cast<std::uint8_t>((std::uint32_t{picture.wide[index]} * 255 + 32767) / 65535);
    return picture.narrow[index];
  };
  const std::uint32_t channels = picture.channels;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::size_t at = p * channels;
    // A fourth channel is dropped and not blended; with one or two channels the first is taken as
    // grey and repeated.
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

// The vector must hold width * height * 3 bytes, as the row pointers below are computed without a
// check.
Result<std::string> encode_jpeg(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                std::uint32_t height, int quality) {
  jpeg_compress_struct cinfo{};
  JpegFailure failure{};
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = &jpeg_fail;
  failure.manager.emit_message = &jpeg_quiet;
  // A null buffer makes jpeg_mem_dest allocate one itself, which then belongs to this function.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space set beforehand and resets the other parameters, so the quality
    // has to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t row_bytes = std::size_t{width} * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * row_bytes);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the last data and sets the final buffer and size, so neither may be read before this
    // call.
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
