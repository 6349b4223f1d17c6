#pragma once

// The settings file on disk: loading it once at start-up (with a backup and a
// one-time notice when it cannot be used) and writing a record atomically.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.hpp"
#include "platform/clock.hpp"
#include "platform/filesystem.hpp"
#include "platform/random_names.hpp"
#include "settings/app_settings.hpp"

namespace zorvane::settings {

class SettingsStore;

inline constexpr std::string_view kSettingsFileName = "settings.json";
// The largest settings document that is read, at start-up and on import.
inline constexpr std::uint64_t kSettingsFileSizeLimit = 1'048'576;

inline constexpr std::string_view kDirectoryNotCreated = "The settings directory could not be created.";
inline constexpr std::string_view kNotSerialized = "Settings could not be serialized.";
inline constexpr std::string_view kNotSavedAtomically = "Settings could not be saved atomically: ";
inline constexpr std::string_view kTooLargeToSave = "Settings are too large to save.";
inline constexpr std::string_view kSizeLimitExceeded = "settings file exceeded the safe size limit";
inline constexpr std::string_view kBackupFailedNotSaved =
    "The damaged settings file could not be backed up, so settings are not saved.";

// The operating-system services behind the settings file. They outlive every
// store that refers to them.
struct SettingsFileServices {
  platform::FileSystem& files;
  platform::Clock& clock;
  platform::RandomNames& names;
  // Where a save reports what went wrong after the file was replaced.
  std::function<void(std::string_view)> warn = {};
};

// Never fails: whatever is wrong with the file ends in the default record.
// Temporary folders that a killed save left beside the file are removed
// first. An unusable file is moved to "settings.corrupt-{seconds}.json" (or
// copied there when the move fails) and the store then holds the recovery
// notice; when neither works the damaged file is the only copy, so the store
// refuses every save of the run. Afterwards the record is written back, so
// the file always holds every key in the current layout.
std::unique_ptr<SettingsStore> load_settings(const SettingsFileServices& services,
                                             const std::filesystem::path& folder);

// Creates missing folders, writes the record as indented JSON and replaces the
// file at `path` atomically.
Status save_settings_file(const SettingsFileServices& services, const std::filesystem::path& path,
                          const AppSettings& settings);

// The same, but refuses a record whose file could not be loaded again because it
// would exceed the size limit.
Status save_loadable_settings_file(const SettingsFileServices& services, const std::filesystem::path& path,
                                   const AppSettings& settings);

// Why a settings document could not be brought into memory.
struct DocumentReadFailure {
  enum class Kind { unavailable, too_large, unreadable };
  Kind kind;
  // The system's text; empty for too_large.
  std::string os_message;
};

// The bytes of a regular file of at most kSettingsFileSizeLimit bytes. The size
// is checked before the file is opened and again while reading, so neither a
// large file nor a pipe, device or growing file is read beyond the limit.
std::variant<std::string, DocumentReadFailure> read_settings_document(platform::FileSystem& files,
                                                                      const std::filesystem::path& path);

// "Settings were reset after validation failed: {reason}. A local backup was
// preserved.", or with "No local backup could be made." when none was.
std::string recovery_notice_text(std::string_view reason, bool backed_up);

}  // namespace zorvane::settings
