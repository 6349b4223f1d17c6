/*
 * Reads typed fields from parsed JSON and throws ManifestDataError with the caller's context and
 * the key when a field is missing or has the wrong type. The readers build on one another:
 * optional_member does the lookup, member makes absence an error, and the typed readers add the
 * type check.
 */
#include "manifest/json_fields.hpp"

namespace zorvane::manifest::detail {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view key, std::string_view problem) {
  throw ManifestDataError(std::string(what) + ": \"" + std::string(key) + "\" " + std::string(problem));
}

}  // namespace

nlohmann::json parse_document(std::string_view text, std::string_view what) {
  // The false argument turns off the library's parse exceptions; bad text yields a discarded value
  // instead, which the next line reports as a ManifestDataError.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) throw ManifestDataError(std::string(what) + ": not valid JSON");
  if (!document.is_object()) throw ManifestDataError(std::string(what) + ": expected a JSON object");
  return document;
}

const nlohmann::json* optional_member(const nlohmann::json& object, std::string_view key,
                                      std::string_view what) {
  if (!object.is_object()) throw ManifestDataError(std::string(what) + ": expected a JSON object");
  const auto it = object.find(key);
  // A key whose value is null counts as present and gives a pointer to that null, so each caller
  // decides what null means.
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json& member(const nlohmann::json& object, std::string_view key, std::string_view what) {
  const nlohmann::json* value = optional_member(object, key, what);
  if (value == nullptr) fail(what, key, "is missing");
  return *value;
}

std::string string_member(const nlohmann::json& object, std::string_view key, std::string_view what) {
  const nlohmann::json& value = member(object, key, what);
  if (!value.is_string()) fail(what, key, "must be a string");
  return value.get<std::string>();
}

std::optional<std::string> optional_string(const nlohmann::json& object, std::string_view key,
                                           std::string_view what) {
  const nlohmann::json* value = optional_member(object, key, what);
  // Null is treated like a missing key here, unlike in the boolean and number readers, which
  // reject it.
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail(what, key, "must be a string");
  return value->get<std::string>();
}

bool bool_member(const nlohmann::json& object, std::string_view key, bool fallback, std::string_view what) {
  const nlohmann::json* value = optional_member(object, key, what);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) fail(what, key, "must be a boolean");
  return value->get<bool>();
}

std::optional<double> optional_number(const nlohmann::json& object, std::string_view key,
                                      std::string_view what) {
  const nlohmann::json* value = optional_member(object, key, what);
  if (value == nullptr) return std::nullopt;
  // Integers pass as well, so 800 is read as 800.0.
  if (!value->is_number()) fail(what, key, "must be a number");
  return value->get<double>();
}

double number_member(const nlohmann::json& object, std::string_view key, double fallback,
                     std::string_view what) {
  // The fallback covers only a missing key; a value of the wrong type still throws.
  return optional_number(object, key, what).value_or(fallback);
}

std::vector<std::string> string_list(const nlohmann::json& object, std::string_view key,
                                     std::string_view what) {
  const nlohmann::json& value = member(object, key, what);
  if (!value.is_array()) fail(what, key, "must be an array of strings");
  std::vector<std::string> out;
  // An empty array is valid and gives an empty list, but a single item that is not a string
  // rejects the whole field.
  for (const auto& item : value) {
    if (!item.is_string()) fail(what, key, "must be an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace zorvane::manifest::detail
