#pragma once

// BMP decoding through stb_image, within the same memory bound as the others.

#include <cstddef>
#include <string_view>

#include "common/result.hpp"
#include "system/picture.hpp"

namespace zorvane::system {

Result<Picture> decode_bmp(std::string_view file, std::size_t max_bytes);

}  // namespace zorvane::system
