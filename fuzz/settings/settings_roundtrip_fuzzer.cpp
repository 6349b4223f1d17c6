// Feeds arbitrary bytes through the settings document path (parse, migrate,
// validate) and, for every record that comes out, checks that both written
// layouts read back to the same record and agree with each other. The direct
// reader is held against the value-model reader on every input: where it
// takes a document, both give the same record.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "settings/settings_json_direct_reader.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_validation.hpp"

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

// Equality that tells minus zero from zero, which operator== does not.
bool same_record(const AppSettings& a, const AppSettings& b) {
  const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
  return a == b && bits(a.controller_deadzone) == bits(b.controller_deadzone) &&
         bits(a.sound_volume) == bits(b.sound_volume) &&
         bits(a.animation_intensity) == bits(b.animation_intensity);
}

// Where the direct reader takes the bytes, the value model reads the same
// record; and the whole path answers exactly as the value model would.
void check_direct_reader(std::string_view bytes, const zorvane::Result<AppSettings>& answer) {
  auto reference = read_settings_document(bytes);
  if (auto direct = read_current_settings_directly(bytes)) {
    check(reference.ok() && same_record(*direct, reference.value()));
  }
  if (reference.ok()) reference = validate_settings(std::move(reference).value());
  check(reference.ok() == answer.ok());
  if (answer.ok()) {
    check(same_record(reference.value(), answer.value()));
  } else {
    check(reference.error() == answer.error());
  }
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
  check_direct_reader(bytes, parsed);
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
  // Written by the program itself, the document must take the direct way.
  check(read_current_settings_directly(indented.value()).has_value());
  check(read_current_settings_directly(compact.value()).has_value());
  return 0;
}
