#pragma once

// One card's preview area as the page sends it, and the destination rectangle
// in the Tessal's physical pixels that the thumbnail is drawn into.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zorvane::preview {

struct PreviewRect {
  std::string hwnd;  // the handle text exactly as sent
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::uint8_t opacity = 255;
};

// Reads the `rects` value; an error is the reason of the argument error (the
// reader wording of the settings records). A parsed value keeps only the last
// of a repeated key, so the parser's pointers to repeats (relative to `rects`)
// come along: an element that gave one of its keys twice is refused.
Result<std::vector<PreviewRect>> read_preview_rects(const nlohmann::json& rects,
                                                    const std::vector<std::string>& repeated_keys = {});

// The same from JSON text.
Result<std::vector<PreviewRect>> read_preview_rects_text(std::string_view json_text);

struct DestinationRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const DestinationRect&) const = default;
};

// Half away from zero; not a number gives 0; clamped to the signed 32-bit range.
std::int32_t round_to_pixel(double value);

// The page's DPI scale: never below 1, whatever the window reports.
double preview_scale(std::uint32_t dpi);

// The far edges are rounded from the sums, so the size may differ by one pixel
// from the rounded width.
DestinationRect destination_rect(const PreviewRect& rect, double scale);

}  // namespace zorvane::preview
