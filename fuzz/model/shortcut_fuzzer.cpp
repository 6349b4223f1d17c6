// Shortcut texts come from the settings file, imports and the page: any bytes
// must give a canonical text or a message, and a canonical text must come back
// unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/shortcut_normalizer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zorvane::Result<std::string> first = zorvane::model::normalize_shortcut(text);
  if (!first.ok()) {
    if (first.error().empty()) std::abort();
    return 0;
  }
  const zorvane::Result<std::string> second = zorvane::model::normalize_shortcut(first.value());
  if (!second.ok() || second.value() != first.value()) std::abort();
  return 0;
}
