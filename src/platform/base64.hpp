#pragma once

// Base64 with the standard alphabet and "=" padding, no line breaks.

#include <optional>
#include <string>
#include <string_view>

namespace zorvane::platform {

std::string base64_encode(std::string_view bytes);
// None for text that is not padded standard Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zorvane::platform
