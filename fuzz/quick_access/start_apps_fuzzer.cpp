// PowerShell's Start-apps output: whatever bytes arrive, the reader answers a
// list of records whose texts are valid UTF-8, so the reply can be written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/unicode_units.hpp"
#include "quick_access/start_apps.hpp"

namespace {

bool is_valid_utf8(const std::string& text) {
  return zorvane::platform::utf8_from_units(zorvane::platform::units_from_utf8(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& record : zorvane::quick_access::read_start_apps_output(bytes)) {
    if (!is_valid_utf8(record.name) || !is_valid_utf8(record.app_id)) std::abort();
  }
  return 0;
}
