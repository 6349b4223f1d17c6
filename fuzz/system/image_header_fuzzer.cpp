// Whatever bytes a chosen picture holds, the header check of each format ends
// with a pass or one of its two refusals, and never reads past the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "system/image_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvane::system;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp}) {
    if (auto refusal = image_header_refusal(bytes, format)) {
      if (!refusal->starts_with("The image's header declares ") &&
          *refusal != "The file ends before the image its header declares.")
        std::abort();
    }
  }
  return 0;
}
