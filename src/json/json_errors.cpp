/*
 * Composes the texts of JSON reader failures as plain strings. The type and value messages share
 * describe_json_value, which names the kind of the found value and, for scalars other than null,
 * quotes its content; arrays and objects are named without their contents, so a large document
 * cannot swell a message.
 */
#include "json/json_errors.hpp"

#include <array>
#include <charconv>

#include "json/json_text.hpp"

namespace zorvane::json {
namespace {

void append_double(std::string& out, double value) {
  std::array<char, 40> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  out += text;
  // Keep a float recognisable as one: 4.0 rather than 4.
  if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

}  // namespace

std::string describe_json_value(const JsonValue& value) {
  std::string out;
  switch (value.type()) {
    case JsonValue::value_t::null:
      out = "null";
      break;
    case JsonValue::value_t::boolean:
      out = value.get<bool>() ? "boolean `true`" : "boolean `false`";
      break;
    // Unsigned values need their own case because those above the signed 64-bit maximum would turn
    // negative if read as signed.
    case JsonValue::value_t::number_unsigned:
      out = "integer `";
      append_unsigned(out, value.get<JsonValue::number_unsigned_t>());
      out += '`';
      break;
    case JsonValue::value_t::number_integer:
      out = "integer `";
      append_signed(out, value.get<JsonValue::number_integer_t>());
      out += '`';
      break;
    case JsonValue::value_t::number_float:
      out = "floating point `";
      append_double(out, value.get<JsonValue::number_float_t>());
      out += '`';
      break;
    case JsonValue::value_t::string:
      out = "string ";
      // Writing the text as a JSON string escapes quotes and control characters, so a found value
      // containing a line break still yields a one-line message.
      append_json_string(out, value.get_ref<const std::string&>());
      break;
    case JsonValue::value_t::array:
      out = "array";
      break;
    case JsonValue::value_t::object:
      out = "object";
      break;
    case JsonValue::value_t::binary:
    case JsonValue::value_t::discarded:
      out = "unexpected value";
      break;
  }
  return out;
}

std::string invalid_type_message(const JsonValue& found, std::string_view expected) {
  std::string out = "invalid type: " + describe_json_value(found) + ", expected ";
  out += expected;
  return out;
}

std::string invalid_value_message(const JsonValue& found, std::string_view expected) {
  std::string out = "invalid value: " + describe_json_value(found) + ", expected ";
  out += expected;
  return out;
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  append_unsigned(out, length);
  out += ", expected ";
  out += expected;
  return out;
}

// The key goes in unescaped between the backticks, unlike a found string value.
std::string missing_field_message(std::string_view key) {
  std::string out = "missing field `";
  out += key;
  out += '`';
  return out;
}

}  // namespace zorvane::json
