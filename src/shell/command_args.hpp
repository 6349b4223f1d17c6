#pragma once

// Reading a command's JSON arguments from the payload the page sent, for the
// shell's built-in commands and the program's own alike. A failed read throws
// ArgumentError, which whoever runs the command answers with its one rejection
// text "invalid args `key` for command `name`: reason" before the handler has
// changed anything. Read every argument before acting on any of them.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invocation.hpp"

namespace zorvane::shell {

class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(std::string command, std::string key, std::string reason);
  const std::string& key() const { return key_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string key_;
  std::string reason_;
};

// "invalid args `key` for command `name`: reason"
std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view reason);

class CommandArgs {
 public:
  // The invocation must outlive the reader.
  explicit CommandArgs(const Invocation& invocation) : invocation_(&invocation) {}

  const std::string& command() const { return invocation_->command; }

  std::string text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  // A non-negative integer that fits the platform's size type; 1.0 is a float.
  std::uint64_t index(std::string_view key) const;
  std::uint8_t byte(std::string_view key) const;
  // A number the shell gave the page (a callback's or a subscription's): any
  // non-negative integer, and a negative one is of the wrong kind.
  std::uint64_t id(std::string_view key) const;
  // A missing key and null both give none; anything else must be a string.
  std::optional<std::string> optional_text(std::string_view key) const;
  // The value under a required key, for a record reader of its own. Throws for
  // a missing key or a bytes payload.
  const nlohmann::json& value(std::string_view key) const;
  // The value under a key that may be left out; none when it is.
  const nlohmann::json* optional_value(std::string_view key) const;
  // Keys given more than once inside the value under `key`, as JSON pointers
  // relative to that value (a reader that refuses repeats checks these).
  std::vector<std::string> repeated_keys_under(std::string_view key) const;
  // Reports a record reader's refusal of the value under `key`.
  [[noreturn]] void fail(std::string_view key, std::string reason) const;
  // Reports a value under `key` (or inside it) of the wrong JSON kind.
  [[noreturn]] void fail_type(std::string_view key, const nlohmann::json& found,
                              std::string_view expected) const;

 private:
  // The value under the key, none when absent; throws for a bytes payload.
  const nlohmann::json* find(std::string_view key) const;
  const nlohmann::json& require(std::string_view key) const;
  std::uint64_t integer_at_most(std::string_view key, std::uint64_t largest, std::string_view expected) const;

  const Invocation* invocation_;
};

}  // namespace zorvane::shell
