#pragma once

// Reading the arguments of the shell's built-in commands from the payload,
// with the same rejection texts as the program's own commands.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "shell/invocation.hpp"

namespace zorvane::shell::detail {

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", ...
std::string describe_json(const nlohmann::json& value);

class CommandArgs {
 public:
  explicit CommandArgs(const Invocation& invocation) : invocation_(invocation) {}

  // The value under the key: an error text when it is required and missing
  // or the payload is bytes; nullptr for a missing optional key.
  Result<const nlohmann::json*> value(std::string_view key, bool required) const;
  Result<std::string> string(std::string_view key) const;
  Result<std::uint64_t> unsigned_integer(std::string_view key) const;

  // The invalid-args rejection text for this command and key.
  std::string invalid(std::string_view key, std::string_view reason) const;
  std::string wrong_type(std::string_view key, const nlohmann::json& found, std::string_view expected) const;

 private:
  const Invocation& invocation_;
};

}  // namespace zorvane::shell::detail
