/*
 * Works out the settings, log and temporary folders from environment variables.
 * known_folders_from_environment fills KnownFolders through a lookup passed in, and the other
 * functions derive paths from that result without reading the environment again.
 */
#include "lib/start/project_folders.hpp"

#include <cstdlib>

namespace zorvane::lib {

namespace {

std::optional<std::filesystem::path> absolute_or_none(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::filesystem::path path(*text);
  // A relative path would depend on the folder the program was started from.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> xdg_folder(const EnvironmentLookup& environment, const char* variable,
                                                const char* home_default) {
  // With XDG_CONFIG_HOME set to "conf" and HOME to "/home/user", the relative value is passed over
  // and the result is "/home/user/.config".
  if (auto folder = absolute_or_none(environment(variable))) return folder;
  if (auto home = absolute_or_none(environment("HOME"))) return *home / home_default;
  return std::nullopt;
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before threads start
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

KnownFolders known_folders_from_environment(const EnvironmentLookup& environment) {
  KnownFolders folders;
  folders.roaming_app_data = xdg_folder(environment, "XDG_CONFIG_HOME", ".config");
  folders.local_app_data = xdg_folder(environment, "XDG_DATA_HOME", ".local/share");
  // The temporary folder is the one that always has a value, so the fallbacks below can rely on
  // it.
  folders.temp = absolute_or_none(environment("TMPDIR")).value_or(std::filesystem::path("/tmp"));
  return folders;
}

std::filesystem::path settings_folder(const KnownFolders& folders) {
  if (folders.roaming_app_data && folders.local_app_data) {
    return *folders.roaming_app_data / kMakerName / kProductName / "config";
  }
  return folders.temp / kProductName;
}

bool uses_fallback_folder(const KnownFolders& folders) {
  // Exactly the opposite of the condition in settings_folder; change both together, or the
  // fallback folder would be used without its check.
  return !folders.roaming_app_data || !folders.local_app_data;
}

std::filesystem::path log_folder(const KnownFolders& folders) {
  // Depends on the local folder alone: when just the roaming one is missing, the settings fall
  // back but the logs do not.
  if (!folders.local_app_data) return folders.temp / kProductName / "logs";
  return *folders.local_app_data / kAppIdentifier / "logs";
}

}  // namespace zorvane::lib
