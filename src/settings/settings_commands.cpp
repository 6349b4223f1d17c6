#include "settings/settings_commands.hpp"

#include "platform/filesystem.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_parsing.hpp"

namespace zorvane::settings {

Result<AppSettings> save_settings(SettingsStore& store, AppSettings record) {
  // The trigger's position belongs to the trigger commands and window moves,
  // never to a settings form that may hold an old copy of it.
  auto read = store.read_settings();
  if (!read) return std::move(read).take_error();
  const AppSettings& stored = read.value();
  record.trigger_x = stored.trigger_x;
  record.trigger_y = stored.trigger_y;
  // The primary shortcut belongs to the shortcut commands and the tray: the
  // page's copy may be older than a tray "disable" made meanwhile.
  record.hotkey = stored.hotkey;
  record.hotkey_enabled = stored.hotkey_enabled;
  return store.store_settings(std::move(record));
}

Result<AppSettings> import_settings(SettingsStore& store, const std::filesystem::path& path) {
  if (platform::chosen_path_refusal(path)) return make_error(std::string(kImportUnavailable));
  auto document = read_settings_document(store.services().files, path);
  if (auto* failure = std::get_if<DocumentReadFailure>(&document)) {
    switch (failure->kind) {
      case DocumentReadFailure::Kind::unavailable:
        return make_error(std::string(kImportUnavailable));
      case DocumentReadFailure::Kind::too_large:
        return make_error(std::string(kImportTooLarge));
      case DocumentReadFailure::Kind::unreadable:
        return make_error(std::string(kImportUnreadable));
    }
  }
  auto parsed = parse_settings(std::get<std::string>(document));
  if (!parsed) return parsed;
  return store.store_settings(std::move(parsed).value());
}

Status export_settings(SettingsStore& store, const std::filesystem::path& path) {
  if (auto refusal = platform::chosen_path_refusal(path))
    return make_error(std::string(kNotSavedAtomically) + *refusal);
  if (!has_json_extension(path)) return make_error(std::string(kExportNeedsJson));
  // The atomic save would put a file in place of a pipe or a device; they are
  // refused as a failed write instead.
  if (auto regular = platform::regular_file_or_absent(store.services().files, path); !regular) {
    return make_error(std::string(kNotSavedAtomically) + regular.error().message);
  }
  // The stored record passed validation when it was stored.
  auto stored = store.read_settings();
  if (!stored) return std::move(stored).take_error();
  return save_settings_file(store.services(), path, stored.value());
}

bool has_json_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return name.compare(dot + 1, std::string::npos, "json") == 0;
}

}  // namespace zorvane::settings
