/*
 * Converts Tessal modes to and from their texts through one table, and keeps the visibility trace
 * within its capacity.
 */
#include "lib/core/managed_states.hpp"

#include <array>
#include <utility>

namespace zorvane::lib {

namespace {

// The unknown mode has no row: it gets its text from the fallback, and the text "unknown" reads
// back as none.
constexpr std::array<std::pair<TessalMode, std::string_view>, 4> kTessalModeTexts{{
    {TessalMode::compact, "compact"},
    {TessalMode::orbit, "orbit"},
    {TessalMode::panel, "panel"},
    {TessalMode::tessal, "tessal"},
}};

}  // namespace

std::string_view tessal_mode_text(TessalMode mode) {
  for (const auto& [value, text] : kTessalModeTexts) {
    if (value == mode) return text;
  }
  return "unknown";
}

std::optional<TessalMode> tessal_mode_from_text(std::string_view text) {
  for (const auto& [value, name] : kTessalModeTexts) {
    if (name == text) return value;
  }
  return std::nullopt;
}

void VisibilityTraceRing::push(VisibilityTraceEntry entry) {
  // Dropping the oldest first keeps the ring inside its reserved room.
  if (entries_.size() >= kVisibilityTraceCapacity) entries_.erase(entries_.begin());
  // At 256 entries the erase leaves 255 and this makes 256 again.
  entries_.push_back(std::move(entry));
}

}  // namespace zorvane::lib
