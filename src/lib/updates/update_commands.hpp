#pragma once

// "check_for_update" and "install_update" on the task runtime, and the updater
// service that start-up adds: the updater's configuration from the manifest,
// kept as a managed state for the two commands. "get_updater_status" and
// "set_update_channel" read and change only the stored channel.

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/commands/dispatcher.hpp"
#include "lib/updates/updater.hpp"
#include "shell/builder.hpp"

namespace zorvane::lib {

// "update-progress" with "downloading" goes out at most this often.
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// The shell of the application the installation runs in.
using InstallerShellFactory = std::function<InstallerShell(const shell::App& app)>;

// The checks on their way, by feed address: a check asked for meanwhile waits
// for that one's answer instead of opening a connection of its own, so a crowd
// of checks against a stalled feed holds one connection, not one each.
struct ChecksInFlight {
  std::mutex mutex;
  std::map<std::string, std::shared_future<CommandResult>> running;
};

// What the updater service leaves for the commands.
struct UpdaterRuntime {
  UpdaterConfig config;
  // Both feeds are paths under this address.
  std::string repository;
  std::shared_ptr<platform::HttpsClient> client;
  InstallerShellFactory installer_shell;
  // A test build's record of every progress event, one JSON line each, kept
  // on disk for a test that reads it after the program has ended.
  std::optional<std::string> progress_log;
  std::shared_ptr<ChecksInFlight> checks = std::make_shared<ChecksInFlight>();
};

// Run-time settings a test build reads from its environment; a build without
// the test option ignores them.
struct UpdaterTestOverrides {
  std::optional<std::string> repository;      // ZORVANE_TEST_UPDATE_BASE
  std::optional<std::string> pubkey;          // ZORVANE_TEST_UPDATE_PUBKEY
  std::optional<std::string> authority_file;  // ZORVANE_TEST_UPDATE_AUTHORITY
  std::optional<std::string> progress_log;    // ZORVANE_TEST_UPDATE_PROGRESS_LOG
  // Short bounds, so that a test sees a stalled server dropped in seconds.
  std::optional<std::chrono::milliseconds> feed_time_limit;       // ZORVANE_TEST_UPDATE_FEED_LIMIT_MS
  std::optional<std::chrono::milliseconds> download_pace_window;  // ZORVANE_TEST_UPDATE_PACE_WINDOW_MS
};

// True in a build made with the updater's test option.
bool updater_test_overrides_allowed();

class UpdaterService final : public shell::Service {
 public:
  // The folders each installation is put in: their names and how they are made.
  struct InstallFolders {
    std::string temp_folder;
    std::shared_ptr<platform::RandomNames> names;
    std::function<Status(const std::filesystem::path& folder, std::string_view what)> make_private_folder;
  };
  UpdaterService(std::vector<std::string> program_arguments, InstallFolders folders,
                 UpdaterTestOverrides overrides, std::shared_ptr<platform::HttpsClient> client,
                 InstallerShellFactory installer_shell);
  std::string_view name() const override;
  // Reads the manifest's updater configuration into the runtime.
  Status initialize(shell::App& app) override;
  // Filled by initialize(); the commands hold it from the start.
  const std::shared_ptr<UpdaterRuntime>& runtime() const { return runtime_; }

 private:
  std::vector<std::string> program_arguments_;
  InstallFolders folders_;
  UpdaterTestOverrides overrides_;
  std::shared_ptr<platform::HttpsClient> client_;
  InstallerShellFactory installer_shell_;
  std::shared_ptr<UpdaterRuntime> runtime_ = std::make_shared<UpdaterRuntime>();
};

// The running program's shell: the installer starts through the desktop's
// shell "open" with a normal window, msiexec.exe from its system folder.
InstallerShell desktop_installer_shell(const shell::App& app);

// The updater service of a run: the program's arguments (its own path first),
// the temporary folder, the test overrides from the environment where the
// build allows them, and the platform's https client.
std::unique_ptr<UpdaterService> make_updater_service(
    const std::vector<std::string>& arguments, UpdaterService::InstallFolders folders,
    const std::function<std::optional<std::string>(const char*)>& environment,
    std::shared_ptr<platform::HttpsClient> client);

CommandResult check_for_update_task(const CommandCall& call, const UpdaterRuntime& runtime);
CommandResult install_update_task(const CommandCall& call, const UpdaterRuntime& runtime);
void add_update_commands(CommandTable& table, std::shared_ptr<const UpdaterRuntime> runtime);
void add_update_channel_commands(CommandTable& table);

}  // namespace zorvane::lib
