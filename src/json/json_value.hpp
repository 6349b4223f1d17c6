#pragma once

// The JSON value tree that every settings reader works on. Numbers come in three
// kinds: non-negative integers (number_unsigned), negative integers
// (number_integer) and floats (number_float, which also holds -0 and integers
// beyond 64 bits). An object keeps the last of repeated keys and visits its
// members in ascending byte order of their keys.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zorvane::json {

using JsonValue = nlohmann::json;

// Arrays and objects may nest this deep; one level more is malformed.
inline constexpr std::size_t kMaxJsonDepth = 127;

// Parses one JSON text (RFC 8259) that may be followed only by white space. The
// error message is the parser's own detail; callers that must not show it
// replace it with their own text.
Result<JsonValue> parse_json_value(std::string_view text);

// The same, also noting where an object gave a key more than once: the JSON
// pointer (RFC 6901) of each repeat, in the order met. A reader that must
// refuse repeats checks these; the tree itself keeps the last value.
Result<JsonValue> parse_json_value(std::string_view text, std::vector<std::string>& repeated_keys);

}  // namespace zorvane::json
