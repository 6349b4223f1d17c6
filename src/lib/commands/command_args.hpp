#pragma once

// Reading a command's JSON arguments from the payload the page sent. A failed
// read throws ArgumentError, which the dispatcher turns into the one rejection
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

namespace zorvane::lib {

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
  // `repeated_keys` (pointers into the payload) must outlive the reader.
  CommandArgs(std::string command, const shell::Payload& payload,
              const std::vector<std::string>* repeated_keys = nullptr);

  const std::string& command() const { return command_; }

  std::string text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  // A non-negative integer that fits the platform's size type; 1.0 is a float.
  std::uint64_t index(std::string_view key) const;
  std::uint8_t byte(std::string_view key) const;
  // A missing key and null both give none; anything else must be a string.
  std::optional<std::string> optional_text(std::string_view key) const;
  // The value under a required key, for a record reader of its own. Throws for
  // a missing key or a bytes payload.
  const nlohmann::json& value(std::string_view key) const;
  // The whole argument object for a reader that takes its members itself; a
  // bytes payload fails for the reader's first key.
  const nlohmann::json& payload_for(std::string_view first_key) const;
  // Keys given more than once inside the value under `key`, as JSON pointers
  // relative to that value (a reader that refuses repeats checks these).
  std::vector<std::string> repeated_keys_under(std::string_view key) const;
  // Reports a record reader's refusal of the value under `key`.
  [[noreturn]] void fail(std::string_view key, std::string reason) const;
  // The reason for a required key that is not there.
  std::string missing_key_reason(std::string_view key) const;

 private:
  // The value under the key, none when absent; throws for a bytes payload.
  const nlohmann::json* find(std::string_view key) const;
  const nlohmann::json& require(std::string_view key) const;
  std::uint64_t integer_at_most(std::string_view key, std::uint64_t largest, std::string_view expected) const;

  std::string command_;
  const shell::Payload* payload_;
  const std::vector<std::string>* repeated_keys_;
};

}  // namespace zorvane::lib
