// Feeds arbitrary bytes through the settings document path (parse, migrate,
// validate) and, for every record that comes out, checks that both written
// layouts read back to the same record.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"

namespace {

using namespace zorvane::settings;
using zorvane::json::parse_json_value;

void check(bool condition) {
  if (!condition) std::abort();
}

// Non-finite floats are written as null, which does not read back as a float;
// validation refuses them, so they only reach here while it lets them through.
bool floats_are_finite(const AppSettings& s) {
  return std::isfinite(s.controller_deadzone) && std::isfinite(s.sound_volume) &&
         std::isfinite(s.animation_intensity);
}

AppSettings read_back(const std::string& text) {
  auto value = parse_json_value(text);
  check(value.ok());
  const JsonValue copy = value.value();
  auto by_ref = app_settings_from_json_ref(copy);
  auto taken = app_settings_from_json_value(std::move(value).value());
  check(by_ref.ok() && taken.ok());
  check(by_ref.value() == taken.value());
  return std::move(taken).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_settings(bytes);
  if (!parsed.ok()) {
    const std::string& message = parsed.error();
    check(!message.empty());
    return 0;
  }
  const AppSettings& record = parsed.value();
  if (!floats_are_finite(record)) return 0;

  auto compact = app_settings_to_json(record);
  auto indented = app_settings_to_pretty_json(record);
  check(compact.ok() && indented.ok());
  check(read_back(compact.value()) == record);
  // A stored record read again as a document (migration and validation
  // included) is the record itself, so it is written again byte for byte.
  auto reparsed = parse_settings(indented.value());
  check(reparsed.ok() && reparsed.value() == record);
  return 0;
}
