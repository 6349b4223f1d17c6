/*
 * Gives settings tests a folder of their own on the real disk and the services that the settings
 * code needs. Code under test works through services_, where calls are recorded and can be made to
 * fail; the helpers that write, read and list files use the standard library directly, so they
 * neither trip a fault nor appear among the recorded calls. The fixed clock makes the names of
 * backups predictable.
 */
#pragma once

// A settings folder in a fresh temporary folder, reached through the
// fault-injecting file system, with a clock that stands still.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/posix_filesystem.hpp"
#include "platform/posix/posix_random_names.hpp"
#include "platform/temp_folder.hpp"
#include "platform/testing/faulty_filesystem.hpp"
#include "platform/testing/manual_clock.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_json_writer.hpp"

namespace zorvane::settings {

class SettingsFolderTest : public ::testing::Test {
 protected:
  static constexpr long long kNow = 1'760'000'000;

  testing::TempFolder folder_;
  platform::posix::PosixFileSystem real_files_;
  platform::testing::FaultyFileSystem files_{real_files_};
  platform::testing::ManualClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(kNow))};
  platform::posix::PosixRandomNames names_;
  // Built from the three members above; members are initialised in declaration order, so it has to
  // stay below them.
  SettingsFileServices services_{files_, clock_, names_};

  std::filesystem::path settings_path() const { return folder_ / "settings.json"; }

  // Replaces earlier contents. The assertion requires a void return type and, on failure, leaves
  // only this helper.
  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
  }
  // A missing file reads as an empty string, so existence has to be checked separately where it
  // matters.
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string pretty(const AppSettings& settings) {
    return app_settings_to_pretty_json(settings).value();
  }

  // Names of the entries of a folder, sorted.
  static std::vector<std::string> entries(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, and tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> entries() const { return entries(folder_.path()); }

  static bool holds_temporary_folder(const std::filesystem::path& path) {
    const auto names = entries(path);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.rfind(".atomicwrite", 0) == 0; });
  }

  // With "-1" as suffix this gives "settings.corrupt-1760000000-1.json".
  std::string backup_name(const std::string& suffix = "") const {
    return "settings.corrupt-" + std::to_string(kNow) + suffix + ".json";
  }
};

}  // namespace zorvane::settings
