#pragma once

// The wording of every failure of the program's JSON readers: the settings
// records here, command arguments and other records elsewhere. A message names
// what was found and what was expected, for example
//   invalid type: string "5", expected a boolean
//   invalid value: integer `4294967296`, expected an unsigned 32-bit integer
//   invalid length 1, expected struct Workspace with 4 elements
//   missing field `id`
// A whole record is expected as "struct " and its name ("struct AppSettings").

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json_value.hpp"

namespace zorvane::json {

// What a reader expected, as the messages spell it.
namespace expected {
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kUnsigned32 = "an unsigned 32-bit integer";
inline constexpr std::string_view kSigned32 = "a signed 32-bit integer";
inline constexpr std::string_view kFloat32 = "a 32-bit float";
inline constexpr std::string_view kArray = "an array";
inline constexpr std::string_view kObject = "an object";
}  // namespace expected

// The found value as the messages show it: null, boolean `true`, integer `5`,
// floating point `4.0`, string "5", array, object.
std::string describe_json_value(const JsonValue& value);

// The value is of the wrong JSON kind.
std::string invalid_type_message(const JsonValue& found, std::string_view expected);
// The value is of the right kind but outside the accepted range.
std::string invalid_value_message(const JsonValue& found, std::string_view expected);
// An array read as a record has too few or too many elements.
std::string invalid_length_message(std::size_t length, std::string_view expected);
// A required key of a record is not given.
std::string missing_field_message(std::string_view key);

}  // namespace zorvane::json
