/*
 * Loads a settings document along one of two routes and validates the record that either one
 * gives. parse_settings first tries the direct reader; when that gives nothing, the bytes are
 * parsed into a value tree, migrated, checked for a newer schema and only then read into a record.
 */
#include "settings/settings_parsing.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "settings/settings_json_direct_reader.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_validation.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

enum class SchemaClass { legacy, older, current, newer };

std::optional<std::uint64_t> as_non_negative_integer(const JsonValue& value) {
  if (value.type() == JsonValue::value_t::number_unsigned) return value.get<std::uint64_t>();
  if (value.type() == JsonValue::value_t::number_integer && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

SchemaClass classify(const JsonValue::object_t& document) {
  const auto found = document.find("version");
  if (found == document.end()) return SchemaClass::legacy;
  const auto version = as_non_negative_integer(found->second);
  // Besides 0, a version that is not a non-negative integer lands here: -1, 4.0 and "4" in quotes
  // are all legacy, while a plain 3 is older.
  if (!version || *version == 0) return SchemaClass::legacy;
  if (*version < kSchemaVersion) return SchemaClass::older;
  if (*version == kSchemaVersion) return SchemaClass::current;
  return SchemaClass::newer;
}

}  // namespace

void migrate_settings_value(JsonValue& value) {
  if (!value.is_object()) return;
  auto& document = value.get_ref<JsonValue::object_t&>();
  const SchemaClass schema = classify(document);
  if (schema == SchemaClass::current || schema == SchemaClass::newer) return;
  if (schema == SchemaClass::legacy) {
    // The legacy key wins over a "hotkey" that may sit beside it, whatever its kind.
    if (auto node = document.extract("shortcut")) document["hotkey"] = std::move(node.mapped());
  }
  // Overwritten even when the document sets it, for legacy and older versions alike.
  document["dockAutoCollapse"] = false;
  document["version"] = kSchemaVersion;
}

Result<AppSettings> read_settings_document(std::string_view bytes) {
  auto parsed = parse_json_value(bytes);
  if (!parsed) return make_error(std::string(kSettingsMalformedMessage));
  JsonValue value = std::move(parsed).value();
  migrate_settings_value(value);
  // Checking after the migration works because that step leaves newer documents untouched and sets
  // older ones to the current version. A top-level array has no version and goes on to be read by
  // position.
  if (value.is_object() && classify(value.get_ref<const JsonValue::object_t&>()) == SchemaClass::newer) {
    return make_error(std::string(kSettingsTooNewMessage));
  }
  auto record = app_settings_from_json_value(std::move(value));
  if (!record) return make_error(std::string(kSettingsInvalidMessage));
  return record;
}

Result<AppSettings> parse_settings(std::string_view bytes) {
  if (auto record = read_current_settings_directly(bytes)) return validate_settings(std::move(*record));
  auto record = read_settings_document(bytes);
  if (!record) return record;
  return validate_settings(std::move(record).value());
}

}  // namespace zorvane::settings
