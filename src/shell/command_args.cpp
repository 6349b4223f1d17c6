#include "shell/command_args.hpp"

namespace zorvane::shell::detail {

std::string describe_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_integer:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
      return "object";
    default:
      return "unexpected value";
  }
}

std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += invocation_.command;
  text += "`: ";
  text += reason;
  return text;
}

std::string CommandArgs::wrong_type(std::string_view key, const nlohmann::json& found,
                                    std::string_view expected) const {
  return invalid(key, "invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

Result<const nlohmann::json*> CommandArgs::value(std::string_view key, bool required) const {
  if (std::holds_alternative<Bytes>(invocation_.payload)) {
    return make_error(invalid(key, "command " + invocation_.command + " expected a value for key " +
                                       std::string(key) + " but the IPC call used a bytes payload"));
  }
  const nlohmann::json& payload = std::get<nlohmann::json>(invocation_.payload);
  if (payload.is_object()) {
    if (const auto it = payload.find(key); it != payload.end()) return &*it;
  }
  if (required)
    return make_error(
        invalid(key, "command " + invocation_.command + " missing required key " + std::string(key)));
  return static_cast<const nlohmann::json*>(nullptr);
}

Result<std::string> CommandArgs::string(std::string_view key) const {
  auto found = value(key, true);
  if (!found) return std::move(found).take_error();
  if (!(*found)->is_string()) return make_error(wrong_type(key, **found, "a string"));
  return (*found)->get<std::string>();
}

Result<std::uint64_t> CommandArgs::unsigned_integer(std::string_view key) const {
  auto found = value(key, true);
  if (!found) return std::move(found).take_error();
  if (!(*found)->is_number_unsigned() &&
      !((*found)->is_number_integer() && (*found)->get<std::int64_t>() >= 0))
    return make_error(wrong_type(key, **found, "a non-negative integer"));
  return (*found)->get<std::uint64_t>();
}

}  // namespace zorvane::shell::detail
