// The page's preview rectangles as text: the reader never crashes, and what it
// accepts is written back and read again to the same rectangles; every
// accepted rectangle maps to a destination at every scale without overflow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "preview/preview_rect.hpp"

using namespace zorvane::preview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto rects = read_preview_rects_text(text);
  if (!rects) return 0;
  nlohmann::json written = nlohmann::json::array();
  for (const PreviewRect& r : rects.value()) {
    written.push_back({{"hwnd", r.hwnd},
                       {"x", r.x},
                       {"y", r.y},
                       {"width", r.width},
                       {"height", r.height},
                       {"opacity", r.opacity}});
    for (std::uint32_t dpi : {0u, 96u, 144u, 1000u, 0xFFFFFFFFu})
      (void)destination_rect(r, preview_scale(dpi));
  }
  auto again = read_preview_rects_text(written.dump());
  if (!again || again.value().size() != rects.value().size()) std::abort();
  for (std::size_t i = 0; i < again.value().size(); ++i) {
    const PreviewRect& a = rects.value()[i];
    const PreviewRect& b = again.value()[i];
    if (a.hwnd != b.hwnd || a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height ||
        a.opacity != b.opacity) {
      std::abort();
    }
  }
  return 0;
}
