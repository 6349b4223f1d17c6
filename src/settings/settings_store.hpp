#pragma once

// The one live settings record of the running program. Callers get copies and
// hand whole records back; nothing edits the stored record in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/guarded.hpp"
#include "settings/app_settings.hpp"
#include "settings/settings_file.hpp"

namespace zorvane::settings {

inline constexpr std::string_view kSettingsUnavailable = "Settings are temporarily unavailable.";
inline constexpr std::string_view kSettingsLockPoisoned = "settings lock poisoned";

class SettingsStore {
 public:
  // `settings` must be a validated record or the defaults.
  SettingsStore(SettingsFileServices services, std::filesystem::path path, AppSettings settings,
                std::optional<std::string> recovery_notice);
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  const SettingsFileServices& services() const noexcept { return services_; }

  // A copy of the stored record; any number of threads may copy at once. A
  // poisoned settings lock is the error kSettingsLockPoisoned, which ends the
  // caller's operation: there is no record to degrade to.
  Result<AppSettings> read_settings() const;

  // How many records have been stored so far: a reader that keeps a few
  // fields reads the record again only when this moves. The same error as
  // read_settings when the settings lock is poisoned.
  Result<std::uint64_t> revision() const;

  // Validates the record, writes it to the file and then swaps it in; on any
  // failure the stored record is unchanged. Only one thread (the main thread)
  // may store: the file write and the swap are not under one lock.
  Result<AppSettings> store_settings(AppSettings settings);

  // From now on every store fails with `message` and writes nothing.
  void refuse_saves(std::string message);

  // The notice of a reset at start-up, once; nothing afterwards.
  std::optional<std::string> take_recovery_notice();

 private:
  friend struct SettingsStoreTestAccess;

  SettingsFileServices services_;
  std::filesystem::path path_;
  platform::Guarded<AppSettings> settings_;
  std::uint64_t revision_ = 0;  // under settings_'s lock
  platform::Guarded<std::optional<std::string>> recovery_notice_;
  platform::Guarded<std::optional<std::string>> saves_refused_;
};

}  // namespace zorvane::settings
