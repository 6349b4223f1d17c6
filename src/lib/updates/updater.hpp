#pragma once

// The updater: the release feed check, the package download with its progress
// call-backs, the signature check and the installer start. The commands
// "check_for_update" and "install_update" run it on the task runtime.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "lib/core/managed_states.hpp"
#include "lib/updates/update_package.hpp"
#include "platform/https_client.hpp"
#include "platform/random_names.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kUpdaterUserAgent = "Zorvane/0.4.2";
inline constexpr std::string_view kUpdateUnavailablePrefix = "The update service is unavailable: ";
inline constexpr std::string_view kUpdateInstallPrefix = "The signed update could not be installed: ";
inline constexpr std::string_view kNothingPending = "Check for updates before installing.";
inline constexpr std::string_view kUpdateStateUnavailable = "Update state is unavailable.";

// The desktop shell's part in an installation: where msiexec.exe lives, the
// start through the "open" verb with a normal window, and the clean-up before
// the process ends (run only once the installer has started, since a failed
// start leaves the program running).
struct InstallerShell {
  std::function<Result<std::string>()> system_folder;
  std::function<Status(const std::string& program, const std::string& parameters)> start;
  std::function<void()> before_exit;
};

struct UpdaterConfig {
  std::string product_name;
  std::string current_version;
  std::string pubkey;                          // Base64 of the minisign public key file
  std::string install_mode;                    // "passive"
  std::vector<std::string> program_arguments;  // as started, without the program's own path
  std::optional<std::string> authority_file;   // a test build's own certificate authority
  // A release-feed request ends this long after its start, whatever arrives.
  std::chrono::milliseconds feed_time_limit{std::chrono::seconds(60)};
  // A package download is dropped when fewer than download_pace_bytes arrive
  // in any download_pace_window.
  std::chrono::milliseconds download_pace_window{std::chrono::seconds(30)};
  std::uint64_t download_pace_bytes = 64 * 1024;
  // ... and fails when it has not finished this long after its start, so that
  // a server keeping exactly to the pace cannot hold it for hours: sixty pace
  // windows.
  std::chrono::milliseconds download_time_limit{std::chrono::minutes(30)};
  std::uint64_t max_package_bytes = kMaxUpdatePackageBytes;
  std::string temp_folder;
  // Name and make each installation's own folder in temp_folder, one only this
  // user may enter; unset, nothing is installed.
  std::shared_ptr<platform::RandomNames> names;
  std::function<Status(const std::filesystem::path& folder, std::string_view what)> make_private_folder;
};

// Called for every received chunk with (chunk length, announced total), and
// once with nothing after the last one.
struct DownloadProgress {
  std::function<void(std::uint64_t chunk, std::optional<std::uint64_t> total)> chunk;
  std::function<void()> finished;
};

class Updater {
 public:
  // Exactly the given feed addresses; one that does not use https is refused.
  static Result<Updater> build(UpdaterConfig config, std::vector<std::string> endpoints,
                               std::shared_ptr<platform::HttpsClient> client);

  // None when the feed offers nothing newer (or answers 204).
  Result<std::optional<UpdateRecord>> check() const;

  // The package, whole, after the end call-back; nothing is written anywhere.
  Result<std::string> download(const UpdateRecord& record, const DownloadProgress& progress) const;
  Status verify(std::string_view package, const UpdateRecord& record) const;
  // Writes the installer into a new folder of its own under the temporary
  // folder and starts it; success means it was started.
  Status install(std::string package, const UpdateRecord& record, const InstallerShell& shell) const;

  const UpdaterConfig& config() const { return config_; }

 private:
  Updater(UpdaterConfig config, std::vector<std::string> endpoints,
          std::shared_ptr<platform::HttpsClient> client)
      : config_(std::move(config)), endpoints_(std::move(endpoints)), client_(std::move(client)) {}
  UpdaterConfig config_;
  std::vector<std::string> endpoints_;
  std::shared_ptr<platform::HttpsClient> client_;
};

// "Zorvane-0.4.3-setup.exe" or "Zorvane-0.4.3.msi", with at most the first 64
// characters of the version.
std::string installer_file_name(std::string_view product, std::string_view version, PackageKind kind);

// The check's reply as compact JSON: {version, currentVersion, notes, date} or null.
std::string update_info_json(const std::optional<UpdateRecord>& record);

}  // namespace zorvane::lib
