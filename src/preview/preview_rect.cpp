/*
 * Reads the page's rectangles strictly from JSON and turns a rectangle into whole pixels. The text
 * form parses first and hands on the repeated keys the parser reported; read_preview_rects then
 * goes through the array and stops at the first error, so a caller gets all rectangles or none.
 * The geometry stands apart from the reading: preview_scale makes a factor from a DPI, and
 * destination_rect multiplies the edges by it and rounds them with round_to_pixel.
 */
#include "preview/preview_rect.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "json/json_errors.hpp"
#include "json/json_value.hpp"

namespace zorvane::preview {

namespace {

constexpr std::string_view kRecordName = "struct PreviewRect";
constexpr std::string_view kExpectedFloat = "a 64-bit float";
constexpr std::string_view kExpectedByte = "an unsigned 8-bit integer";

// Integers pass as well: 10 is read as 10.0. A number inside a string is refused.
Result<double> read_number(const nlohmann::json& value) {
  if (!value.is_number()) return make_error(json::invalid_type_message(value, kExpectedFloat));
  return value.get<double>();
}

Result<std::uint8_t> read_opacity(const nlohmann::json& value) {
  // A value built in code may hold a positive integer as a signed one.
  if (value.is_number_integer()) {
    // An unsigned number beyond the signed range turns negative here and is still refused. 256 and
    // -1 are invalid values, while 255.0 is a float and falls to the type error below.
    const auto n = value.get<std::int64_t>();
    if (n >= 0 && n <= 255) return static_cast<std::uint8_t>(n);
    return make_error(json::invalid_value_message(value, kExpectedByte));
  }
  return make_error(json::invalid_type_message(value, kExpectedByte));
}

Result<PreviewRect> read_rect(const nlohmann::json& element) {
  if (!element.is_object()) return make_error(json::invalid_type_message(element, kRecordName));
  static constexpr std::array<std::string_view, 6> kKeys = {"hwnd", "x", "y", "width", "height", "opacity"};
  // All keys are looked for before any value is read, so a missing opacity is reported ahead of a
  // wrongly typed hwnd. Unknown keys are ignored.
  for (const auto key : kKeys) {
    if (!element.contains(key)) return make_error(json::missing_field_message(key));
  }
  PreviewRect rect;
  const auto& hwnd = element.at("hwnd");
  if (!hwnd.is_string()) return make_error(json::invalid_type_message(hwnd, json::expected::kString));
  rect.hwnd = hwnd.get<std::string>();
  // Runs parallel to kKeys[1] up to kKeys[4]; changing the order of one list alone would put
  // values into the wrong fields.
  double* numbers[] = {&rect.x, &rect.y, &rect.width, &rect.height};
  for (std::size_t i = 0; i < 4; ++i) {
    auto number = read_number(element.at(kKeys[i + 1]));
    if (!number) return std::move(number).take_error();
    *numbers[i] = number.value();
  }
  auto opacity = read_opacity(element.at("opacity"));
  if (!opacity) return std::move(opacity).take_error();
  rect.opacity = opacity.value();
  return rect;
}

}  // namespace

Result<std::vector<PreviewRect>> read_preview_rects(const nlohmann::json& rects,
                                                    const std::vector<std::string>& repeated_keys) {
  if (!rects.is_array()) return make_error(json::invalid_type_message(rects, json::expected::kArray));
  // The first repeat met in each element; deeper repeats sit inside a field
  // value, which is refused for its type anyway.
  std::map<std::size_t, std::string> repeated_in;
  for (const std::string& text : repeated_keys) {
    const nlohmann::json::json_pointer pointer(text);
    const nlohmann::json::json_pointer element = pointer.parent_pointer();
    // Keeps only pointers of two steps: "/2/x" has the element "/2" and passes, while "/2/x/y"
    // goes deeper and is skipped.
    if (element.empty() || !element.parent_pointer().empty()) continue;
    std::size_t index = 0;
    const std::string& token = element.back();
    // The whole token has to be a number; from_chars alone would accept "12a" as 12.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
    if (error == std::errc() && end == token.data() + token.size())
      repeated_in.try_emplace(index, pointer.back());
  }
  std::vector<PreviewRect> out;
  out.reserve(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // Checked before the element's own fields but after all earlier elements, so the first faulty
    // element decides the error.
    if (const auto it = repeated_in.find(i); it != repeated_in.end()) {
      return make_error("duplicate field `" + it->second + "`");
    }
    auto rect = read_rect(rects[i]);
    if (!rect) return std::move(rect).take_error();
    out.push_back(std::move(rect).value());
  }
  return out;
}

Result<std::vector<PreviewRect>> read_preview_rects_text(std::string_view json_text) {
  std::vector<std::string> repeated;
  auto value = json::parse_json_value(json_text, repeated);
  if (!value) return make_error("the rectangles are not valid JSON");
  return read_preview_rects(value.value(), repeated);
}

std::int32_t round_to_pixel(double value) {
  // NaN fails every comparison, so it would slip past both limits below into a cast that is
  // undefined for it.
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // The limits come before the cast because converting a double outside the 32-bit range is
  // undefined. Infinities end at the limits too.
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

// 144 gives 1.5; 0, the answer for a failed DPI lookup, counts as 96 and gives 1.
double preview_scale(std::uint32_t dpi) { return static_cast<double>(dpi < 96 ? 96 : dpi) / 96.0; }

// With x 1, width 1 and scale 1.5, left is 1.5 rounded to 2 and right is 3, so the result is one
// pixel wide, where the width rounded alone would give 2. In return, rectangles that share an edge
// value share the pixel edge.
DestinationRect destination_rect(const PreviewRect& rect, double scale) {
  return DestinationRect{round_to_pixel(rect.x * scale), round_to_pixel(rect.y * scale),
                         round_to_pixel((rect.x + rect.width) * scale),
                         round_to_pixel((rect.y + rect.height) * scale)};
}

}  // namespace zorvane::preview
