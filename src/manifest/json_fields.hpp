/*
 * Declares the exception and the field readers that the manifest parsers share. In each reader,
 * "what" names the document being read and opens the error message.
 */
#pragma once

// Small readers for the manifest's JSON files. They throw ManifestDataError,
// which the module turns into an error value at its boundary.

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::manifest::detail {

// Kept as a type of its own so that the parsing functions can catch bad manifest data without also
// catching unrelated runtime errors.
class ManifestDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

nlohmann::json parse_document(std::string_view text, std::string_view what);
// The reference points into the object passed in, so that object must outlive it; a temporary
// would leave it dangling.
const nlohmann::json& member(const nlohmann::json& object, std::string_view key, std::string_view what);
// Returns null when the key is absent, but throws if the first argument is not a JSON object.
const nlohmann::json* optional_member(const nlohmann::json& object, std::string_view key,
                                      std::string_view what);
std::string string_member(const nlohmann::json& object, std::string_view key, std::string_view what);
std::optional<std::string> optional_string(const nlohmann::json& object, std::string_view key,
                                           std::string_view what);
bool bool_member(const nlohmann::json& object, std::string_view key, bool fallback, std::string_view what);
double number_member(const nlohmann::json& object, std::string_view key, double fallback,
                     std::string_view what);
std::optional<double> optional_number(const nlohmann::json& object, std::string_view key,
                                      std::string_view what);
// The key is required; for an optional list, test with optional_member first.
std::vector<std::string> string_list(const nlohmann::json& object, std::string_view key,
                                     std::string_view what);

}  // namespace zorvane::manifest::detail
