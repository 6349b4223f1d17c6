/*
 * Checks the picture pipeline, from decoding to the encoded JPEG, against results obtained by a
 * separate route. Scaling is compared with a double-precision Lanczos written here, and a scaled
 * region with the same part of a full resize. The lock-screen crop is compared with decoding whole
 * and then resizing: exactly for PNG, within a few levels for a JPEG decoded at reduced size.
 * Other tests feed in wrong formats, truncated files and pictures over the memory bound. The
 * encoder's output is read back through libjpeg to compare its size and quantisation tables.
 */
#include "system/picture.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <numbers>

#include "system/picture_fixture.hpp"

namespace zorvane::system {
namespace {

using testing::encode_png;
using testing::pattern_picture;

TEST(CoverFit, ScalesToCoverAndCropsTheCentre) {
  struct Case {
    std::uint32_t w, h, width, height, x, y;
  };
  // The larger of the two axis scales is used and sizes round up. 1080 by 1920 scales by 1920/1080
  // to a height of 3413.3, so 3414, and the crop starts at (3414 - 1080) / 2 = 1167. An odd excess
  // rounds down: 1921 wide starts at 0. The 1921 for 29 by 17 and the 1081 for 300 by 133 are one
  // above the exact product, as rounding up gives when a floating-point product lands just over a
  // whole number.
  const Case cases[] = {
      {3840, 2160, 1920, 1080, 0, 0}, {1000, 1000, 1920, 1920, 0, 420}, {1080, 1920, 1920, 3414, 0, 1167},
      {1366, 768, 1921, 1080, 0, 0},  {640, 480, 1920, 1440, 0, 180},   {29, 17, 1921, 1126, 0, 23},
      {300, 133, 2437, 1081, 258, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const CoverFit fit = cover_fit(c.w, c.h);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.crop_x, c.x);
    EXPECT_EQ(fit.crop_y, c.y);
    EXPECT_EQ(fit.crop_width, 1920u);
    EXPECT_EQ(fit.crop_height, 1080u);
  }
}

// A straightforward Lanczos-3 resize in double precision, written apart from
// the one under test.
double reference_sample(const Picture& p, std::uint32_t W, std::uint32_t H, std::uint32_t ox,
                        std::uint32_t oy, std::uint32_t c) {
  // Zero needs its own answer because the formula would divide zero by zero there. From a distance
  // of 3 on, the kernel has no weight.
  auto kernel = [](double x) {
    if (x == 0) return 1.0;
    if (std::abs(x) >= 3) return 0.0;
    constexpr double pi = std::numbers::pi;
    return 3 * std::sin(pi * x) * std::sin(pi * x / 3) / (pi * pi * x * x);
  };
  // Gives one weight for each input position along an axis, most of them zero for a long axis.
  // That is slow but leaves no window limits to get wrong.
  auto weights = [&](std::uint32_t in, std::uint32_t out, std::uint32_t i) {
    const double scale = static_cast<double>(out) / in;
    // When reducing, the kernel is stretched so that it covers the input samples merged into one
    // output sample. Going from 19 to 11 stretches it by about 1.73, which reaches about 5.2
    // samples to each side. When enlarging it keeps its width.
    const double widen = std::max(1.0, 1 / scale);
    // Positions are measured at pixel centres. Output 0 of a 31 to 47 enlargement lies at 0.5 * 31
    // / 47, about 0.33, in input coordinates.
    const double centre = (i + 0.5) / scale;
    std::vector<double> w(in, 0.0);
    double sum = 0;
    for (std::uint32_t k = 0; k < in; ++k) {
      w[k] = kernel((k + 0.5 - centre) / widen);
      sum += w[k];
    }
    // Near a border part of the kernel falls outside the picture. Dividing by the sum makes up for
    // that, so an even colour keeps its value there.
    for (auto& v : w) v /= sum;
    return w;
  };
  const auto wx = weights(p.width, W, ox);
  const auto wy = weights(p.height, H, oy);
  double total = 0;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    double row = 0;
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::size_t at = (std::size_t{y} * p.width + x) * p.channels + c;
      row += wx[x] * (p.bits == 16 ? p.wide[at] : p.narrow[at]);
    }
    total += wy[y] * row;
  }
  // The kernel has negative parts, so the sum can overshoot the sample range at sharp changes.
  return std::clamp(total, 0.0, p.bits == 16 ? 65535.0 : 255.0);
}

TEST(Lanczos, EverySampleLiesWithinOneOfADoublePrecisionReference) {
  for (std::uint32_t bits : {8u, 16u}) {
    for (std::uint32_t channels = 1; channels <= 4; ++channels) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(bits) + " bits");
      const Picture source = pattern_picture(31, 19, channels, bits);
      // Wider and shorter: one axis enlarged, the other reduced.
      const std::uint32_t W = 47, H = 11;
      const Picture scaled = resize_region(source, W, H, 0, 0, W, H);
      // Guards the indexing below, which assumes a buffer of exactly this size.
      ASSERT_EQ(scaled.sample_count(), std::size_t{W} * H * channels);
      int worst = 0;
      for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x)
          for (std::uint32_t c = 0; c < channels; ++c) {
            const std::size_t at = (std::size_t{y} * W + x) * channels + c;
            const double got = bits == 16 ? scaled.wide[at] : scaled.narrow[at];
            // Rounds the difference up to whole levels: 0.4 counts as 1 and 1.2 as 2, which fails.
            // Subtracting 1e-9 keeps a difference of exactly 1 from becoming 2 through
            // floating-point noise.
            worst = std::max(
                worst,
                static_cast<int>(std::ceil(std::abs(got - reference_sample(source, W, H, x, y, c)) - 1e-9)));
          }
      EXPECT_LE(worst, 1);
    }
  }
}

TEST(Lanczos, ScalingARegionEqualsScalingWholeAndCropping) {
  for (std::uint32_t bits : {8u, 16u}) {
    const Picture source = pattern_picture(40, 25, bits == 16 ? 4 : 3, bits, 11);
    // The region is given in coordinates of the scaled picture, not the source, and lies inside
    // it: 9 + 50 is within 77 and 13 + 20 within 48.
    const std::uint32_t W = 77, H = 48, x = 9, y = 13, w = 50, h = 20;
    const Picture whole = resize_region(source, W, H, 0, 0, W, H);
    const Picture region = resize_region(source, W, H, x, y, w, h);
    const std::size_t ch = source.channels;
    for (std::uint32_t r = 0; r < h; ++r) {
      for (std::size_t i = 0; i < w * ch; ++i) {
        // The region's first pixel is pixel 13 * 77 + 9 = 1010 of the whole. Equality has to be
        // exact, so a region's weights must follow from the full target size and its offset, not
        // from the region's own size.
        const std::size_t from_whole = ((y + r) * std::size_t{W} + x) * ch + i;
        const std::size_t from_region = r * std::size_t{w} * ch + i;
        if (bits == 16)
          ASSERT_EQ(whole.wide[from_whole], region.wide[from_region]);
        else
          ASSERT_EQ(whole.narrow[from_whole], region.narrow[from_region]);
      }
    }
  }
}

TEST(Lanczos, ExtremeAspectRatiosScaleOnlyTheCroppedPart) {
  for (auto [w, h] : {std::pair{1u, 10'000u}, std::pair{10'000u, 1u}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Picture source = pattern_picture(w, h, 3, 8);
    for (std::size_t i = 0; i < source.narrow.size(); i += 3) {
      source.narrow[i] = 200;
      source.narrow[i + 1] = 100;
      source.narrow[i + 2] = 50;
    }
    const CoverFit fit = cover_fit(w, h);
    // 1 by 10000 scales by 1920 to 1920 by 19200000, about 37 billion pixels, far too many to hold
    // before cropping. The product needs 64 bits.
    EXPECT_GT(std::uint64_t{fit.width} * fit.height, 10'000'000ull);
    const Picture out = resize_region(source, fit.width, fit.height, fit.crop_x, fit.crop_y, 1920, 1080);
    ASSERT_EQ(out.narrow.size(), 1920u * 1080u * 3u);
    // An even colour stays even.
    for (std::size_t i = 0; i < out.narrow.size(); i += 3) {
      ASSERT_EQ(out.narrow[i], 200);
      ASSERT_EQ(out.narrow[i + 2], 50);
    }
  }
}

TEST(ToRgb8, DropsAlphaWithoutBlendingAndSpreadsGrey) {
  // An alpha of 0 would turn the colour black if it were blended or premultiplied; the samples
  // must come through unchanged.
  Picture rgba{1, 1, 4, 8, {10, 20, 30, 0}, {}};
  EXPECT_EQ(to_rgb8(rgba), (std::vector<std::uint8_t>{10, 20, 30}));
  Picture grey_alpha{1, 1, 2, 16, {}, {65535, 0}};
  EXPECT_EQ(to_rgb8(grey_alpha), (std::vector<std::uint8_t>{255, 255, 255}));
  // 16-bit samples are scaled by 257, since 65535 / 257 = 255. Taking the high byte instead would
  // turn 65280 into 255, where 254 is expected.
  Picture wide{1, 1, 3, 16, {}, {257 * 12, 128, 65280}};
  EXPECT_EQ(to_rgb8(wide), (std::vector<std::uint8_t>{12, 0, 254}));
}

TEST(Decode, PngsKeepTheirFormatAndATransparentPngKeepsItsColours) {
  for (std::uint32_t bits : {8u, 16u}) {
    for (std::uint32_t channels = 1; channels <= 4; ++channels) {
      const Picture source = pattern_picture(5, 3, channels, bits);
      auto decoded = decode_picture(encode_png(source), ImageFormat::png);
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded->channels, channels);
      EXPECT_EQ(decoded->bits, bits);
      // PNG is lossless, so samples must match exactly. Comparing both buffers also shows that the
      // one not used for this depth stays empty.
      EXPECT_EQ(decoded->narrow, source.narrow);
      EXPECT_EQ(decoded->wide, source.wide);
    }
  }
}

TEST(Decode, FailuresCarryTheDecodersText) {
  const std::string png = encode_png(pattern_picture(4, 4, 3, 8));
  auto as_jpeg = decode_picture(png, ImageFormat::jpeg);
  ASSERT_FALSE(as_jpeg);
  EXPECT_EQ(as_jpeg.error(), "Not a JPEG file: starts with 0x89 0x50");
  // The signature and the header chunk take 33 bytes, so 40 bytes end just after the next chunk
  // begins.
  auto truncated = decode_picture(png.substr(0, 40), ImageFormat::png);
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error(), "Read past the end of the PNG file");
  auto bmp = decode_picture("BMnonsense", ImageFormat::bmp);
  ASSERT_FALSE(bmp);
  EXPECT_FALSE(bmp.error().empty());
}

TEST(Decode, APictureBeyondTheBoundFailsBeforeItIsAllocated) {
  // Only the header of a 20000 by 20000 16-bit RGBA PNG (3.2 GB decoded): the
  // decoder would read past the end if it went on to allocate and read rows.
  std::string png = encode_png(pattern_picture(1, 1, 4, 16));
  // 33 bytes are the 8-byte signature plus the header chunk: 4 for length, 4 for type, 13 of data
  // and 4 of checksum.
  png = png.substr(0, 33);
  const std::uint32_t side = 20000;
  for (int i = 0; i < 4; ++i) {
    // Width sits at offset 16 and height at offset 20, high byte first; 20000 becomes 00 00 4E 20.
    png[16 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xFF);
    png[20 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xFF);
  }
  // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. Without a new
  // one the header would be rejected as damaged, and the size check would not be what is tested.
  const std::uint32_t crc = static_cast<std::uint32_t>(
      ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const unsigned char*>(png.data() + 12), 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  // The start of an empty data chunk lets libpng finish reading the header information. The
  // explicit length is needed because the literal begins with zero bytes.
  png += std::string("\0\0\0\0IDAT", 8);
  auto decoded = decode_picture(png, ImageFormat::png);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "The image needs more than 512 MiB of memory.");
  // The bound counts the decoded samples, whatever the format.
  auto small_bound =
      decode_picture(encode_png(pattern_picture(64, 64, 3, 8)), ImageFormat::png, 64 * 64 * 3 - 1);
  // The picture needs 64 * 64 * 3 = 12288 bytes and the bound is 12287, so one byte too many is
  // enough to fail.
  ASSERT_FALSE(small_bound);
}

// A smooth picture with an edge: a gradient whose right quarter is blue.
Picture gradient_with_edge(std::uint32_t width, std::uint32_t height) {
  Picture picture{width, height, 3, 8, {}, {}};
  picture.narrow.resize(picture.sample_count());
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* p = &picture.narrow[(std::size_t{y} * width + x) * 3];
      // At a width of 4000 the blue part starts at x = 3000.
      const bool blue = x >= width * 3 / 4;
      // Multiplying before dividing keeps the integer gradient smooth. Red runs from 40 to 159
      // before the edge, and green falls from 200 to just above 80, so both fit in eight bits.
      p[0] = blue ? 0 : static_cast<std::uint8_t>(40 + x * 160 / width);
      p[1] = blue ? 0 : static_cast<std::uint8_t>(200 - y * 120 / height);
      p[2] = blue ? 255 : 60;
    }
  return picture;
}

// The crop by the whole picture's route: decoded whole, then resized.
Picture crop_of_whole(const std::string& file, ImageFormat format) {
  auto whole = decode_picture(file, format);
  EXPECT_TRUE(whole) << whole.error();
  const CoverFit fit = cover_fit(whole->width, whole->height);
  return resize_region(whole.value(), fit.width, fit.height, fit.crop_x, fit.crop_y, fit.crop_width,
                       fit.crop_height);
}

TEST(LockScreenCrop, PngsReadRowByRowGiveTheWholePicturesCropExactly) {
  struct Case {
    std::uint32_t width, height, channels, bits;
    bool interlaced;
  };
  // The rows cover a wide picture, a tall one with 16-bit samples, an interlaced one, and one
  // larger than the target, which is reduced where the others are enlarged.
  for (const Case c : {Case{61, 23, 3, 8, false}, Case{23, 61, 4, 16, false}, Case{40, 30, 2, 8, true},
                       Case{2500, 1500, 3, 8, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Picture source = pattern_picture(c.width, c.height, c.channels, c.bits, c.width);
    const std::string png = testing::write_png({source, source.height, c.interlaced});
    auto crop = decode_lock_screen_crop(png, ImageFormat::png);
    ASSERT_TRUE(crop) << crop.error();
    const Picture expected = crop_of_whole(png, ImageFormat::png);
    EXPECT_EQ(crop->width, 1920u);
    EXPECT_EQ(crop->height, 1080u);
    EXPECT_EQ(crop->channels, c.channels);
    // Reading row by row may save memory but must not change a single sample, so no tolerance is
    // allowed.
    EXPECT_TRUE(crop->narrow == expected.narrow && crop->wide == expected.wide);
  }
}

TEST(LockScreenCrop, AJpegDecodedAtAReducedSizeLooksLikeTheWholeDecode) {
  // 4000 by 2250 covers 1920 by 1080 at half size, the decoder's 4/8.
  const Picture source = gradient_with_edge(4000, 2250);
  const std::string jpeg = encode_jpeg(source.narrow, source.width, source.height, 90).value();
  auto crop = decode_lock_screen_crop(jpeg, ImageFormat::jpeg);
  ASSERT_TRUE(crop) << crop.error();
  ASSERT_EQ(crop->width, 1920u);
  ASSERT_EQ(crop->height, 1080u);
  ASSERT_EQ(crop->channels, 3u);
  auto pixel = [&](const Picture& p, std::uint32_t x, std::uint32_t y) {
    const auto* at = &p.narrow[(std::size_t{y} * p.width + x) * 3];
    return std::array<int, 3>{at[0], at[1], at[2]};
  };
  // The gradient at the crop's left edge, near the top, and the blue quarter.
  const auto left = pixel(crop.value(), 10, 10);
  // One crop pixel spans 4000 / 1920, about 2.08, source pixels. Position 10 lies near source
  // position 22, where red is about 40 + 0.9 and green about 200 - 1.2. The margin of 3 allows for
  // JPEG loss.
  EXPECT_NEAR(left[0], 41, 3);
  EXPECT_NEAR(left[1], 199, 3);
  EXPECT_NEAR(left[2], 60, 3);
  // x = 1800 maps to about 3751 in the source, well inside the blue part that starts at 3000.
  const auto blue = pixel(crop.value(), 1800, 1000);
  EXPECT_LE(blue[0], 3);
  EXPECT_GE(blue[2], 252);
  // Away from the edge the reduced decode differs from the whole one by at
  // most a few levels.
  const Picture whole = crop_of_whole(jpeg, ImageFormat::jpeg);
  // In the crop the edge lies at 1440, so stopping at 1400 leaves out the ringing around it, where
  // the two decodes may differ more. A step of 7 samples the area without visiting each pixel.
  int largest = 0;
  for (std::uint32_t y = 0; y < 1080; y += 7)
    for (std::uint32_t x = 0; x < 1400; x += 7)
      for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(pixel(crop.value(), x, y)[c] - pixel(whole, x, y)[c]));
  EXPECT_LE(largest, 4);
}

TEST(LockScreenCrop, BadFilesAnswerTheDecodersText) {
  const std::string png = encode_png(pattern_picture(64, 48, 3, 8));
  const std::string jpeg = encode_jpeg(pattern_picture(64, 48, 3, 8).narrow, 64, 48, 90).value();
  const std::string interlaced = testing::write_png({pattern_picture(64, 64, 3, 8), 64, true});
  // An empty error means that the text is not pinned down and just has to be non-empty.
  struct Case {
    std::string file;
    ImageFormat format;
    std::size_t bound;
    std::string error;
  };
  // The bound in the last row is 12287 bytes, which is 0 in whole MiB; that is why the message
  // names 0.
  const Case cases[] = {
      {png, ImageFormat::jpeg, kLargestPictureBytes, "Not a JPEG file: starts with 0x89 0x50"},
      {png.substr(0, png.size() / 2), ImageFormat::png, kLargestPictureBytes,
       "Read past the end of the PNG file"},
      {jpeg.substr(0, 20), ImageFormat::jpeg, kLargestPictureBytes, ""},
      {"BMnonsense", ImageFormat::bmp, kLargestPictureBytes, ""},
      // Only an interlaced picture is held whole, so only it meets the bound.
      {interlaced, ImageFormat::png, 64 * 64 * 3 - 1, "The image needs more than 0 MiB of memory."},
  };
  for (const Case& c : cases) {
    auto crop = decode_lock_screen_crop(c.file, c.format, c.bound);
    ASSERT_FALSE(crop);
    if (c.error.empty())
      EXPECT_FALSE(crop.error().empty());
    else
      EXPECT_EQ(crop.error(), c.error);
  }
  // The bound of 192 bytes is one row of this 64 by 48 picture, while the whole would take 9216.
  // Success shows that the rows are not held together.
  EXPECT_TRUE(decode_lock_screen_crop(png, ImageFormat::png, 64 * 3));
}

// ----- The encoded file, read back with libjpeg -----

struct ReadBack {
  // ok turns true once the header and both tables have been read. progressive starts as true, so a
  // header that was not read cannot pass for a baseline file.
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  int components = 0;
  bool progressive = true;
  std::vector<std::uint16_t> luma, chroma;
};

// The manager must stay the first member: libjpeg hands back a pointer to it, and the error
// handler casts that to the whole struct to find the jump target.
struct ReadFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

ReadBack read_back(const std::string& jpeg) {
  ReadBack out;
  jpeg_decompress_struct cinfo{};
  ReadFailure failure{};
  cinfo.err = jpeg_std_error(&failure.manager);
  // libjpeg's default handler ends the process. This one jumps back into read_back and must not
  // return, as libjpeg does not expect to continue after an error.
  failure.manager.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<ReadFailure*>(c->err)->jump, 1);
  };
  if (setjmp(failure.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    // Reading the header goes as far as the start of the first scan, by which point the
    // quantisation tables are loaded. No pixels need decoding.
    jpeg_read_header(&cinfo, TRUE);
    out.width = cinfo.image_width;
    out.height = cinfo.image_height;
    out.components = cinfo.num_components;
    out.progressive = cinfo.progressive_mode != 0;
    for (int t = 0; t < 2; ++t) {
      auto& table = t == 0 ? out.luma : out.chroma;
      // Slot 0 holds the luma table and slot 1 the chroma table. quantval is in natural order, row
      // by row, not in the zigzag order of the file.
      for (int i = 0; i < DCTSIZE2; ++i) table.push_back(cinfo.quant_tbl_ptrs[t]->quantval[i]);
    }
    out.ok = true;
  }
  // Reached after success and after an error alike. Zeroing cinfo at its declaration makes this
  // valid even if creation itself failed.
  jpeg_destroy_decompress(&cinfo);
  return out;
}

TEST(Encode, TheStagedJpegIsBaselineRgbWithQuality94Tables) {
  const std::vector<std::uint8_t> rgb = testing::pattern_picture(1920, 1080, 3, 8).narrow;
  auto jpeg = encode_jpeg(rgb, 1920, 1080, kLockScreenJpegQuality);
  ASSERT_TRUE(jpeg) << jpeg.error();
  // Baseline: a start-of-frame 0 marker.
  EXPECT_NE(jpeg->find("\xFF\xC0"), std::string::npos);
  // Compressed JPEG data puts a zero byte after a data byte of 0xFF, so this pair, the progressive
  // start-of-frame marker, cannot appear there by chance.
  EXPECT_EQ(jpeg->find("\xFF\xC2"), std::string::npos);
  const ReadBack back = read_back(jpeg.value());
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.width, 1920u);
  EXPECT_EQ(back.height, 1080u);
  EXPECT_EQ(back.components, 3);
  EXPECT_FALSE(back.progressive);
  // The standard's tables (natural order), each entry (entry * 12 + 50) / 100 within 1..255.
  const int luma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  const int chroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                          24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                          99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                          99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  // The factor 12 is libjpeg's scaling for quality 94: 200 - 2 * 94. An entry of 16 becomes 242 /
  // 100 = 2, and 99 becomes 1238 / 100 = 12. The lower limit matters because a divisor of 0 is not
  // valid.
  auto scaled = [](int entry) {
    return static_cast<std::uint16_t>(std::clamp((entry * 12 + 50) / 100, 1, 255));
  };
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(back.luma[i], scaled(luma[i])) << i;
    EXPECT_EQ(back.chroma[i], scaled(chroma[i])) << i;
  }
}

}  // namespace
}  // namespace zorvane::system
