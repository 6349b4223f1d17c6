/*
 * Finds, downloads and starts program updates on behalf of the page. UpdaterService::initialize
 * fills the shared UpdaterRuntime from the app's configuration and then from any test overrides,
 * and must have done so before the update commands run. check_for_update_task asks the channel's
 * feed and leaves its result in the app's PendingUpdate; install_update_task takes the record out
 * of it, downloads, verifies and installs the package and then ends the process. The channel
 * commands work on the settings store alone and do not use the runtime.
 */
#include "lib/updates/update_commands.hpp"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "lib/core/notifications.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/start/platform_services.hpp"
#include "lib/updates/updater_status.hpp"
#include "platform/unicode_units.hpp"
#include "settings/settings_store.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::lib {

// Overrides are dropped here unless they are allowed, so the rest of the service can apply
// whatever is set without asking again.
UpdaterService::UpdaterService(std::vector<std::string> program_arguments, InstallFolders folders,
                               UpdaterTestOverrides overrides, std::shared_ptr<platform::HttpsClient> client,
                               InstallerShellFactory installer_shell)
    : program_arguments_(std::move(program_arguments)),
      folders_(std::move(folders)),
      overrides_(updater_test_overrides_allowed() ? std::move(overrides) : UpdaterTestOverrides{}),
      client_(std::move(client)),
      installer_shell_(std::move(installer_shell)) {}

std::string_view UpdaterService::name() const { return kUpdaterService; }

// Later steps win: the configuration is copied first and the overrides are laid over it.
// Reordering them would let the manifest's repository or key replace a test's.
Status UpdaterService::initialize(shell::App& app) {
  const auto& config = app.context().config;
  UpdaterRuntime* runtime = runtime_.get();
  runtime->config.product_name = config.product_name;
  runtime->config.current_version = config.version;
  runtime->config.program_arguments = program_arguments_;
  runtime->config.temp_folder = folders_.temp_folder;
  runtime->config.names = folders_.names;
  runtime->config.make_private_folder = folders_.make_private_folder;
  // Absent or wrongly typed entries are passed over, which leaves the runtime's own defaults in
  // place rather than failing the start.
  if (auto plugin = config.plugins.find("updater"); plugin != config.plugins.end()) {
    const auto& updater = plugin->second;
    if (auto key = updater.find("pubkey"); key != updater.end() && key->is_string()) {
      runtime->config.pubkey = key->get<std::string>();
    }
    if (auto windows = updater.find("windows"); windows != updater.end() && windows->is_object()) {
      if (auto mode = windows->find("installMode"); mode != windows->end() && mode->is_string()) {
        runtime->config.install_mode = mode->get<std::string>();
      }
    }
  }
  runtime->repository = config.release_repository;
  if (overrides_.repository) runtime->repository = *overrides_.repository;
  if (overrides_.pubkey) runtime->config.pubkey = *overrides_.pubkey;
  runtime->config.authority_file = overrides_.authority_file;
  if (overrides_.feed_time_limit) runtime->config.feed_time_limit = *overrides_.feed_time_limit;
  if (overrides_.download_pace_window) {
    // The whole download's limit keeps its ratio to the pace window, so that a
    // test sees a download at exactly the allowed pace end in seconds.
    runtime->config.download_time_limit = runtime->config.download_time_limit /
                                          runtime->config.download_pace_window *
                                          *overrides_.download_pace_window;
    // Replaced only after the limit was scaled, because the ratio needs the old window. With a
    // limit of 3600 s and a window of 60 s, an override of 2 s gives 3600 / 60 * 2 = 120 s.
    runtime->config.download_pace_window = *overrides_.download_pace_window;
  }
  runtime->progress_log = overrides_.progress_log;
  runtime->client = client_;
  runtime->installer_shell = installer_shell_;
  return {};
}

namespace {

// Sends one progress event to the page, where an unknown total is null rather than 0, so that it
// cannot be mistaken for an empty download.
void emit_update_progress(const shell::App& app, const UpdaterRuntime& runtime, std::string_view event,
                          std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  nlohmann::json payload = nlohmann::json::object();
  payload["event"] = event;
  payload["downloaded"] = downloaded;
  payload["total"] = total ? nlohmann::json(*total) : nlohmann::json(nullptr);
  if (runtime.progress_log) {
    // Opened to append and closed again for each event, so every line is written out by the time
    // the call ends, one JSON object per line in the order sent.
    std::ofstream log(*runtime.progress_log, std::ios::app | std::ios::binary);
    log << payload.dump() << '\n';
  }
  (void)app.emit(kUpdateProgressEvent, payload);
}

}  // namespace

namespace {

// Asks a single endpoint and stores the answer for a later install. An error from the feed returns
// before the write, so what an earlier check left pending stays.
CommandResult check_feed(const CommandCall& call, const UpdaterRuntime& runtime,
                         const std::string& endpoint) {
  auto& pending = call.app.state<PendingUpdate>();
  auto updater = Updater::build(runtime.config, {endpoint}, runtime.client);
  if (!updater) return std::move(updater).take_error();
  auto found = updater->check();
  if (!found) return make_error(std::string(kUpdateUnavailablePrefix) + found.error());
  // The reply text is made before the result is moved into the pending state, as nothing may be
  // read from it afterwards.
  std::string info = update_info_json(*found);
  {
    // The lock is held only for the assignment and not during the request to the feed, so other
    // users of the pending state do not wait for the network.
    auto guard = pending.update.write();
    if (guard.poisoned()) return make_error(std::string(kUpdateStateUnavailable));
    *guard = std::move(found).value();
  }
  return reply_raw(std::move(info));
}

}  // namespace

// Settles the channel, then lets one check per endpoint run at a time; callers who ask for the
// same endpoint meanwhile wait for that check and get its answer.
CommandResult check_for_update_task(const CommandCall& call, const UpdaterRuntime& runtime) {
  auto& store = call.app.state<settings::SettingsStore>();
  const std::optional<std::string> given = call.args.optional_text("channel");
  std::string channel;
  // A channel given with the call is used for this check only and is not stored; without one, the
  // saved channel applies.
  if (given) {
    channel = *given;
  } else {
    auto stored = store.read_settings();
    if (!stored) return std::move(stored).take_error();
    channel = stored->update_channel;
  }
  // Tested for both sources, so a stored value that names neither channel is refused as well.
  if (channel != kStableChannel && channel != kTestChannel) return make_error(std::string(kInvalidChannel));
  const std::string endpoint = update_endpoint(channel, runtime.repository);
  // The address is tested before the check is entered in the running map, so this early return
  // leaves no entry behind.
  if (auto parsed = parse_absolute_address(endpoint); !parsed) {
    return make_error(std::string(kInvalidEndpointPrefix) + parsed.error());
  }
  ChecksInFlight& checks = *runtime.checks;
  std::promise<CommandResult> answer;
  std::optional<std::shared_future<CommandResult>> waiting;
  {
    // Looking up and entering happen under one lock; otherwise two callers could both find nothing
    // and both start a check.
    std::lock_guard lock(checks.mutex);
    if (auto running = checks.running.find(endpoint); running != checks.running.end()) {
      waiting = running->second;
    } else {
      checks.running.emplace(endpoint, answer.get_future().share());
    }
  }
  // Waits after the lock is released, since the running check needs the same mutex to remove its
  // entry. An exception from that check is thrown here again.
  if (waiting) return waiting->get();
  // Removes the entry before the answer is set, so a call arriving later starts a fresh check
  // instead of receiving a finished one. Those already waiting hold their own shared future and
  // are not affected.
  auto finish = [&] {
    std::lock_guard lock(checks.mutex);
    checks.running.erase(endpoint);
  };
  try {
    CommandResult result = check_feed(call, runtime, endpoint);
    finish();
    // The waiting callers get a copy, which leaves the result free to be returned to this one.
    answer.set_value(result);
    return result;
  } catch (...) {
    // An exception must clear the entry and reach the waiters too; a leftover entry would bind
    // every later check of this endpoint to the old outcome.
    finish();
    answer.set_exception(std::current_exception());
    throw;
  }
}

// Runs in a fixed order: take the record, download, verify, install, exit. Each failure returns
// before the next step, and the program goes on running.
CommandResult install_update_task(const CommandCall& call, const UpdaterRuntime& runtime) {
  auto& pending = call.app.state<PendingUpdate>();
  std::optional<UpdateRecord> record;
  {
    auto guard = pending.update.write();
    if (guard.poisoned()) return make_error(std::string(kUpdateStateUnavailable));
    // Taking the record out under the lock means that of two simultaneous calls just one installs
    // and the other finds nothing pending. It is not put back after a failure, so another try
    // needs a new check.
    record = std::exchange(*guard, std::nullopt);
  }
  if (!record) return make_error(std::string(kNothingPending));
  auto fail = [](const std::string& text) { return make_error(std::string(kUpdateInstallPrefix) + text); };
  auto updater = Updater::build(runtime.config, {record->endpoint}, runtime.client);
  if (!updater) return fail(updater.error());
  // One "downloading" event per chunk would flood the page on a fast line: at
  // most one goes out per interval, the first and the completing one always.
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> last_total;
  std::optional<std::chrono::steady_clock::time_point> last_sent;
  bool unsent = false;
  DownloadProgress progress;
  // Counts every chunk but reports only some. With a total of 100 and quick chunks of 40, 40 and
  // 20, the page sees 40 and 100, while 80 is held back.
  progress.chunk = [&](std::uint64_t chunk, std::optional<std::uint64_t> total) {
    downloaded += chunk;
    last_total = total;
    const auto now = std::chrono::steady_clock::now();
    // Without a known total the last chunk cannot be recognised, so its event may be held back;
    // unsent remembers that for the finished callback.
    const bool complete = total && downloaded >= *total;
    if (last_sent && now - *last_sent < kProgressInterval && !complete) {
      unsent = true;
      return;
    }
    last_sent = now;
    unsent = false;
    emit_update_progress(call.app, runtime, "downloading", downloaded, total);
  };
  // Sends the final count first if it was held back, so the page does not pass to "installing"
  // with a stale number.
  progress.finished = [&] {
    if (unsent) emit_update_progress(call.app, runtime, "downloading", downloaded, last_total);
    emit_update_progress(call.app, runtime, "installing", 0, std::nullopt);
  };
  auto package = updater->download(*record, progress);
  if (!package) return fail(package.error());
  // The package is checked before install is given it; the install call moves it away, so this
  // order cannot be swapped.
  if (auto verified = updater->verify(*package, *record); !verified) return fail(verified.error());
  // With no factory set the shell stays empty, and install has to cope with functions that are not
  // there.
  const InstallerShell shell = runtime.installer_shell ? runtime.installer_shell(call.app) : InstallerShell{};
  if (auto installed = updater->install(std::move(package).value(), *record, shell); !installed) {
    return fail(installed.error());
  }
  // Tested because a shell need not set it; desktop_installer_shell does not.
  if (shell.before_exit) shell.before_exit();
  // Reached only when the install step reported success, so a failed update does not close the
  // program.
  call.app.exit(0);
  return reply_null();
}

// The closures run later, so they carry a pointer into the app's DesktopState together with a copy
// of its owner, not a reference to a local.
InstallerShell desktop_installer_shell(const shell::App& app) {
  InstallerShell shell;
  const auto* desktop = &app.state<DesktopState>();
  auto owner = desktop->owner;
  platform::ShellExecute* execute = &desktop->desktop.shell_execute;
  shell.system_folder = [owner, execute]() -> Result<std::string> {
    auto folder = execute->known_folder(platform::KnownFolder::system);
    if (!folder) return make_error(folder.error().message);
    return platform::utf8_from_units(folder.value());
  };
  shell.start = [owner, execute](const std::string& program, const std::string& parameters) -> Status {
    platform::ShellExecuteCall call;
    call.operation = u"open";
    call.file = platform::units_from_utf8(program);
    call.parameters = platform::units_from_utf8(parameters);
    call.show = platform::ShellShow::normal;
    // The shell answers with a number: values up to and including the limit are failures, and the
    // number goes into the error text as the only clue to the cause.
    const std::intptr_t result = execute->execute(call);
    if (result <= platform::kShellExecuteSuccessAbove) {
      return make_error("the shell answered " + std::to_string(result));
    }
    return {};
  };
  return shell;
}

// Gathers what the service needs from the command line and the environment. The environment is
// passed in as a function, so a caller can supply values of its own; an unset function means no
// overrides.
std::unique_ptr<UpdaterService> make_updater_service(
    const std::vector<std::string>& arguments, UpdaterService::InstallFolders folders,
    const std::function<std::optional<std::string>(const char*)>& environment,
    std::shared_ptr<platform::HttpsClient> client) {
  std::vector<std::string> program_arguments;
  // The first argument is the program itself and is left out. The test for an empty list matters,
  // as begin() + 1 would step past its end.
  if (!arguments.empty()) program_arguments.assign(arguments.begin() + 1, arguments.end());
  UpdaterTestOverrides overrides;
  if (updater_test_overrides_allowed() && environment) {
    auto read = [&](const char* name) {
      auto value = environment(name);
      // A variable set to nothing counts as not set, so it cannot replace a configured value with
      // an empty one.
      return value && !value->empty() ? value : std::nullopt;
    };
    overrides.repository = read("ZORVANE_TEST_UPDATE_BASE");
    overrides.pubkey = read("ZORVANE_TEST_UPDATE_PUBKEY");
    overrides.authority_file = read("ZORVANE_TEST_UPDATE_AUTHORITY");
    overrides.progress_log = read("ZORVANE_TEST_UPDATE_PROGRESS_LOG");
    auto milliseconds = [&](const char* name) -> std::optional<std::chrono::milliseconds> {
      auto value = read(name);
      if (!value) return std::nullopt;
      char* end = nullptr;
      const long long count = std::strtoll(value->c_str(), &end, 10);
      // The whole text must be a positive number: "1500" gives 1500 ms, while "1500ms", "0" and
      // "-5" are ignored and the normal limit stays.
      if (end == value->c_str() || *end != '\0' || count <= 0) return std::nullopt;
      return std::chrono::milliseconds(count);
    };
    overrides.feed_time_limit = milliseconds("ZORVANE_TEST_UPDATE_FEED_LIMIT_MS");
    overrides.download_pace_window = milliseconds("ZORVANE_TEST_UPDATE_PACE_WINDOW_MS");
  }
  return std::make_unique<UpdaterService>(std::move(program_arguments), std::move(folders),
                                          std::move(overrides), std::move(client), desktop_installer_shell);
}

// Both commands run as tasks because they wait for the network, which would hold up the main loop.
// Each closure shares ownership of the runtime, so it lives as long as the command table needs it.
void add_update_commands(CommandTable& table, std::shared_ptr<const UpdaterRuntime> runtime) {
  table.add("check_for_update", CommandRuns::task,
            [runtime](const CommandCall& call) { return check_for_update_task(call, *runtime); });
  table.add("install_update", CommandRuns::task,
            [runtime](const CommandCall& call) { return install_update_task(call, *runtime); });
}

// These two run on the main thread; they deal with stored settings and do not wait for a feed.
void add_update_channel_commands(CommandTable& table) {
  table.add("get_updater_status", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    // The repository comes from the app's configuration, not from the runtime, so a test's
    // repository override does not show in this status.
    auto status = get_updater_status(call.app.state<settings::SettingsStore>(),
                                     call.app.context().config.release_repository);
    if (!status) return std::move(status).take_error();
    return reply_raw(updater_status_to_json(status.value()));
  });
  table.add("set_update_channel", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    std::string channel = call.args.text("channel");
    auto stored = set_update_channel(call.app.state<settings::SettingsStore>(), channel);
    if (!stored) return std::move(stored).take_error();
    return reply_raw(std::move(stored).value());
  });
}

}  // namespace zorvane::lib
