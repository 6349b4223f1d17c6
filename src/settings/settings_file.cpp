#include "settings/settings_file.hpp"

#include <chrono>

#include "settings/atomic_write.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::settings {
namespace {

// Backup names tried in one second before the load gives up on a backup.
constexpr int kBackupNameAttempts = 1000;

using DocumentRead = std::variant<std::string, DocumentReadFailure>;

// The first problem met while reading and parsing the file, as the notice words it.
Result<AppSettings> read_settings_record(platform::FileSystem& files, const std::filesystem::path& path) {
  DocumentRead document = read_settings_document(files, path);
  if (auto* failure = std::get_if<DocumentReadFailure>(&document)) {
    return make_error(failure->kind == DocumentReadFailure::Kind::too_large ? std::string(kSizeLimitExceeded)
                                                                            : failure->os_message);
  }
  return parse_settings(std::get<std::string>(document));
}

long long seconds_since_epoch(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  if (since.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

// The largest damaged file copied to its backup name when it cannot be moved.
constexpr std::uint64_t kLargestCopiedBackup = 64ull * 1024 * 1024;

// Copies the unusable file's bytes to the backup name, atomically.
bool copy_to_backup(const SettingsFileServices& services, const std::filesystem::path& path,
                    const std::filesystem::path& backup) {
  auto attributes = services.files.attributes(path);
  if (!attributes || attributes->kind != platform::FileKind::regular ||
      attributes->size > kLargestCopiedBackup)
    return false;
  auto bytes = services.files.read_file(path, static_cast<std::size_t>(kLargestCopiedBackup));
  if (!bytes) return false;
  return write_file_atomically(services.files, services.names, backup, bytes.value()).ok();
}

// Moves (or else copies) the unusable file aside without ever replacing an
// earlier backup; false when no backup of it exists.
bool move_to_backup(const SettingsFileServices& services, const std::filesystem::path& folder,
                    const std::filesystem::path& path) {
  const std::string stem =
      "settings.corrupt-" + std::to_string(seconds_since_epoch(services.clock.system_now()));
  for (int attempt = 0; attempt < kBackupNameAttempts; ++attempt) {
    const std::string suffix = attempt == 0 ? std::string() : "-" + std::to_string(attempt);
    const std::filesystem::path backup = folder / (stem + suffix + ".json");
    auto existing = services.files.attributes(backup);
    // A name that cannot be checked counts as taken: the rename would replace it.
    if (existing || !existing.error().not_found()) continue;
    return services.files.rename(path, backup).ok() || copy_to_backup(services, path, backup);
  }
  return false;
}

Status save(const SettingsFileServices& services, const std::filesystem::path& path,
            const AppSettings& settings, bool refuse_unloadable) {
  if (path.has_parent_path()) {
    if (auto created = services.files.create_directories(path.parent_path()); !created) {
      return make_error(std::string(kDirectoryNotCreated));
    }
  }
  auto text = app_settings_to_pretty_json(settings);
  if (!text) return make_error(std::string(kNotSerialized));
  if (refuse_unloadable && text.value().size() > kSettingsFileSizeLimit) {
    return make_error(std::string(kTooLargeToSave));
  }
  if (auto written = write_file_atomically(services.files, services.names, path, text.value(), services.warn);
      !written) {
    return make_error(std::string(kNotSavedAtomically) + written.error());
  }
  return {};
}

}  // namespace

Status save_settings_file(const SettingsFileServices& services, const std::filesystem::path& path,
                          const AppSettings& settings) {
  return save(services, path, settings, false);
}

Status save_loadable_settings_file(const SettingsFileServices& services, const std::filesystem::path& path,
                                   const AppSettings& settings) {
  return save(services, path, settings, true);
}

std::variant<std::string, DocumentReadFailure> read_settings_document(platform::FileSystem& files,
                                                                      const std::filesystem::path& path) {
  using Kind = DocumentReadFailure::Kind;
  auto attributes = files.attributes(path);
  if (!attributes) return DocumentReadFailure{Kind::unavailable, attributes.error().message};
  if (attributes->size > kSettingsFileSizeLimit) return DocumentReadFailure{Kind::too_large, {}};
  auto bytes = files.read_file(path, kSettingsFileSizeLimit + 1);
  if (!bytes) return DocumentReadFailure{Kind::unreadable, bytes.error().message};
  if (bytes->size() > kSettingsFileSizeLimit) return DocumentReadFailure{Kind::too_large, {}};
  return std::move(bytes).value();
}

std::unique_ptr<SettingsStore> load_settings(const SettingsFileServices& services,
                                             const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kSettingsFileName;
  std::optional<AppSettings> loaded;
  std::optional<std::string> notice;
  bool write_back = true;
  // Only one instance runs, so any such folder is a killed save's leftover.
  remove_stale_temporary_folders(services.files, folder);

  // Only "not found" means there is no file; any other failure to look at it
  // is a problem with the user's file, which is then kept as a backup.
  auto present = services.files.attributes(path);
  if (present || !present.error().not_found()) {
    auto record = read_settings_record(services.files, path);
    if (record) {
      loaded = std::move(record).value();
    } else {
      auto still_present = services.files.attributes(path);
      if (still_present || !still_present.error().not_found()) {
        // When neither the move nor the copy works the damaged file is the
        // only copy of the user's data, so the defaults stay in memory and the
        // file is left alone for the whole run.
        write_back = move_to_backup(services, folder, path);
        notice = recovery_notice_text(record.error(), write_back);
      }
    }
  }

  auto store = std::make_unique<SettingsStore>(
      services, path, loaded ? std::move(*loaded) : default_settings(), std::move(notice));
  // Rewrites a good file in the current layout and creates a missing one. A
  // failure does not stop the start and shows again at the next store, but is
  // warned about: on a first start it is all that tells why no file appeared.
  // A record too large to load again is not written, so the file that was read stays.
  if (write_back) {
    // A store just made has no poisoned lock.
    auto saved = save_loadable_settings_file(services, path, store->read_settings().value());
    if (!saved && services.warn) services.warn(saved.error());
  } else {
    store->refuse_saves(std::string(kBackupFailedNotSaved));
  }
  return store;
}

std::string recovery_notice_text(std::string_view reason, bool backed_up) {
  return "Settings were reset after validation failed: " + std::string(reason) +
         (backed_up ? ". A local backup was preserved." : ". No local backup could be made.");
}

}  // namespace zorvane::settings
