#include "system/image_header.hpp"

#include <algorithm>

namespace zorvane::system {

namespace {

constexpr std::string_view kTruncatedText = "The file ends before the image its header declares.";

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i > 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i - 1]);
  return value;
}

std::optional<std::string> too_many_pixels(std::uint64_t width, std::uint64_t height) {
  if (width * height <= kLargestImagePixels) return std::nullopt;
  return "The image's header declares " + std::to_string(width) + " by " + std::to_string(height) +
         " pixels, more than 100 million.";
}

// The signature, IHDR first, then every chunk whole up to IEND.
std::optional<std::string> png_refusal(std::string_view file) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (file.empty() || !file.starts_with(kSignature.substr(0, std::min(file.size(), kSignature.size()))))
    return std::nullopt;
  if (file.size() < kSignature.size() + 8 + 13) return std::string(kTruncatedText);
  if (file.substr(12, 4) != "IHDR") return std::nullopt;
  if (auto refusal = too_many_pixels(big_endian(file, 16, 4), big_endian(file, 20, 4))) return refusal;
  bool has_data = false;
  std::size_t at = kSignature.size();
  while (true) {
    if (file.size() - at < 8) return std::string(kTruncatedText);
    const std::uint64_t length = big_endian(file, at, 4);
    const std::string_view type = file.substr(at + 4, 4);
    if (file.size() - at - 8 < length + 4) return std::string(kTruncatedText);
    if (type == "IDAT") has_data = true;
    if (type == "IEND")
      return has_data ? std::nullopt : std::optional<std::string>(std::string(kTruncatedText));
    at += 8 + static_cast<std::size_t>(length) + 4;
  }
}

bool is_frame_marker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments up to the first scan, the frame's size among them, and an end
// marker somewhere after the scan begins.
std::optional<std::string> jpeg_refusal(std::string_view file) {
  if (file.size() < 2 || static_cast<std::uint8_t>(file[0]) != 0xFF) return std::nullopt;
  if (static_cast<std::uint8_t>(file[1]) != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (true) {
    if (at >= file.size()) return std::string(kTruncatedText);
    // Anything but a marker between segments is for the decoder to report.
    if (static_cast<std::uint8_t>(file[at]) != 0xFF) return std::nullopt;
    while (at < file.size() && static_cast<std::uint8_t>(file[at]) == 0xFF) ++at;  // fill bytes
    if (at >= file.size()) return std::string(kTruncatedText);
    const auto marker = static_cast<std::uint8_t>(file[at++]);
    if (marker == 0xD9) return std::string(kTruncatedText);  // an end before any scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (file.size() - at < 2) return std::string(kTruncatedText);
    const std::size_t length = big_endian(file, at, 2);
    if (length < 2) return std::nullopt;
    if (file.size() - at < length) return std::string(kTruncatedText);
    if (is_frame_marker(marker) && length >= 7) {
      if (auto refusal = too_many_pixels(big_endian(file, at + 5, 2), big_endian(file, at + 3, 2)))
        return refusal;
    }
    if (marker == 0xDA) {
      // Inside the coded data a 0xFF byte is followed by 0, a restart or the end.
      for (std::size_t i = at + length; i + 1 < file.size(); ++i) {
        if (static_cast<std::uint8_t>(file[i]) == 0xFF && static_cast<std::uint8_t>(file[i + 1]) == 0xD9)
          return std::nullopt;
      }
      return std::string(kTruncatedText);
    }
    at += length;
  }
}

// The file header and the bitmap header, then the pixel rows (or the
// compressed data) in full after the pixel offset.
std::optional<std::string> bmp_refusal(std::string_view file) {
  if (file.size() < 2 || file.substr(0, 2) != "BM") return std::nullopt;
  if (file.size() < 18) return std::string(kTruncatedText);
  const std::uint64_t pixel_offset = little_endian(file, 10, 4);
  const std::uint32_t header_size = little_endian(file, 14, 4);
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  std::uint64_t data_size = 0;
  if (header_size == 12) {
    if (file.size() < 26) return std::string(kTruncatedText);
    width = little_endian(file, 18, 2);
    height = little_endian(file, 20, 2);
    bits = little_endian(file, 24, 2);
  } else if (header_size >= 40) {
    if (file.size() < 54) return std::string(kTruncatedText);
    const auto signed_width = static_cast<std::int32_t>(little_endian(file, 18, 4));
    const auto signed_height = static_cast<std::int32_t>(little_endian(file, 22, 4));
    // Rows stored top-down have a negative height.
    width = signed_width < 0 ? 0 : static_cast<std::uint64_t>(signed_width);
    height = signed_height < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(signed_height))
                               : static_cast<std::uint64_t>(signed_height);
    bits = little_endian(file, 28, 2);
    compression = little_endian(file, 30, 4);
    data_size = little_endian(file, 34, 4);
  } else {
    return std::nullopt;
  }
  if (auto refusal = too_many_pixels(width, height)) return refusal;
  if (width == 0 || height == 0 || bits == 0) return std::nullopt;
  std::uint64_t needed = 0;
  switch (compression) {
    case 0:  // plain rows, each padded to four bytes
    case 3:  // the same with bit masks
    case 6:
      needed = (width * bits + 31) / 32 * 4 * height;
      break;
    case 1:  // run-length coded: the header gives the coded size
    case 2:
      needed = data_size;
      break;
    default:
      return std::nullopt;
  }
  if (pixel_offset > file.size() || file.size() - pixel_offset < needed) return std::string(kTruncatedText);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> image_header_refusal(std::string_view file, ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return png_refusal(file);
    case ImageFormat::jpeg:
      return jpeg_refusal(file);
    case ImageFormat::bmp:
      return bmp_refusal(file);
  }
  return std::nullopt;
}

}  // namespace zorvane::system
