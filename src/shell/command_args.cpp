/*
 * Reads typed values out of a command's JSON payload and turns a missing or unsuitable one into an
 * ArgumentError. The readers go through find, which separates a bytes payload (an error) from an
 * absent key (null); require then makes absence an error as well. Kind checks come before
 * conversion, so the JSON library's own type exceptions do not arise. The reader keeps a pointer
 * to the invocation and returns some values by reference or pointer into its payload, so these
 * must not outlive it.
 */
#include "shell/command_args.hpp"

#include <limits>

#include "json/json_errors.hpp"

namespace zorvane::shell {

namespace {

constexpr std::string_view kExpectedIndex = "a non-negative integer";
constexpr std::string_view kExpectedByte = "an unsigned 8-bit integer";
constexpr std::string_view kExpectedOptionalText = "a string or null";

std::string join(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size() + d.size());
  out.append(a).append(b).append(c).append(d);
  return out;
}

// A value tree built in code holds non-negative integers as signed ones.
bool is_negative_integer(const nlohmann::json& found) {
  // The unsigned test must come first: an unsigned value of 2^63 or more would turn negative when
  // read as int64_t.
  return !found.is_number_unsigned() && found.get<std::int64_t>() < 0;
}

}  // namespace

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return out;
}

// The base class is initialised before the members, so the message is built while key and reason
// still hold their text.
ArgumentError::ArgumentError(std::string command, std::string key, std::string reason)
    : std::runtime_error(invalid_args_message(command, key, reason)),
      key_(std::move(key)),
      reason_(std::move(reason)) {}

std::vector<std::string> CommandArgs::repeated_keys_under(std::string_view key) const {
  std::vector<std::string> out;
  // Building the prefix through json_pointer escapes "/" and "~" in the key just as in the stored
  // pointers. The closing slash keeps "filter" from matching "/filters/a".
  const std::string under = (nlohmann::json::json_pointer() / std::string(key)).to_string() + "/";
  for (const std::string& pointer : invocation_->repeated_keys) {
    // Dropping one character less than the prefix keeps its last slash: with key "filter",
    // "/filter/a/b" becomes "/a/b".
    if (pointer.starts_with(under)) out.push_back(pointer.substr(under.size() - 1));
  }
  return out;
}

void CommandArgs::fail(std::string_view key, std::string reason) const {
  throw ArgumentError(command(), std::string(key), std::move(reason));
}

void CommandArgs::fail_type(std::string_view key, const nlohmann::json& found,
                            std::string_view expected) const {
  fail(key, json::invalid_type_message(found, expected));
}

const nlohmann::json* CommandArgs::find(std::string_view key) const {
  const auto* json = std::get_if<nlohmann::json>(&invocation_->payload);
  if (json == nullptr) {
    fail(key, join("command ", command(), " expected a value for key ", key) +
                  " but the IPC call used a bytes payload");
  }
  // A payload that is JSON but no object counts as having no keys, so required reads report a
  // missing key and optional ones give none.
  if (!json->is_object()) return nullptr;
  auto found = json->find(key);
  return found == json->end() ? nullptr : &*found;
}

const nlohmann::json& CommandArgs::require(std::string_view key) const {
  const nlohmann::json* found = find(key);
  if (found == nullptr) fail(key, join("command ", command(), " missing required key ", key));
  return *found;
}

const nlohmann::json& CommandArgs::value(std::string_view key) const { return require(key); }

const nlohmann::json* CommandArgs::optional_value(std::string_view key) const { return find(key); }

std::string CommandArgs::text(std::string_view key) const {
  const auto& found = require(key);
  if (!found.is_string()) fail_type(key, found, json::expected::kString);
  return found.get<std::string>();
}

bool CommandArgs::boolean(std::string_view key) const {
  const auto& found = require(key);
  if (!found.is_boolean()) fail_type(key, found, json::expected::kBoolean);
  return found.get<bool>();
}

// A value that is no integer is reported as a wrong type; an integer below zero or above largest
// as an invalid value. For byte, 1.0 is a wrong type, while -1 and 256 are invalid values and 255
// passes.
std::uint64_t CommandArgs::integer_at_most(std::string_view key, std::uint64_t largest,
                                           std::string_view expected) const {
  const auto& found = require(key);
  if (!found.is_number_integer()) fail_type(key, found, expected);
  // Must precede the unsigned read below, where -1 would wrap to a huge number.
  if (is_negative_integer(found)) fail(key, json::invalid_value_message(found, expected));
  const auto number = found.get<std::uint64_t>();
  if (number > largest) fail(key, json::invalid_value_message(found, expected));
  return number;
}

std::uint64_t CommandArgs::index(std::string_view key) const {
  return integer_at_most(key, std::numeric_limits<std::size_t>::max(), kExpectedIndex);
}

std::uint8_t CommandArgs::byte(std::string_view key) const {
  // The cast loses nothing because the value is at most 255 here.
  return static_cast<std::uint8_t>(
      integer_at_most(key, std::numeric_limits<std::uint8_t>::max(), kExpectedByte));
}

std::uint64_t CommandArgs::id(std::string_view key) const {
  const auto& found = require(key);
  // Unlike integer_at_most, a negative number is reported as a wrong type here, and there is no
  // upper limit beyond uint64_t.
  if (!found.is_number_integer() || is_negative_integer(found)) fail_type(key, found, kExpectedIndex);
  return found.get<std::uint64_t>();
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const nlohmann::json* found = find(key);
  if (found == nullptr || found->is_null()) return std::nullopt;
  if (!found->is_string()) fail_type(key, *found, kExpectedOptionalText);
  return found->get<std::string>();
}

}  // namespace zorvane::shell
