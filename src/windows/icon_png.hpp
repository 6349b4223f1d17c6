#pragma once

// Turning an icon's 32-bit pixels into the PNG data URL that the page shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::windows {

inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// Pixels stored B, G, R, A become R, G, B, A. When every alpha byte is zero the
// icon carries no alpha at all and every pixel becomes opaque; otherwise each
// pixel keeps the alpha it has, zero included.
std::vector<std::uint8_t> rgba_from_bgra(const std::vector<std::uint8_t>& bgra);

// An 8-bit RGBA PNG of width x height pixels, first row at the top; none when
// the sizes do not match the buffer or the encoder fails.
std::optional<std::vector<std::uint8_t>> encode_rgba_png(const std::vector<std::uint8_t>& rgba,
                                                         std::uint32_t width, std::uint32_t height);

std::string png_data_url(const std::vector<std::uint8_t>& png);

}  // namespace zorvane::windows
