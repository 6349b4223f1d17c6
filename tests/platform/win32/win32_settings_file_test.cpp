// The settings file on the real disk through the Windows file system: names
// outside ASCII, the recovery of a damaged file, and saves ended at any moment.

#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "platform/win32/test_programs.hpp"
#include "platform/win32/wide_temp_folder.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_clock.hpp"
#include "platform/win32/win32_filesystem.hpp"
#include "platform/win32/win32_random_names.hpp"
#include "settings/app_settings.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::settings {
namespace {

// Bundles the real Windows services so that a test can pass them on in one call. Each test keeps
// its own object alive for as long as it uses the store loaded through it.
struct Services {
  platform::win32::Win32FileSystem files;
  platform::win32::Win32Clock clock;
  platform::win32::Win32RandomNames names;
  SettingsFileServices get() { return SettingsFileServices{files, clock, names}; }
};

// A failed read becomes a text that no settings JSON equals, so the caller's comparison fails and
// shows the reason. The limit of 1 << 20 is 1,048,576.
std::string read(platform::FileSystem& files, const std::filesystem::path& path) {
  auto content = files.read_file(path, 1 << 20);
  return content ? content.value() : "unreadable: " + content.error().message;
}

TEST(Win32SettingsFile, ADamagedFileIsKeptAsABackupAndTheDefaultsTakeItsPlace) {
  zorvane::testing::WideTempFolder temp;
  Services services;
  const std::filesystem::path folder = temp / L"R\u00e9glages \u8a2d\u5b9a";
  ASSERT_TRUE(services.files.create_directory(folder));
  {
    auto file = services.files.create_file(folder / "settings.json");
    ASSERT_TRUE(file);
    // The object is never closed, so the file fails as JSON before its version can matter.
    ASSERT_TRUE(file.value()->write("{\"version\": 1,"));
    ASSERT_TRUE(file.value()->close());
  }
  auto store = load_settings(services.get(), folder);
  const auto notice = store->take_recovery_notice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(*notice,
            "Settings were reset after validation failed: settings JSON is malformed. A local backup was "
            "preserved.");

  auto names = services.files.list_directory(folder);
  ASSERT_TRUE(names) << names.error().message;
  ASSERT_EQ(names->size(), 2u);
  // The order of the listing is not relied on: whichever entry is not settings.json is taken as
  // the backup, and the next line checks its name.
  const std::string backup = (*names)[0] == "settings.json" ? (*names)[1] : (*names)[0];
  EXPECT_TRUE(backup.starts_with("settings.corrupt-") && backup.ends_with(".json")) << backup;
  EXPECT_EQ(read(services.files, folder / std::filesystem::path(platform::win32::wide(backup))),
            "{\"version\": 1,");
  // The defaults must be on disk as well, not just in the loaded store.
  EXPECT_EQ(read(services.files, folder / "settings.json"),
            app_settings_to_pretty_json(default_settings()).value());
}

TEST(Win32SettingsFile, ASaveCreatesMissingFoldersAndLeavesNoTemporaryFolder) {
  zorvane::testing::WideTempFolder temp;
  Services services;
  // Neither the folder nor the file exists yet, so the first save has to create both.
  const std::filesystem::path target =
      temp / L"\u0416\u0443\u0440\u043d\u0430\u043b" / L"Exportaci\u00f3n.json";
  AppSettings record = default_settings();
  // Flipping the value makes the record differ from the defaults whatever the default is, so the
  // final read can tell the second save from the first.
  record.hold_to_switch = !record.hold_to_switch;
  ASSERT_TRUE(save_settings_file(services.get(), target, default_settings()));
  // The second save replaces a file that is there.
  auto saved = save_settings_file(services.get(), target, record);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read(services.files, target), app_settings_to_pretty_json(record).value());
  auto names = services.files.list_directory(target.parent_path());
  ASSERT_TRUE(names);
  // Names are listed as UTF-8, where U+00F3 is the two bytes 0xC3 0xB3. Comparing the whole list
  // also fails if a temporary folder is left beside the file.
  EXPECT_EQ(names.value(), std::vector<std::string>{"Exportaci\xC3\xB3n.json"});
}

TEST(Win32SettingsFile, ASaverEndedAtAnyMomentLeavesTheOldOrTheNewFile) {
  zorvane::testing::WideTempFolder temp;
  Services services;
  const std::filesystem::path target = temp / L"\u8a2d\u5b9a" / "settings.json";
  AppSettings changed = default_settings();
  changed.hold_to_switch = !changed.hold_to_switch;
  // A completed save can leave one of these two texts; a cut-off, empty or mixed file equals
  // neither.
  const std::string texts[2] = {app_settings_to_pretty_json(default_settings()).value(),
                                app_settings_to_pretty_json(changed).value()};
  const std::wstring saver = [] {
    const auto path = zorvane::testing::beside_this_program(u"zorvane_settings_saver.exe");
    return std::wstring(path.begin(), path.end());
  }();
  // The fixed seed gives the same series of delays, 0 to 19 ms, on each run, though scheduling
  // still varies where in a save the end falls.
  std::minstd_rand random(12345);
  constexpr int kEnds = 200;
  // Nothing is cleaned up between rounds, so each new saver also has to cope with whatever the one
  // before it left behind.
  for (int end = 0; end < kEnds; ++end) {
    // The round number gives each saver a fresh event, so a signal from an earlier round cannot be
    // mistaken for its own.
    const std::wstring event_name =
        L"Local\\zorvane-saver-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(end);
    // Waiting for this event holds the kill back until the saver reports. Without it, round 0
    // could end the process before any file exists, and the read below would fail.
    HANDLE first_done = ::CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    ASSERT_NE(first_done, nullptr);
    // Both paths are quoted against spaces. The line is built anew in each round because
    // CreateProcessW may write into it.
    std::wstring line = L"\"" + saver + L"\" \"" + target.native() + L"\" " + event_name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_NE(::CreateProcessW(saver.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process),
              0);
    // Once it saves in a loop, end it somewhere inside a save.
    ASSERT_EQ(::WaitForSingleObject(first_done, 20000), WAIT_OBJECT_0) << "round " << end;
    ::Sleep(static_cast<DWORD>(random() % 20));
    ::TerminateProcess(process.hProcess, 9);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(first_done);
    // 9 is the code given to TerminateProcess, so any other value means the saver had already
    // ended and the round interrupted nothing.
    ASSERT_EQ(exit_code, 9u) << "the saver stopped by itself in round " << end;
    // Read only after the process has fully ended, when it can no longer change the file.
    const std::string content = read(services.files, target);
    ASSERT_TRUE(content == texts[0] || content == texts[1])
        << "round " << end << ": " << content.substr(0, 200);
  }
  // The next start clears what the ended saves left.
  auto store = load_settings(services.get(), target.parent_path());
  // No notice means the file left by the last kill loaded as valid settings, without a reset to
  // the defaults.
  EXPECT_FALSE(store->take_recovery_notice().has_value());
  auto names = services.files.list_directory(target.parent_path());
  ASSERT_TRUE(names);
  // An exact list, so a temporary leftover from any of the 200 rounds, or a backup, would fail
  // here.
  EXPECT_EQ(names.value(), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace zorvane::settings
