#pragma once

// The four commands through which the front end reads and replaces the whole
// settings record and moves it to and from files. Each takes the store and the
// command's argument object; the dispatcher turns the outcome into the reply.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/result.hpp"
#include "json/json_value.hpp"
#include "settings/app_settings.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::settings {

using json::JsonValue;

inline constexpr std::string_view kImportUnavailable = "The selected settings file is unavailable.";
inline constexpr std::string_view kImportTooLarge = "The selected settings file is too large.";
inline constexpr std::string_view kImportUnreadable = "The selected settings file could not be read.";
inline constexpr std::string_view kExportNeedsJson = "Settings exports must use a .json file.";

// A member of the argument object that is missing or that the JSON reader
// refused. The dispatcher words it as its invalid-arguments error.
struct ArgumentError {
  std::string key;
  // The reader's message; absent when the member is missing.
  std::optional<std::string> reader_message;
};

// Either the command's value, the message of a failed operation, or an
// argument that could not be read.
template <typename T>
class [[nodiscard]] CommandResult {
 public:
  CommandResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  CommandResult(Error error) : state_(std::in_place_index<1>, std::move(error)) {}          // NOLINT
  CommandResult(ArgumentError error) : state_(std::in_place_index<2>, std::move(error)) {}  // NOLINT
  CommandResult(Result<T> result)                                                           // NOLINT
      : CommandResult(result ? CommandResult(std::move(result).value())
                             : CommandResult(std::move(result).take_error())) {}

  bool ok() const noexcept { return state_.index() == 0; }
  bool is_argument_error() const noexcept { return state_.index() == 2; }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  // The message of a failed operation (not of an argument error).
  const std::string& message() const { return std::get<1>(state_).message; }
  const ArgumentError& argument_error() const { return std::get<2>(state_); }

 private:
  std::variant<T, Error, ArgumentError> state_;
};

// "get_settings": the stored record.
CommandResult<AppSettings> get_settings(SettingsStore& store, const JsonValue& arguments);
// "save_settings": stores the `settings` member, keeping the stored trigger position.
CommandResult<AppSettings> save_settings(SettingsStore& store, const JsonValue& arguments);
// "import_settings": stores the document at the `path` member.
CommandResult<AppSettings> import_settings(SettingsStore& store, const JsonValue& arguments);
// "export_settings": writes the stored record to the `path` member; its reply is null.
CommandResult<std::monostate> export_settings(SettingsStore& store, const JsonValue& arguments);

Result<AppSettings> import_settings_file(SettingsStore& store, const std::filesystem::path& path);
Status export_settings_file(SettingsStore& store, const std::filesystem::path& path);

// Whether the text after the last dot of the final name is exactly "json". A
// name whose only dot leads it (".json") has no extension.
bool has_json_extension(const std::filesystem::path& path);

}  // namespace zorvane::settings
