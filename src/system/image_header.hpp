#pragma once

// A look at a picture's header and layout before anything decodes it: the
// size the header declares, and whether the file holds the whole image. A
// decoder would otherwise allocate whatever a tiny file claims, or quietly
// fill a cut-off image with black.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/wallpaper_image.hpp"

namespace zorvane::system {

inline constexpr std::uint64_t kLargestImagePixels = 100'000'000;

// A sentence saying why the picture is refused: its header declares more than
// 100 million pixels, or its data ends before the image the header declares.
// None for a picture that passes, and for bytes that are not of the format at
// all, which the decoder reports itself.
std::optional<std::string> image_header_refusal(std::string_view file, ImageFormat format);

}  // namespace zorvane::system
