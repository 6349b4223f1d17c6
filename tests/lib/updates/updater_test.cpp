/*
 * Drives the updater from feed check to started installer against HTTPS servers on the loopback
 * address whose certificates come from an authority made for the test run. The fixture supplies a
 * complete configuration and a temporary folder; each test scripts the server's answers, then
 * compares the returned record, error text or recorded requests with literals. Downloads report
 * through a small event recorder, so a test can tell bytes that were announced from bytes that
 * were delivered. Package recognition, ZIP extraction and command-line building are tested as
 * plain functions without a server. Installation runs with a substituted start function, so no
 * process is launched.
 */
#include "lib/updates/updater.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include "lib/updates/update_feed.hpp"
#include "lib/updates/update_server.hpp"
#include "platform/owner_only_folder.hpp"
#include "platform/posix/curl_https_client.hpp"
#include "platform/posix/posix_random_names.hpp"

namespace zorvane::lib {
namespace {

using nlohmann::json;
using testing::MinisignKey;
using testing::TestAuthority;
using testing::UpdateServer;

// The authority is made on the first call and shared by the tests that follow, so the servers'
// certificates and the client's ca.pem belong together. A second instance would leave the two
// sides with unrelated certificates.
const TestAuthority& authority() {
  static const TestAuthority made;
  return made;
}

// One key for the whole run lets a test compare record.pubkey with release_key().public_base64()
// and find the value that config() put in.
const MinisignKey& release_key() {
  static const MinisignKey made("release");
  return made;
}

// The publication date carries a fraction with a trailing zero and a negative offset on purpose:
// the check test expects both to be rewritten. The signature is only compared as text, so it need
// not verify against anything.
json feed(const std::string& version, const std::string& url) {
  return json{{"version", version},
              {"notes", "Fixes"},
              {"pub_date", "2024-05-01T09:30:00.250-05:00"},
              {"platforms", {{"windows-x86_64", {{"url", url}, {"signature", "c2ln"}}}}}};
}

class UpdaterTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so one clear message replaces a
  // string of TLS errors.
  void SetUp() override { ASSERT_TRUE(authority().ok()) << "openssl could not make the test authority"; }

  // Each call returns a fresh configuration, so a test can tighten one limit without touching the
  // others. Limits not set here keep the defaults of UpdaterConfig, and some expected messages
  // depend on those defaults.
  UpdaterConfig config() const {
    UpdaterConfig config;
    config.product_name = "Zorvane";
    config.current_version = "0.4.2";
    config.pubkey = release_key().public_base64();
    config.install_mode = "passive";
    // The servers' certificates are issued by the test authority, which the system does not know;
    // without this file even the well-behaved server would be refused.
    config.authority_file = authority().file("ca.pem");
    config.temp_folder = temp_.path().string();
    config.names = std::make_shared<platform::posix::PosixRandomNames>();
    config.make_private_folder = platform::ensure_owner_only_folder;
    return config;
  }
  // A fatal assertion cannot be used in a function that returns a value, hence EXPECT here. The
  // configuration is taken by value and moved on, so the caller's copy can be used again for the
  // next updater.
  Updater updater(const std::string& endpoint, UpdaterConfig with) const {
    auto built =
        Updater::build(std::move(with), {endpoint}, std::make_shared<platform::posix::CurlHttpsClient>());
    EXPECT_TRUE(built.ok()) << built.error();
    return std::move(built).value();
  }
  Updater updater(const std::string& endpoint) const { return updater(endpoint, config()); }

  // GoogleTest makes a new fixture object for each test, so every test starts with its own folder.
  // The installation test relies on that when it counts the update folders.
  testing::TempDir temp_;
};

TEST_F(UpdaterTest, TheCheckReadsTheFeedAndAsksForJson) {
  UpdateServer server(authority(),
                      {{"/feed.json", {{"body", feed("0.4.3", "https://127.0.0.1/p.exe").dump()}}}});
  ASSERT_TRUE(server.ok());
  auto found = updater(server.url("/feed.json")).check();
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  // Two layers are unwrapped: the result, which fails on errors, and the optional inside it, which
  // is empty when there is no update.
  const UpdateRecord& record = **found;
  EXPECT_EQ(record.version, "0.4.3");
  EXPECT_EQ(record.current_version, "0.4.2");
  EXPECT_EQ(record.download_url, "https://127.0.0.1/p.exe");
  EXPECT_EQ(record.signature, "c2ln");
  EXPECT_EQ(record.pubkey, release_key().public_base64());
  EXPECT_EQ(record.endpoint, server.url("/feed.json"));
  // The date 2024-05-01T09:30:00.250-05:00 comes out with an unpadded hour, the fraction cut to
  // .25 and the offset extended by seconds. The comparison is on the exact text, so key order
  // matters too.
  EXPECT_EQ(
      update_info_json(found.value()),
      R"({"version":"0.4.3","currentVersion":"0.4.2","notes":"Fixes","date":"2024-05-01 9:30:00.25 -05:00:00"})");
  // One check makes one request. The user agent is put together from product_name and
  // current_version of the configuration.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["accept"], "application/json");
  EXPECT_EQ(requests[0]["user_agent"], "Zorvane/0.4.2");
}

// Separates three outcomes: an offer, a successful answer without an offer, and an error. Status
// 204 and a feed with the running version both belong to the second, so neither may surface as a
// failure.
TEST_F(UpdaterTest, TheFeedsAnswerDecidesWhatIsOffered) {
  // The flat form of a feed has the address and signature at the top level and no platforms
  // object. Notes and date are left out as well, which must give an empty string and a JSON null.
  json bare = {{"version", "0.4.3"}, {"url", "https://127.0.0.1/p"}, {"signature", "s"}};
  UpdateServer server(authority(), {{"/none", {{"status", 204}}},
                                    {"/same", {{"body", feed("0.4.2", "https://127.0.0.1/p").dump()}}},
                                    {"/bare", {{"body", bare.dump()}}},
                                    {"/list", {{"body", "[]"}}},
                                    {"/broken", {{"status", 500}, {"body", "oops"}}}});
  ASSERT_TRUE(server.ok());
  auto none = updater(server.url("/none")).check();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());
  auto same = updater(server.url("/same")).check();
  ASSERT_TRUE(same.ok()) << same.error();
  EXPECT_FALSE(same->has_value());
  auto found = updater(server.url("/bare")).check();
  ASSERT_TRUE(found.ok() && found->has_value());
  EXPECT_EQ(update_info_json(*found),
            R"({"version":"0.4.3","currentVersion":"0.4.2","notes":"","date":null})");

  // This path has no route on the server, so the 404 comes from the server itself; the reason
  // phrase is part of the expected message.
  auto missing = updater(server.url("/missing")).check();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Feed request failed with status: 404 Not Found");
  // An empty array is valid JSON and arrives with a success status, so this failure comes from the
  // shape of the document alone.
  EXPECT_FALSE(updater(server.url("/list")).check().ok());
  auto broken = updater(server.url("/broken")).check();
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "Feed request failed with status: 500 Internal Server Error");
}

// Covers the ways in which a connection can fall short of verified HTTPS: a certificate for
// another host, an unknown authority, a redirect down to http, and plain http given as the
// endpoint or as the download address.
TEST_F(UpdaterTest, OnlyVerifiedHttpsIsSpoken) {
  const std::string body = feed("0.4.3", "https://127.0.0.1/p").dump();
  UpdateServer server(authority(), {{"/feed", {{"body", body}}}});
  // The last argument selects the identity the server presents. All three servers hold the same
  // valid feed, so a refusal can only come from the connection.
  UpdateServer wrong_host(authority(), {{"/feed", {{"body", body}}}}, "wronghost");
  UpdateServer stranger(authority(), {{"/feed", {{"body", body}}}}, "stranger");
  ASSERT_TRUE(server.ok() && wrong_host.ok() && stranger.ok());
  // The redirecting server is started last because its first route needs the port of a server that
  // is already running.
  UpdateServer redirects(authority(), {{"/to-https", {{"redirect", server.url("/feed")}}},
                                       {"/to-http", {{"redirect", "http://127.0.0.1:9/feed"}}}});
  ASSERT_TRUE(redirects.ok());

  // Redirects are not refused as such. This one stays on https and leads to the feed, so an update
  // is offered.
  auto followed = updater(redirects.url("/to-https")).check();
  ASSERT_TRUE(followed.ok()) << followed.error();
  EXPECT_TRUE(followed->has_value());
  struct Case {
    const char* name;
    std::string url;
  };
  for (const Case& c :
       {Case{"redirect to http", redirects.url("/to-http")}, Case{"wrong host name", wrong_host.url("/feed")},
        Case{"another authority", stranger.url("/feed")}}) {
    auto refused = updater(c.url).check();
    ASSERT_FALSE(refused.ok()) << c.name;
    // The transport's own text is a sentence, so that what the page adds
    // after it does not run on.
    EXPECT_EQ(refused.error().back(), '.') << c.name << ": " << refused.error();
  }
  // Nothing listens on the discard port.
  auto unreachable = updater("https://127.0.0.1:9/feed").check();
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().back(), '.') << unreachable.error();
  // The certificate is rejected during the handshake, before an HTTP request could be written, so
  // the stranger has nothing to record.
  EXPECT_TRUE(stranger.requests().empty()) << "nothing is sent to an unverified peer";
  // An http endpoint fails when the updater is built, so no check can be started with it.
  auto plain = Updater::build(config(), {"http://127.0.0.1/feed"},
                              std::make_shared<platform::posix::CurlHttpsClient>());
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(), "The release feed address http://127.0.0.1/feed does not use https.");

  // The download address comes from the record, not from the endpoints that build has examined, so
  // download has to test the scheme itself.
  UpdateRecord record;
  record.download_url = "http://127.0.0.1/p.exe";
  auto download = updater(server.url("/feed")).download(record, {});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(), "The address http://127.0.0.1/p.exe does not use https.");
}

// Records what a download reports. Each pair holds the size of a chunk and the announced total,
// which is empty if the server gave none. Completion is counted rather than flagged, so reporting
// it twice would show.
struct Events {
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> chunks;
  int finished = 0;
  // Both callbacks capture this, so the object must stay where it is until the download has
  // returned.
  DownloadProgress progress() {
    return {[this](std::uint64_t chunk, std::optional<std::uint64_t> total) {
              chunks.emplace_back(chunk, total);
            },
            [this] { ++finished; }};
  }
  // Chunks are reported as individual sizes, not as a running count, so the bytes received are
  // their sum.
  std::uint64_t received() const {
    std::uint64_t sum = 0;
    for (const auto& chunk : chunks) sum += chunk.first;
    return sum;
  }
};

// Follows one package of 100,000 bytes through answers with a known length, without one, with an
// error status, cut short, and above the size limit. In the failing cases the finish callback must
// stay silent or the chunks stay within the limit.
TEST_F(UpdaterTest, TheDownloadReportsEveryChunkAndStopsAtTheBound) {
  const std::string package(100000, 'x');
  testing::write_file_text(temp_.path() / "package", package);
  const std::string file = (temp_.path() / "package").string();
  // The /dropped route announces 100,000 bytes but closes after 16,384, which leaves 83,616
  // outstanding. The /chunked route sends no length, so its size is known only once the data has
  // arrived.
  UpdateServer server(
      authority(),
      {{"/sized", {{"body_file", file}}},
       {"/chunked", {{"body_file", file}, {"chunked", true}}},
       {"/announced-large", {{"body_file", file}, {"headers", {{"Content-Length", "100000"}}}}},
       {"/dropped",
        {{"body_file", file}, {"headers", {{"Content-Length", "100000"}}}, {"drop_after", 16384}}}},
      "server", 15);
  ASSERT_TRUE(server.ok());
  // Only the record's address decides what is downloaded; the endpoint is passed because building
  // an updater takes one.
  auto fetch = [&](const std::string& path, Events& events, UpdaterConfig with) {
    UpdateRecord record;
    record.download_url = server.url(path);
    return updater(server.url("/"), std::move(with)).download(record, events.progress());
  };

  Events sized;
  auto whole = fetch("/sized", sized, config());
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(*whole, package);
  EXPECT_EQ(sized.received(), package.size());
  EXPECT_EQ(sized.finished, 1);
  for (const auto& chunk : sized.chunks) EXPECT_EQ(chunk.second, std::optional<std::uint64_t>(100000));
  EXPECT_EQ(server.requests().back()["accept"], "application/octet-stream");

  Events chunked;
  ASSERT_TRUE(fetch("/chunked", chunked, config()).ok());
  EXPECT_EQ(chunked.received(), package.size()) << "chunk framing is not counted";
  for (const auto& chunk : chunked.chunks) EXPECT_FALSE(chunk.second.has_value());

  // The body of an error page must not be counted as package data, so a 404 leaves no chunk
  // behind.
  Events missing;
  auto not_found = fetch("/missing", missing, config());
  ASSERT_FALSE(not_found.ok());
  EXPECT_EQ(not_found.error(), "Download request failed with status: 404 Not Found");
  EXPECT_TRUE(missing.chunks.empty());
  EXPECT_EQ(missing.finished, 0);

  // Chunks that arrived before the break have already been reported and are not taken back. The
  // error text is matched in part because the number of missing bytes is the transport's wording.
  Events dropped;
  auto cut = fetch("/dropped", dropped, config());
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.error().find("bytes remaining to read"), std::string::npos) << cut.error();
  EXPECT_EQ(dropped.received(), 16384u);
  EXPECT_EQ(dropped.finished, 0);

  // The limit of 32 * 1024 gives the 32,768 in both messages, and the package is about three times
  // that size.
  UpdaterConfig small = config();
  small.max_package_bytes = 32 * 1024;
  Events announced;
  auto refused = fetch("/announced-large", announced, small);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The update package is larger than 32768 bytes.");
  EXPECT_TRUE(announced.chunks.empty()) << "refused on the announced length, before any chunk";
  Events streamed;
  // Without an announced length the limit can be noticed only while data streams in. The chunk
  // that would pass it must not be reported, so the sum stays at or below 32,768.
  auto passed = fetch("/chunked", streamed, small);
  ASSERT_FALSE(passed.ok());
  EXPECT_EQ(passed.error(), "The update package is larger than 32768 bytes.");
  EXPECT_LE(streamed.received(), small.max_package_bytes);
}

// A server that trickles or stalls holds neither a check nor a download for
// long: the feed has a time limit of its own, the download a minimum pace.
TEST_F(UpdaterTest, AStalledServerIsDroppedByTheRequestsOwnBounds) {
  // Eight blocks of 64 KiB make 524,288 bytes, enough for /paced to run well beyond one pace
  // window.
  const std::string package(8 * 64 * 1024, 'x');
  testing::write_file_text(temp_.path() / "package", package);
  const std::string file = (temp_.path() / "package").string();
  const std::string feed_body = feed("0.4.3", "https://127.0.0.1/p.exe").dump();
  // Trickling one byte every half second keeps a connection busy, so a plain idle timeout would
  // not end it. The stalled routes send a first part and then nothing. Both kinds are needed to
  // test the two bounds.
  UpdateServer server(authority(),
                      {{"/trickled-feed", {{"body", feed_body}, {"chunk_size", 1}, {"pause_ms", 500}}},
                       {"/stalled-feed", {{"body", feed_body}, {"chunk_size", 10}, {"stall_after", 10}}},
                       {"/trickled", {{"body_file", file}, {"chunk_size", 1}, {"pause_ms", 500}}},
                       {"/stalled", {{"body_file", file}, {"stall_after", 16384}}},
                       {"/paced", {{"body_file", file}, {"chunk_size", 64 * 1024}, {"pause_ms", 300}}}},
                      "server", 20);
  ASSERT_TRUE(server.ok());
  UpdaterConfig bounded = config();
  // The feed limit covers the whole answer. At two bytes a second only a few bytes of the feed
  // arrive in 1.5 seconds, and the message prints the limit as a decimal number of seconds.
  bounded.feed_time_limit = std::chrono::milliseconds(1500);
  bounded.download_pace_window = std::chrono::seconds(1);
  for (const char* path : {"/trickled-feed", "/stalled-feed"}) {
    auto checked = updater(server.url(path), bounded).check();
    ASSERT_FALSE(checked.ok()) << path;
    EXPECT_EQ(checked.error(), "The answer did not arrive within 1.5 seconds.") << path;
  }
  // The configuration is captured by reference and copied on each call, so the change to
  // download_time_limit further down reaches the last fetch.
  auto fetch = [&](const std::string& path) {
    UpdateRecord record;
    record.download_url = server.url(path);
    Events events;
    return updater(server.url("/"), bounded).download(record, events.progress());
  };
  // The stalled route delivers 16,384 bytes at once, still short of the 65,536 demanded per
  // window, so a quick start does not help it.
  for (const char* path : {"/trickled", "/stalled"}) {
    auto downloaded = fetch(path);
    ASSERT_FALSE(downloaded.ok()) << path;
    EXPECT_EQ(downloaded.error(), "Fewer than 65536 bytes arrived in 1 second.") << path;
  }
  // Slow but steady is no stall: 64 KiB every 0.3 s passes a 1 s window.
  auto paced = fetch("/paced");
  ASSERT_TRUE(paced.ok()) << paced.error();
  EXPECT_EQ(*paced, package);
  // Yet a download at exactly the allowed pace still ends: the whole download
  // has a time limit of its own.
  EXPECT_EQ(UpdaterConfig{}.download_time_limit, std::chrono::minutes(30));
  // Thirty minutes divided by 60 makes the default window 30 seconds. At the slowest permitted
  // pace, 60 windows of 65,536 bytes, a download gets through 3,932,160 bytes before the overall
  // limit ends it.
  EXPECT_EQ(UpdaterConfig{}.download_time_limit, 60 * UpdaterConfig{}.download_pace_window);
  // Eight blocks have at least seven pauses of 0.3 seconds between them, so /paced takes 2.1
  // seconds or more. It keeps the pace in each window and is still ended at 1.2.
  bounded.download_time_limit = std::chrono::milliseconds(1200);
  auto endless = fetch("/paced");
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.error(), "The answer did not arrive within 1.2 seconds.");
}

// Fixes how a length header becomes a progress total. A header that cannot be read gives no total,
// which is different from a total of zero.
TEST(UpdateTotals, OnlyAPlainDecimalAnnouncesATotal) {
  struct Case {
    const char* header;
    std::optional<std::uint64_t> total;
  };
  // A leading plus is accepted, a minus or a lone sign is not. The two long numbers sit on either
  // side of the 64-bit limit: the first is the largest value that fits, the next one has to be
  // refused rather than wrap to 0.
  for (const Case& c : {Case{"2048", 2048}, Case{"+2048", 2048}, Case{"0", 0}, Case{"-1", std::nullopt},
                        Case{"+", std::nullopt}, Case{"12a", std::nullopt}, Case{"", std::nullopt},
                        Case{"18446744073709551615", UINT64_MAX}, Case{"18446744073709551616", std::nullopt},
                        Case{"1 2", std::nullopt}, Case{"\x7f", std::nullopt}}) {
    EXPECT_EQ(announced_total(c.header), c.total) << '"' << c.header << '"';
  }
}

// Builds a real archive with the entries in the given order, which matters because the tests ask
// for the first installer.
std::string zip_of(const testing::TempDir& dir,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string path = (dir.path() / "package.zip").string();
  // Several archives are built in the same folder under one name, so the previous one is removed
  // first.
  std::filesystem::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : entries) {
    // The final 0 leaves ownership of the bytes with the caller, and libzip reads them only when
    // the archive is closed. The entries must therefore stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
  }
  // Closing writes the archive to disk; reading the file earlier would not find the entries.
  zip_close(archive);
  return testing::read_file_text(path);
}

TEST(UpdatePackages, TheFirstBytesTellTheKind) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    PackageKind kind;
  };
  // The s suffix keeps embedded zero bytes that a plain C string would lose. Shortened signatures
  // count as unknown: one byte of MZ, or four of the eight installer bytes. PK00 is accepted only
  // when a ZIP header follows it.
  for (const Case& c : {Case{"MZ\x90\0"s, PackageKind::executable},
                        Case{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest"s, PackageKind::windows_installer},
                        Case{"PK\x03\x04"s, PackageKind::zip}, Case{"PK\x05\x06"s, PackageKind::zip},
                        Case{"PK\x07\x08"s, PackageKind::zip}, Case{"PK00PK\x03\x04"s, PackageKind::zip},
                        Case{"PK00"s, PackageKind::unknown}, Case{"M"s, PackageKind::unknown},
                        Case{""s, PackageKind::unknown}, Case{"\xD0\xCF\x11\xE0"s, PackageKind::unknown},
                        Case{"#!/bin/sh"s, PackageKind::unknown}}) {
    EXPECT_EQ(package_kind(c.bytes), c.kind) << c.bytes;
  }
  // An empty package and one too short to recognize get the same error as foreign content.
  for (const char* bytes : {"", "M", "ELF"}) {
    auto refused = installer_from_package(bytes);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "invalid updater binary format");
  }
}

TEST(UpdatePackages, AZipGivesItsFirstInstallerEntry) {
  testing::TempDir dir;
  // Two bytes of signature and 70,000 of filling make 70,002, just above the limit of 65,536 used
  // at the end of the test.
  const std::string exe = std::string("MZ") + std::string(70000, 'e');
  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi body";
  // The archive holds two installers, and setup.exe wins by its position. The folder entry and the
  // text file ahead of it are passed over without an error.
  auto with_exe = installer_from_package(
      zip_of(dir, {{"docs/", ""}, {"readme.txt", "read me"}, {"setup.exe", exe}, {"b.msi", msi}}));
  ASSERT_TRUE(with_exe.ok()) << with_exe.error();
  EXPECT_EQ(with_exe->kind, PackageKind::executable);
  EXPECT_EQ(with_exe->bytes, exe);
  auto with_msi = installer_from_package(zip_of(dir, {{"notes.txt", "no installer here"}, {"z.msi", msi}}));
  ASSERT_TRUE(with_msi.ok()) << with_msi.error();
  EXPECT_EQ(with_msi->kind, PackageKind::windows_installer);
  EXPECT_EQ(with_msi->bytes, msi);
  auto neither = installer_from_package(zip_of(dir, {{"readme.txt", "nothing to run"}}));
  ASSERT_FALSE(neither.ok());
  EXPECT_EQ(neither.error(), "invalid updater binary format");
  // The repeated letters compress to a small archive, so the limit has to be applied to the
  // unpacked installer, not to the package.
  auto too_large = installer_from_package(zip_of(dir, {{"setup.exe", exe}}), 65536);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(), "the installer in the ZIP package is larger than the update limit");
}

// The command exists in two forms: arguments holds the raw values, parameters the single quoted
// line that is handed to the start function.
TEST(UpdatePackages, PassiveModeArguments) {
  const std::vector<std::string> args = {"--hidden", "C:\\My Files\\a b", "say \"hi\""};
  auto exe = installer_command(PackageKind::executable, "C:\\Temp\\Zorvane-update-1\\Zorvane-0.4.3-setup.exe",
                               "C:\\Windows\\System32", args);
  EXPECT_EQ(exe.program, "C:\\Temp\\Zorvane-update-1\\Zorvane-0.4.3-setup.exe");
  EXPECT_EQ(exe.arguments, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--hidden",
                                                     "C:\\My Files\\a b", "say \"hi\""}));
  // Only values that need it are quoted: --hidden stays bare, the path is wrapped because of its
  // space, and quotes inside a value are escaped with a backslash.
  EXPECT_EQ(exe.parameters, R"(/P /R /UPDATE /ARGS --hidden "C:\My Files\a b" "say \"hi\"")");

  auto msi = installer_command(PackageKind::windows_installer, "C:\\Temp\\u 1\\Zorvane-0.4.3.msi",
                               "C:\\Windows\\System32", args);
  EXPECT_EQ(msi.program, "C:\\Windows\\System32\\msiexec.exe");
  // The program's arguments are first joined and quoted as for the executable, then every quote is
  // doubled because the whole list sits inside one quoted property. So \"hi\" becomes \""hi\"",
  // and the five quotes at the end are an escaped one doubled, a closing one doubled, and the
  // property's own.
  EXPECT_EQ(msi.parameters,
            R"(/i "C:\Temp\u 1\Zorvane-0.4.3.msi" /passive /promptrestart AUTOLAUNCHAPP=True )"
            R"(LAUNCHAPPARGS="--hidden ""C:\My Files\a b"" ""say \""hi\""""")");
  // Without arguments the property is still written, with an empty value. The installer path has
  // no space here and stays unquoted.
  auto none = installer_command(PackageKind::windows_installer, "C:\\p.msi", "C:\\Windows\\System32", {});
  EXPECT_EQ(none.parameters, R"(/i C:\p.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
}

TEST_F(UpdaterTest, InstallWritesTheInstallerToANewFolderAndStartsIt) {
  const std::string exe = std::string("MZ") + std::string(1000, '\x01');
  UpdateRecord record;
  record.version = "0.4.3";
  std::vector<std::pair<std::string, std::string>> started;
  InstallerShell shell;
  // Standing in for the system's launcher, this records program and parameters and reports
  // success.
  shell.start = [&](const std::string& program, const std::string& parameters) -> Status {
    started.emplace_back(program, parameters);
    return {};
  };
  UpdaterConfig with = config();
  with.program_arguments = {"--hidden"};
  // No server listens for this updater; installing works from the bytes passed in and needs no
  // connection.
  auto first = updater("https://127.0.0.1/", with).install(exe, record, shell);
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = updater("https://127.0.0.1/", with).install(exe, record, shell);
  ASSERT_TRUE(second.ok()) << second.error();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_NE(started[0].first, started[1].first) << "every installation gets a folder of its own";
  const std::filesystem::path path = started[0].first;
  // The installer lies exactly one folder below the configured temporary folder.
  EXPECT_EQ(path.parent_path().parent_path(), temp_.path());
  EXPECT_EQ(path.filename(), "Zorvane-0.4.3-setup.exe");
  EXPECT_EQ(testing::read_file_text(path), exe);
  EXPECT_EQ(started[0].second, "/P /R /UPDATE /ARGS --hidden");

  // A valid version of any length installs under a name the system can hold.
  UpdateRecord long_version = record;
  // The parts add up to 6 + 150 + 1 + 149 = 306 characters. Used whole, the file name would have
  // 324, more than the 255 that common file systems allow.
  long_version.version = "1.0.0-" + std::string(150, 'a') + "." + std::string(149, 'b');
  ASSERT_EQ(long_version.version.size(), 306u);
  ASSERT_TRUE(parse_semantic_version(long_version.version).ok());
  auto long_named = updater("https://127.0.0.1/", with).install(exe, long_version, shell);
  ASSERT_TRUE(long_named.ok()) << long_named.error();
  const std::filesystem::path long_path = started.back().first;
  // Only the first 64 characters of the version enter the name, which gives 8 + 64 + 10 = 82
  // characters.
  EXPECT_EQ(long_path.filename(), "Zorvane-" + long_version.version.substr(0, 64) + "-setup.exe");
  EXPECT_EQ(testing::read_file_text(long_path), exe);

  // Counting by prefix leaves other contents of the temporary folder out. Three successful
  // installations have run by now, and each failure below must leave the count at three.
  auto update_folders = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
      count += entry.path().filename().string().starts_with("Zorvane-update-") ? 1 : 0;
    return count;
  };
  ASSERT_EQ(update_folders(), 3u);
  // A failure after the folder was made takes the folder and the installer with it.
  shell.start = [](const std::string&, const std::string&) -> Status { return make_error("access denied"); };
  auto refused = updater("https://127.0.0.1/", with).install(exe, record, shell);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The installer could not be started: access denied");
  EXPECT_EQ(update_folders(), 3u);
  // An MSI is started through msiexec.exe in the system folder, which this shell does not provide.
  // The error is therefore a different one from the launcher's "access denied".
  auto msi = updater("https://127.0.0.1/", with)
                 .install(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), record, shell);
  ASSERT_FALSE(msi.ok());
  EXPECT_EQ(msi.error(), "The system folder is unknown.");
  EXPECT_EQ(update_folders(), 3u);
  // A shell without a start function must give an error result and clean up like the other
  // failures.
  shell.start = nullptr;
  EXPECT_FALSE(updater("https://127.0.0.1/", with).install(exe, record, shell).ok());
  EXPECT_EQ(update_folders(), 3u);
}

}  // namespace
}  // namespace zorvane::lib
