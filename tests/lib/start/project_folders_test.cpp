/*
 * Checks how the program's folders are derived in two stages: environment variables become a
 * KnownFolders value, and that value decides where the settings and the logs go. The environment
 * comes in as a lookup function over a map, so a case can leave a variable unset without changing
 * the process's own environment. The later tests skip the first stage and build KnownFolders by
 * hand.
 */
#include "lib/start/project_folders.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zorvane::lib {
namespace {

// The returned lookup owns the map through its init capture, so it outlives this call. A missing
// name gives nullopt and a name set to "" gives an empty string, which keeps unset and empty apart
// for the table below.
EnvironmentLookup environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ProjectFolders, KnownFoldersFollowTheXdgRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<std::string> roaming;
    std::optional<std::string> local;
    std::string temp;
  };
  // Without a usable variable of its own a folder is derived from HOME, and without HOME it is
  // nullopt. The temporary folder differs: it falls back to /tmp, so it has a value in every row.
  const Case cases[] = {
      {"explicit XDG folders",
       {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}, {"TMPDIR", "/scratch"}},
       "/cfg",
       "/data",
       "/scratch"},
      {"home defaults", {{"HOME", "/home/u"}}, "/home/u/.config", "/home/u/.local/share", "/tmp"},
      {"relative or empty values are ignored",
       {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}, {"TMPDIR", "tmp"}},
       "/home/u/.config",
       "/home/u/.local/share",
       "/tmp"},
      {"nothing known", {}, std::nullopt, std::nullopt, "/tmp"},
      {"only the roaming folder", {{"XDG_CONFIG_HOME", "/cfg"}}, "/cfg", std::nullopt, "/tmp"},
  };
  for (const auto& c : cases) {
    const KnownFolders folders = known_folders_from_environment(environment_of(c.environment));
    EXPECT_EQ(folders.roaming_app_data, c.roaming) << c.name;
    EXPECT_EQ(folders.local_app_data, c.local) << c.name;
    EXPECT_EQ(folders.temp, c.temp) << c.name;
  }
}

TEST(ProjectFolders, SettingsFolderNeedsBothKnownFolders) {
  KnownFolders both{"/cfg", "/data", "/tmp"};
  EXPECT_EQ(settings_folder(both), "/cfg/Halvorn/Zorvane/config");
  // Without the local folder the roaming one is not used either, and the
  // fallback has no "config" level.
  KnownFolders no_local{"/cfg", std::nullopt, "/scratch"};
  EXPECT_EQ(settings_folder(no_local), "/scratch/Zorvane");
  KnownFolders no_roaming{std::nullopt, "/data", "/scratch"};
  EXPECT_EQ(settings_folder(no_roaming), "/scratch/Zorvane");
}

TEST(ProjectFolders, LogFolderIsUnderTheIdentifierInTheLocalFolder) {
  EXPECT_EQ(log_folder(KnownFolders{"/cfg", "/data", "/tmp"}), "/data/com.halvorn.zorvane/logs");
  // Knowing the roaming folder does not help the log: without the local one it goes below the
  // temporary folder, next to the settings fallback.
  EXPECT_EQ(log_folder(KnownFolders{"/cfg", std::nullopt, "/tmp"}), "/tmp/Zorvane/logs");
}

}  // namespace
}  // namespace zorvane::lib
