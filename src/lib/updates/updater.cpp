/*
 * Finds, fetches, checks and starts a newer release of the program. An Updater is made through
 * build, which refuses unusable input, so the other methods can rely on at least one https address
 * and a client. check turns the feed into an UpdateRecord, which carries the address, signature
 * and key that download and verify use later. install does not look at the signature, so the
 * caller must let verify succeed on the downloaded bytes first. The methods keep nothing between
 * calls; the package travels through the caller as a string.
 */
#include "lib/updates/updater.hpp"

#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/updates/minisign.hpp"
#include "lib/updates/update_feed.hpp"

namespace zorvane::lib {

namespace {

// A feed is a small document; a larger answer is not one.
constexpr std::size_t kMaxFeedBytes = 1024 * 1024;

// Gives "404 Not Found" when the answer carries a reason and a bare "404" when it does not, so
// that no message ends in a stray blank.
std::string status_text(const platform::HttpsHead& head) {
  return head.reason.empty() ? std::to_string(head.status) : fmt::format("{} {}", head.status, head.reason);
}

bool success_status(long status) { return status >= 200 && status <= 299; }

}  // namespace

Result<Updater> Updater::build(UpdaterConfig config, std::vector<std::string> endpoints,
                               std::shared_ptr<platform::HttpsClient> client) {
  // check reads endpoints_.front() without testing, so an empty list has to stop here.
  if (endpoints.empty()) return make_error("The updater has no release feed address.");
  for (const auto& endpoint : endpoints) {
    // The comparison is case-sensitive, and the whole list must pass although check asks only the
    // first address.
    if (!endpoint.starts_with("https://")) {
      return make_error("The release feed address " + endpoint + " does not use https.");
    }
  }
  if (!client) return make_error("The updater has no network transport.");
  return Updater(std::move(config), std::move(endpoints), std::move(client));
}

Result<std::optional<UpdateRecord>> Updater::check() const {
  const std::string& endpoint = endpoints_.front();
  platform::HttpsRequest request;
  request.url = endpoint;
  request.accept = "application/json";
  request.user_agent = std::string(kUpdaterUserAgent);
  request.authority_file = config_.authority_file;
  request.time_limit = config_.feed_time_limit;
  platform::HttpsHead head;
  std::string body;
  // The two call-backs fill head and body by reference. The status is kept because it is needed
  // again after the request, to tell a 204 from a feed.
  auto fetched = client_->get(
      request,
      [&](const platform::HttpsHead& answer) -> Status {
        head = answer;
        if (answer.status == 204) return {};
        if (!success_status(answer.status)) {
          return make_error("Feed request failed with status: " + status_text(answer));
        }
        return {};
      },
      [&](std::string_view chunk) -> Status {
        // Tested before the append, so body never grows past the limit; exactly 1 MiB still
        // passes.
        if (body.size() + chunk.size() > kMaxFeedBytes) return make_error("The release feed is too large.");
        body.append(chunk);
        return {};
      });
  if (!fetched) return std::move(fetched).take_error();
  // Answered before the parser runs, because a 204 brings no document and an empty text would be
  // reported as an unreadable feed.
  if (head.status == 204) return std::optional<UpdateRecord>();
  auto release = read_release_feed(body);
  if (!release) return make_error("The release feed could not be read: " + release.error());
  // Two tests follow: newer itself fails when the versions cannot be compared, which is an error,
  // while *newer is false when there is simply nothing to offer.
  auto newer = is_newer_release(release->version, config_.current_version);
  if (!newer) return make_error("The release feed could not be read: " + newer.error());
  if (!*newer) return std::optional<UpdateRecord>();
  UpdateRecord record;
  record.version = release->version;
  record.current_version = config_.current_version;
  record.notes = release->notes;
  record.date = release->pub_date;
  record.download_url = release->url;
  record.signature = release->signature;
  // verify takes the key from the record and not from config_, so a record without it could not be
  // checked.
  record.pubkey = config_.pubkey;
  record.install_mode = config_.install_mode;
  record.endpoint = endpoint;
  return std::optional<UpdateRecord>(std::move(record));
}

Result<std::string> Updater::download(const UpdateRecord& record, const DownloadProgress& progress) const {
  platform::HttpsRequest request;
  request.url = record.download_url;
  request.accept = "application/octet-stream";
  request.user_agent = std::string(kUpdaterUserAgent);
  request.authority_file = config_.authority_file;
  // The pace alone would let a slow transfer run on: at the default 64 KiB in 30 seconds, 512 MiB
  // takes 8192 windows, about 68 hours. The time limit set below ends it after 30 minutes.
  request.minimum_pace =
      platform::HttpsRequest::Pace{config_.download_pace_bytes, config_.download_pace_window};
  request.time_limit = config_.download_time_limit;
  const std::uint64_t bound = config_.max_package_bytes;
  const std::string too_large = fmt::format("The update package is larger than {} bytes.", bound);
  std::optional<std::uint64_t> total;
  std::string package;
  std::uint64_t received = 0;
  auto fetched = client_->get(
      request,
      [&](const platform::HttpsHead& head) -> Status {
        if (!success_status(head.status)) {
          return make_error("Download request failed with status: " + status_text(head));
        }
        if (head.content_length) total = announced_total(*head.content_length);
        // Must come before the reserve, so that an announced length above the bound is refused
        // instead of allocated. Without a usable length total stays empty and only the count of
        // received bytes limits the download.
        if (total && *total > bound) return make_error(too_large);
        if (total) package.reserve(static_cast<std::size_t>(*total));
        return {};
      },
      [&](std::string_view chunk) -> Status {
        // Counts what really arrives, since the announced total may be absent or wrong. With a
        // bound of 100 and 90 bytes received, a chunk of 10 passes and one of 11 is refused before
        // it is reported or stored.
        if (received + chunk.size() > bound) return make_error(too_large);
        received += chunk.size();
        if (progress.chunk) progress.chunk(chunk.size(), total);
        package.append(chunk);
        return {};
      });
  if (!fetched) return std::move(fetched).take_error();
  // A failed download has already returned, so finished is called for a complete package only.
  if (progress.finished) progress.finished();
  return package;
}

Status Updater::verify(std::string_view package, const UpdateRecord& record) const {
  auto verified = verify_minisign_base64(package, record.signature, record.pubkey);
  if (!verified) return make_error("The package's signature is not valid: " + verified.error());
  return {};
}

Status Updater::install(std::string package, const UpdateRecord& record, const InstallerShell& shell) const {
  // The same bound limits the installer taken out of a ZIP, whose unpacked size can exceed that of
  // the package.
  auto installer = installer_from_package(std::move(package), config_.max_package_bytes);
  if (!installer) return std::move(installer).take_error();
  // Both are checked before use: names is dereferenced below, and calling an empty std::function
  // throws.
  if (!config_.names || !config_.make_private_folder)
    return make_error("The temporary folder for the update could not be made: no file system is configured.");
  // Six random characters end the folder name, so repeated installations of one product get
  // different folders.
  const std::string pattern = (std::filesystem::path(config_.temp_folder) /
                               (config_.product_name + "-update-" + config_.names->alphanumeric(6)))
                                  .string();
  if (auto made = config_.make_private_folder(pattern, "The temporary folder for the update"); !made)
    return made;
  // A failure leaves nothing behind; a started installer keeps its file.
  struct RemoveUnlessStarted {
    // The guard is created only after the folder was made, so a failed make_private_folder removes
    // nothing. Each later return removes the folder with its content unless started was set;
    // errors while removing are ignored because a destructor must not throw.
    std::filesystem::path folder;
    bool started = false;
    ~RemoveUnlessStarted() {
      std::error_code ignored;
      if (!started) std::filesystem::remove_all(folder, ignored);
    }
  } cleanup{pattern};
  const auto path = std::filesystem::path(pattern) /
                    installer_file_name(config_.product_name, record.version, installer->kind);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(installer->bytes.data(), static_cast<std::streamsize>(installer->bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the test below. It also releases the
    // file before the start, as Windows can refuse to run a file still open for writing.
    out.close();
    if (!out) return make_error("The installer could not be written to " + path.string() + ".");
  }
  std::string system_folder;
  // Only msiexec.exe is looked up in the system folder; for an executable system_folder stays
  // empty.
  if (installer->kind == PackageKind::windows_installer) {
    if (!shell.system_folder) return make_error("The system folder is unknown.");
    auto folder = shell.system_folder();
    if (!folder) return make_error("The system folder is unknown: " + folder.error());
    system_folder = std::move(folder).value();
  }
  auto command = installer_command(installer->kind, path.string(), system_folder, config_.program_arguments);
  if (!shell.start) return make_error("The installer cannot be started here.");
  auto started = shell.start(command.program, command.parameters);
  if (!started) return make_error("The installer could not be started: " + started.error());
  // Set only after a successful start, because the running installer still needs its file.
  cleanup.started = true;
  return {};
}

std::string installer_file_name(std::string_view product, std::string_view version, PackageKind kind) {
  // A valid version may be hundreds of characters long; the name keeps the
  // start of it, so that the file name and the whole path stay well inside
  // the system's limits (255 characters a name, 260 a path on Windows).
  constexpr std::size_t kLongestVersionPart = 64;
  const std::string_view shown = version.substr(0, kLongestVersionPart);
  const char* extension = kind == PackageKind::windows_installer ? ".msi" : "-setup.exe";
  return fmt::format("{}-{}{}", product, shown, extension);
}

std::string update_info_json(const std::optional<UpdateRecord>& record) {
  if (!record) return "null";
  nlohmann::ordered_json info;
  info["version"] = record->version;
  info["currentVersion"] = record->current_version;
  info["notes"] = record->notes.value_or("");
  // ordered_json writes keys in the order of insertion, so setting null first gives "date" its
  // place and covers both a missing date and one that does not parse.
  info["date"] = nullptr;
  if (record->date) {
    if (auto time = parse_publication_time(*record->date)) info["date"] = publication_time_text(*time);
  }
  return info.dump();
}

}  // namespace zorvane::lib
