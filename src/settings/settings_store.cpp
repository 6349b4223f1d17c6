/*
 * Guards one settings record with a reader-writer lock and gives out clones of it. A store passes
 * through a fixed order: refusal check, validation, file write, then the swap in memory, so a new
 * record reaches readers only after it was saved.
 */
#include "settings/settings_store.hpp"

#include <utility>

#include "settings/settings_validation.hpp"

namespace zorvane::settings {

SettingsStore::SettingsStore(SettingsFileServices services, std::filesystem::path path, AppSettings settings,
                             std::optional<std::string> recovery_notice)
    : services_(services),
      path_(std::move(path)),
      settings_(std::move(settings)),
      recovery_notice_(std::move(recovery_notice)) {}

Result<AppSettings> SettingsStore::read_settings() const {
  auto guard = settings_.read();
  if (guard.poisoned()) return make_error(std::string(kSettingsLockPoisoned));
  return clone_settings(*guard);
}

Result<std::uint64_t> SettingsStore::revision() const {
  auto guard = settings_.read();
  if (guard.poisoned()) return make_error(std::string(kSettingsLockPoisoned));
  // Read under the record's own lock, because a store changes both in one locked step.
  return revision_;
}

Result<AppSettings> SettingsStore::store_settings(AppSettings settings) {
  if (auto refused = saves_refused_.read(); refused->has_value()) return make_error(**refused);
  auto validated = validate_settings(std::move(settings));
  if (!validated) return std::move(validated).take_error();
  // Validation and the disk write run before the lock, so readers never wait for the disk.
  if (auto saved = save_loadable_settings_file(services_, path_, validated.value()); !saved) {
    return std::move(saved).take_error();
  }
  // Cloned before the lock is taken, so the exclusive section holds just a swap and an increment,
  // and validated stays whole for the return value.
  AppSettings copy = clone_settings(validated.value());
  {
    auto guard = settings_.write();
    if (guard.poisoned()) return make_error(std::string(kSettingsUnavailable));
    std::swap(*guard, copy);
    ++revision_;
  }
  // `copy` now holds the old record, destroyed outside the lock.
  return validated;
}

void SettingsStore::refuse_saves(std::string message) { *saves_refused_.write() = std::move(message); }

std::optional<std::string> SettingsStore::take_recovery_notice() {
  auto guard = recovery_notice_.write();
  if (guard.poisoned()) return std::nullopt;
  // Emptying the slot under the write lock means that of two simultaneous callers just one gets
  // the notice.
  return std::exchange(*guard, std::nullopt);
}

}  // namespace zorvane::settings
