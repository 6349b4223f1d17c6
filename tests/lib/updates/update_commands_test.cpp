/*
 * Runs the whole program on a simulated desktop while its updater talks to loopback HTTPS servers,
 * and drives it through the commands a page would send. A check fetches the feed and remembers the
 * update it found; an install takes that update, downloads the package, reports progress as page
 * events, verifies the signature and starts the installer. Each test starts its servers first,
 * because their ports go into the feed files and the environment, and the environment has to be
 * filled before the program starts. Signing with the trusted or the other key decides whether an
 * install gets past verification.
 */
#include "lib/updates/update_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "lib/desktop/window_commands.hpp"
#include "lib/program_fixture.hpp"
#include "lib/start/startup.hpp"
#include "lib/updates/update_server.hpp"
#include "platform/sim/simulated_desktop.hpp"
#include "platform/unicode_units.hpp"

namespace zorvane::lib {
namespace {

using nlohmann::json;
using testing::MinisignKey;
using testing::ProgramFixture;
using testing::TestAuthority;
using testing::UpdateServer;

// Both paths lie below /r/, the base address that start() hands to the program; the updater adds
// the rest according to the channel.
constexpr const char* kStablePath = "/r/releases/latest/download/latest.json";
constexpr const char* kTestPath = "/r/releases/download/updater-test/latest-test.json";

// A running program whose updater points at a loopback server.
class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A build without the test option would not take the loopback base and test key from the
    // environment, so skipping here keeps the test bodies from running at all.
    if (!updater_test_overrides_allowed()) GTEST_SKIP() << "built without the updater's test option";
    ASSERT_TRUE(authority_.ok() && trusted_.ok() && other_.ok());
    testing::write_file_text(files_.path() / "package.exe", package_);
    // The program trusts only the key set in start(), so this signature is genuine but of the
    // wrong key, which lets a test go through a full download and still end in a refusal.
    testing::write_file_text(files_.path() / "signed-by-other.minisig", other_.sign(package_));
    testing::write_file_text(files_.path() / "signed.minisig", trusted_.sign(package_));
  }

  // Call this after the servers are up and after any extra environment entry is set, since the
  // fixture starts the program on its last line. The temporary folder is made below the fixture's
  // root so that update_folders() sees nothing but what this program run left there.
  void start(const UpdateServer& server) {
    std::filesystem::create_directories(fixture_.root() / "tmp");
    fixture_.environment()["TMPDIR"] = (fixture_.root() / "tmp").string();
    fixture_.environment()["ZORVANE_TEST_UPDATE_BASE"] = server.url("/r/");
    fixture_.environment()["ZORVANE_TEST_UPDATE_PUBKEY"] = trusted_.public_base64();
    fixture_.environment()["ZORVANE_TEST_UPDATE_AUTHORITY"] = authority_.file("ca.pem");
    fixture_.start(fixture_.options());
  }

  // The pointer cast is unchecked: it holds only while the owner kept in DesktopState is a
  // SimulatedRun. That stored owner, not the temporary pointer here, keeps the returned desktop
  // alive.
  platform::sim::SimulatedDesktop& desktop() {
    return *std::static_pointer_cast<testing::SimulatedRun>(fixture_.app().state<DesktopState>().owner)
                ->desktop;
  }

  // The signature field is Base64 of the whole .minisig file, whose own lines already hold Base64.
  // Notes and date are left out, which is why a check answers with empty notes and a null date.
  json feed_for(const std::string& url, const std::string& signature_file) const {
    return json{{"version", "0.4.3"},
                {"url", url},
                {"signature", testing::base64(testing::read_file_text(files_.path() / signature_file))}};
  }

  // Returns the payloads in the order the page received them. Nothing arrives unless the test has
  // listened for "update-progress", and run_pending() should come first when the last events
  // matter.
  std::vector<json> progress_events() {
    std::vector<json> events;
    for (const auto& call : fixture_.backend().page_callbacks()) {
      if (call.argument.at("event") == "update-progress") events.push_back(call.argument.at("payload"));
    }
    return events;
  }

  // The iterator throws if the folder does not exist, so start() must have run.
  std::vector<std::filesystem::path> update_folders() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(fixture_.root() / "tmp"))
      found.push_back(entry);
    return found;
  }

  TestAuthority authority_;
  MinisignKey trusted_{"trusted"};
  MinisignKey other_{"other"};
  testing::TempDir files_;
  // 2 + 40000 = 40002 bytes, which at a chunk size of 16384 arrive as 16384, 32768 and 40002 bytes
  // in total.
  const std::string package_ = std::string("MZ") + std::string(40000, 'p');
  // Declared last so that it is destroyed first: the program ends while the files and keys above
  // still exist.
  ProgramFixture fixture_;
};

TEST_F(UpdateCommands, CheckThenInstallAPackageSignedByAnotherKey) {
  const std::string file = (files_.path() / "package.exe").string();
  UpdateServer server(authority_, {{"/package.exe", {{"body_file", file}, {"chunk_size", 16384}}}});
  ASSERT_TRUE(server.ok());
  testing::write_file_text(files_.path() / "stable.json",
                           feed_for(server.url("/package.exe"), "signed-by-other.minisig").dump());
  // The feed needs a second server, because it names the package server's address and that port is
  // known only once the first server runs. Status 204 on the test channel stands for "no update".
  UpdateServer both(authority_, {{kStablePath, {{"body_file", (files_.path() / "stable.json").string()}}},
                                 {kTestPath, {{"status", 204}}}});
  ASSERT_TRUE(both.ok());
  const std::filesystem::path progress_log = files_.path() / "progress.jsonl";
  fixture_.environment()["ZORVANE_TEST_UPDATE_PROGRESS_LOG"] = progress_log.string();
  start(both);

  // Without an earlier check there is no found update to install, so this fails before any
  // download.
  shell::Reply early = fixture_.call("install_update");
  EXPECT_FALSE(early.ok);
  EXPECT_EQ(early.body, "Check for updates before installing.");
  // Channel names are matched exactly; the capital letter is enough for a refusal.
  shell::Reply invalid = fixture_.call("check_for_update", json{{"channel", "Stable"}});
  EXPECT_EQ(invalid.body, "The selected update channel is invalid.");

  // With no channel argument the check uses the stored one, which is stable here, as the logged
  // request path confirms.
  shell::Reply offered = fixture_.call("check_for_update");
  ASSERT_TRUE(offered.ok) << offered.body;
  EXPECT_EQ(offered.body, R"({"version":"0.4.3","currentVersion":"0.4.2","notes":"","date":null})");
  EXPECT_EQ(both.requests().at(0)["path"], kStablePath);

  ASSERT_TRUE(fixture_.call("event.listen", json{{"event", "update-progress"}, {"handler", 9}}).ok);
  shell::Reply refused = fixture_.call("install_update");
  EXPECT_FALSE(refused.ok);
  // rfind() with position 0 can match only at the start, so this tests the prefix and leaves the
  // verifier's own wording open.
  EXPECT_EQ(refused.body.rfind(
                "The signed update could not be installed: The package's signature is not valid: ", 0),
            0u)
      << refused.body;
  fixture_.backend().run_pending();
  auto events = progress_events();
  // The first chunk, the completing chunk and the "installing" event are certain; the event for
  // 32768 bytes may be dropped by the spacing rule, so the checks below count from both ends.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), (json{{"event", "downloading"}, {"downloaded", 16384}, {"total", 40002}}));
  EXPECT_EQ(events[events.size() - 2]["downloaded"], 40002);
  // "installing" is sent once the download is complete and before the signature is judged, so it
  // appears even in this refused install. It carries no byte counts.
  EXPECT_EQ(events.back(), (json{{"event", "installing"}, {"downloaded", 0}, {"total", nullptr}}));
  std::vector<json> logged;
  std::istringstream lines(testing::read_file_text(progress_log));
  for (std::string line; std::getline(lines, line);) logged.push_back(json::parse(line));
  EXPECT_EQ(logged, events) << "the test build's record holds every event as sent, in order";
  EXPECT_TRUE(update_folders().empty()) << "nothing is written before the signature holds";

  // The refused install has used up the found update, so another install needs a new check.
  EXPECT_EQ(fixture_.call("install_update").body, "Check for updates before installing.");
  EXPECT_EQ(fixture_.call("check_for_update", json{{"channel", "test"}}).body, "null");
  shell::Reply status = fixture_.call("get_updater_status");
  EXPECT_TRUE(status.ok);
}

// One event per chunk flooded the page: a fast download sends at most one
// "downloading" event per tenth of a second, yet always the first and the
// one that completes it, also when no length was announced.
TEST_F(UpdateCommands, DownloadProgressIsSpacedButKeepsTheFirstAndTheCompletingEvent) {
  // 8 MiB and 2 bytes make 512 full chunks and a short one, far more than the allowed number of
  // events. The other key's signature makes the install fail after the download, so the program is
  // still running for the second round.
  const std::string large = std::string("MZ") + std::string(8 * 1024 * 1024, 'q');
  testing::write_file_text(files_.path() / "large.exe", large);
  testing::write_file_text(files_.path() / "large.minisig", other_.sign(large));
  const std::string file = (files_.path() / "large.exe").string();
  // The first route announces a length and the second does not, so the completing event has to
  // work without a known total.
  UpdateServer server(authority_,
                      {{"/sized.exe", {{"body_file", file}, {"chunk_size", 16384}}},
                       {"/chunked.exe", {{"body_file", file}, {"chunk_size", 16384}, {"chunked", true}}}});
  ASSERT_TRUE(server.ok());
  auto feed = [&](const char* path) {
    // feed_for() fills in the small package's signature, which the next line replaces. In the file
    // name, path + 1 drops the leading slash: "/sized.exe" becomes "sized.exe.json".
    json body = feed_for(server.url(path), "signed-by-other.minisig");
    body["signature"] = testing::base64(testing::read_file_text(files_.path() / "large.minisig"));
    const std::string name = std::string(path + 1) + ".json";
    testing::write_file_text(files_.path() / name, body.dump());
    return (files_.path() / name).string();
  };
  UpdateServer feeds(authority_, {{kStablePath, {{"body_file", feed("/sized.exe")}}},
                                  {kTestPath, {{"body_file", feed("/chunked.exe")}}}});
  ASSERT_TRUE(feeds.ok());
  start(feeds);
  ASSERT_TRUE(fixture_.call("event.listen", json{{"event", "update-progress"}, {"handler", 9}}).ok);
  for (const char* channel : {"stable", "test"}) {
    SCOPED_TRACE(channel);
    // Dropping the earlier callbacks keeps the first round's events out of the second round's
    // count.
    fixture_.backend().clear_page_callbacks();
    ASSERT_TRUE(fixture_.call("check_for_update", json{{"channel", channel}}).ok);
    const auto started = std::chrono::steady_clock::now();
    const auto id = fixture_.backend().invoke("main", "install_update", json::object());
    ASSERT_TRUE(fixture_.backend().run_until([&] { return fixture_.backend().reply(id).has_value(); },
                                             std::chrono::seconds(30)));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    fixture_.backend().run_pending();
    const auto events = progress_events();
    ASSERT_GE(events.size(), 3u);
    // The last event is "installing"; all those before it count as downloading.
    const std::size_t downloading = events.size() - 1;
    // The division gives whole tenths of a second, and 2 is added for the first and the completing
    // event: 350 ms allow 3 + 2 = 5. The measured time covers the whole install, so the bound errs
    // on the generous side.
    EXPECT_LE(downloading, static_cast<std::size_t>(elapsed / std::chrono::milliseconds(100)) + 2)
        << "of " << large.size() / 16384 << " chunks";
    // The chunk framing shares the first pieces with the data.
    if (std::string(channel) == "stable") {
      EXPECT_EQ(events.front()["downloaded"], 16384);
    }
    EXPECT_GT(events.front()["downloaded"], 0);
    EXPECT_EQ(events[downloading - 1]["downloaded"], large.size());
    EXPECT_EQ(events.back()["event"], "installing");
  }
}

// Checks asked for while one is on its way wait for its answer: a crowd of
// them against a slow feed makes one request, not one connection each.
TEST_F(UpdateCommands, ChecksAskedForDuringACheckShareItsAnswer) {
  const std::string feed =
      json{{"version", "0.4.3"}, {"url", "https://127.0.0.1/p.exe"}, {"signature", "c2ln"}}.dump();
  // The feed is 70 bytes long, so pieces of 16 bytes make five, and the pauses between them keep
  // the first check open while the other eleven are asked. The package address and signature are
  // placeholders, since a check does not fetch or verify the package.
  UpdateServer slow(authority_, {{kStablePath, {{"body", feed}, {"chunk_size", 16}, {"pause_ms", 100}}}});
  ASSERT_TRUE(slow.ok());
  start(slow);
  std::vector<std::uint64_t> asked;
  for (int i = 0; i < 12; ++i)
    asked.push_back(fixture_.backend().invoke("main", "check_for_update", json::object()));
  ASSERT_TRUE(fixture_.backend().run_until(
      [&] {
        return std::all_of(asked.begin(), asked.end(),
                           [&](std::uint64_t id) { return fixture_.backend().reply(id).has_value(); });
      },
      std::chrono::seconds(15)));
  for (std::uint64_t id : asked) {
    EXPECT_EQ(fixture_.backend().reply(id)->body,
              R"({"version":"0.4.3","currentVersion":"0.4.2","notes":"","date":null})");
  }
  EXPECT_EQ(slow.requests().size(), 1u);
  // Once answered, the next check asks the feed again.
  ASSERT_TRUE(fixture_.call("check_for_update").ok);
  EXPECT_EQ(slow.requests().size(), 2u);
}

TEST_F(UpdateCommands, AFeedAddressThatDoesNotParseIsRefusedBeforeAnyRequest) {
  // 65536 is one above the highest port. The environment is set by hand because no server exists
  // for start() to point at.
  fixture_.environment()["ZORVANE_TEST_UPDATE_BASE"] = "https://127.0.0.1:65536/r/";
  fixture_.start(fixture_.options());
  EXPECT_EQ(fixture_.call("check_for_update").body, "The update endpoint is invalid: invalid port number");
}

TEST_F(UpdateCommands, AFailedCheckKeepsTheFoundUpdateAndASecondInstallFindsNothing) {
  const std::string file = (files_.path() / "package.exe").string();
  // The package stalls after 16384 bytes, and the server's lifetime of 4 seconds then ends the
  // connection. This leaves time for a second install during the first and still lets the first
  // one fail within the 15 seconds allowed below.
  UpdateServer server(authority_, {{"/slow.exe", {{"body_file", file}, {"stall_after", 16384}}}}, "server",
                      4);
  ASSERT_TRUE(server.ok());
  testing::write_file_text(files_.path() / "stable.json",
                           feed_for(server.url("/slow.exe"), "signed-by-other.minisig").dump());
  UpdateServer feeds(authority_, {{kStablePath, {{"body_file", (files_.path() / "stable.json").string()}}}});
  ASSERT_TRUE(feeds.ok());
  start(feeds);
  ASSERT_TRUE(fixture_.call("check_for_update").ok);
  // The feed server has no route for the test channel. This failure must not discard the update
  // found on the stable channel, which the install below depends on.
  shell::Reply missing = fixture_.call("check_for_update", json{{"channel", "test"}});
  EXPECT_EQ(missing.body,
            "The update service is unavailable: Feed request failed with status: 404 Not Found");

  ASSERT_TRUE(fixture_.call("event.listen", json{{"event", "update-progress"}, {"handler", 9}}).ok);
  const auto first = fixture_.backend().invoke("main", "install_update", json::object());
  // A first progress event proves that the running install has already taken the found update, so
  // the second request finds none.
  ASSERT_TRUE(fixture_.backend().run_until([&] { return !progress_events().empty(); }));
  EXPECT_EQ(fixture_.call("install_update").body, "Check for updates before installing.");
  ASSERT_TRUE(fixture_.backend().run_until([&] { return fixture_.backend().reply(first).has_value(); },
                                           std::chrono::seconds(15)));
  EXPECT_EQ(fixture_.backend().reply(first)->body.rfind("The signed update could not be installed: ", 0), 0u);
}

TEST_F(UpdateCommands, AVerifiedPackageStartsItsInstallerAndEndsTheProgram) {
  const std::string file = (files_.path() / "package.exe").string();
  UpdateServer server(authority_, {{"/package.exe", {{"body_file", file}}}});
  ASSERT_TRUE(server.ok());
  testing::write_file_text(files_.path() / "stable.json",
                           feed_for(server.url("/package.exe"), "signed.minisig").dump());
  UpdateServer feeds(authority_, {{kStablePath, {{"body_file", (files_.path() / "stable.json").string()}}}});
  ASSERT_TRUE(feeds.ok());
  start(feeds);

  // A start the shell refuses is an error, and the program runs on.
  desktop().inject_fault({"shell_execute", std::nullopt, platform::WinError{5, "Access is denied."}, 1});
  ASSERT_TRUE(fixture_.call("check_for_update").ok);
  // The signature holds here, so the install gets as far as the shell, which answers with the
  // injected error 5.
  shell::Reply refused = fixture_.call("install_update");
  EXPECT_EQ(
      refused.body,
      "The signed update could not be installed: The installer could not be started: the shell answered 5");
  EXPECT_FALSE(fixture_.backend().exit_code().has_value());
  EXPECT_TRUE(fixture_.call("get_updater_status").ok);

  // The failed start used up the found update as well, so a new check has to come before the
  // second attempt.
  ASSERT_TRUE(fixture_.call("check_for_update").ok);
  const auto id = fixture_.backend().invoke("main", "install_update", json::object());
  // Success is seen by the exit code and not by a reply, because the program ends itself once the
  // installer has started.
  ASSERT_TRUE(fixture_.backend().run_until([&] { return fixture_.backend().exit_code().has_value(); }));
  EXPECT_EQ(fixture_.backend().exit_code(), 0);
  (void)id;
  const auto calls = desktop().shell_calls();
  // The refused start was recorded too, so the successful one is the second and last call.
  ASSERT_EQ(calls.size(), 2u);
  const auto& started = calls.back();
  EXPECT_EQ(started.operation, u"open");
  EXPECT_EQ(started.show, platform::ShellShow::normal);
  EXPECT_EQ(started.parameters, std::optional<std::u16string>(u"/P /R /UPDATE /ARGS"));
  const std::filesystem::path installer = platform::utf8_from_units(started.file);
  EXPECT_EQ(installer.filename(), "Zorvane-0.4.3-setup.exe");
  // The installer lies in a folder of its own directly below the temporary folder, hence two
  // parent steps. It must outlast the program, since the started installer runs from there.
  EXPECT_EQ(installer.parent_path().parent_path(), fixture_.root() / "tmp");
  EXPECT_EQ(testing::read_file_text(installer), package_);
}

}  // namespace
}  // namespace zorvane::lib
