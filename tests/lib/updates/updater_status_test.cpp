/*
 * Covers the choice of feed address for a channel, the parser that accepts or explains an address,
 * and the commands that report and change the stored channel. The first tests call the functions
 * directly. The later ones start a program for each test and compare its replies with the settings
 * file on disk, so that the answer, the running state and the file are seen to agree after a
 * success and after a failure.
 */
#include "lib/updates/updater_status.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lib/file_text.hpp"
#include "lib/program_fixture.hpp"
#include "manifest/generate_context.hpp"

namespace zorvane::lib {
namespace {

using zorvane::lib::testing::read_all;

using nlohmann::json;
using testing::ProgramFixture;

// The closing slash matters, because the feed path is appended directly to this text.
constexpr const char* kRepository = "https://127.0.0.1:47811/halvorn/zorvane/";
constexpr const char* kStableFeed =
    "https://127.0.0.1:47811/halvorn/zorvane/releases/latest/download/latest.json";
constexpr const char* kTestFeed =
    "https://127.0.0.1:47811/halvorn/zorvane/releases/download/updater-test/latest-test.json";

// The feeds of the host this build was given.
std::string built_feed(const char* channel) {
  // Status replies carry the address configured at build time, so the expected text is derived
  // from the same manifest and not from the constants above.
  auto context = manifest::generate_context(manifest::EmbeddedAssets{});
  return update_endpoint(channel, context.ok() ? context->config.release_repository : "");
}

TEST(UpdateEndpoint, OnlyExactlyTestNamesTheTestFeed) {
  EXPECT_EQ(update_endpoint("test", kRepository), kTestFeed);
  // There is no error here: whatever is not exactly "test", be it another case or a leading space,
  // falls back to the stable feed. The set_update_channel command is stricter and refuses such
  // texts.
  for (const char* channel : {"stable", "", "Test", "TEST", "tester", " test", "beta"}) {
    EXPECT_EQ(update_endpoint(channel, kRepository), kStableFeed) << '"' << channel << '"';
  }
}

TEST(UpdateEndpoint, AnAddressParsesOrSaysWhatDoesNot) {
  // A space is fine in the path though not in the host, and "mailto:" needs no host at all.
  // "0x7f.1" passes as an IPv4 address in hexadecimal short form, while "v1.example" is an
  // ordinary name.
  for (const char* address :
       {kStableFeed, kTestFeed, "https://example.com", "https://user:pw@example.com:443/a b?c#d",
        "https://[::1]:8443/feed", "https://[2001:db8::8a2e:370:7334]/", "https://[::ffff:192.0.2.1]/",
        "https://0x7f.1/", "https://v1.example/", "mailto:someone"}) {
    auto parsed = parse_absolute_address(address);
    EXPECT_TRUE(parsed.ok()) << address << ": " << parsed.error();
  }
  struct Case {
    const char* address;
    const char* error;
  };
  // The error texts are compared exactly, since users see them behind "The update endpoint is
  // invalid: ". A scheme must start with a letter, so "1https" reads as a relative address. IPv6
  // allows eight groups and one "::"; the IPv4 rows fail on a part above 255 and on a fifth part.
  for (const Case& c :
       {Case{"releases/latest.json", "relative URL without a base"},
        Case{"1https://example.com/", "relative URL without a base"}, Case{"https:///feed", "empty host"},
        Case{"https://:443/feed", "empty host"}, Case{"https://127.0.0.1:65536/feed", "invalid port number"},
        Case{"https://example.com:44a/", "invalid port number"},
        Case{"https://[::1/feed", "invalid IPv6 address"},
        Case{"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
        Case{"https://[::1::2]/", "invalid IPv6 address"},
        Case{"https://exa mple.com/", "invalid domain character"},
        Case{"https://a<b/", "invalid domain character"}, Case{"https://256.0.0.1/", "invalid IPv4 address"},
        Case{"https://1.2.3.4.5/", "invalid IPv4 address"}}) {
    auto parsed = parse_absolute_address(c.address);
    ASSERT_FALSE(parsed.ok()) << c.address;
    EXPECT_EQ(parsed.error(), c.error) << c.address;
  }
}

// The endpoint is written in the manifest and also built in code; this keeps the two from drifting
// apart when the repository or the path changes.
TEST(UpdateEndpoint, TheStableFeedIsTheManifestsUpdaterEndpoint) {
  auto context = manifest::generate_context(manifest::EmbeddedAssets{});
  ASSERT_TRUE(context.ok()) << context.error();
  const auto& updater = context->config.plugins.at("updater");
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_EQ(updater.at("endpoints")[0].get<std::string>(),
            update_endpoint("stable", context->config.release_repository));
}

class UpdaterCommands : public ::testing::Test {
 protected:
  void SetUp() override { fixture.start(); }
  ProgramFixture fixture;
};

TEST_F(UpdaterCommands, StatusReportsTheStoredChannelItsFeedAndMessage) {
  shell::Reply stable = fixture.call("get_updater_status");
  ASSERT_TRUE(stable.ok) << stable.body;
  // The reply is compared as text, so the order of its fields counts as well as their values.
  EXPECT_EQ(stable.body,
            std::string(R"({"configured":true,"signingReady":true,"channel":"stable","endpoint":")") +
                built_feed("stable") + R"(","message":"Signed GitHub stable updates are enabled."})");

  shell::Reply stored = fixture.call("set_update_channel", json{{"channel", "test"}});
  ASSERT_TRUE(stored.ok) << stored.body;
  EXPECT_EQ(json::parse(stored.body).at("updateChannel"), "test");
  shell::Reply test = fixture.call("get_updater_status");
  EXPECT_EQ(test.body,
            std::string(R"({"configured":true,"signingReady":true,"channel":"test","endpoint":")") +
                built_feed("test") + R"(","message":"Signed GitHub test updates are enabled."})");
  // The file is searched as text, with a space after the colon, so this also depends on its
  // indented JSON layout.
  EXPECT_NE(read_all(fixture.settings_file()).find("\"updateChannel\": \"test\""), std::string::npos);
}

TEST_F(UpdaterCommands, SettingTheStoredChannelAgainRewritesTheFileAndAnswersTheRecord) {
  const auto before = read_all(fixture.settings_file());
  // With the file gone, only a real write can bring it back, which shows that an unchanged channel
  // is not skipped. The new file must match the old one byte for byte.
  std::filesystem::remove(fixture.settings_file());
  shell::Reply again = fixture.call("set_update_channel", json{{"channel", "stable"}});
  ASSERT_TRUE(again.ok) << again.body;
  EXPECT_EQ(again.body, fixture.call("get_settings").body);
  EXPECT_EQ(read_all(fixture.settings_file()), before);
}

TEST_F(UpdaterCommands, OtherTextsAreRefusedAndTheFileIsUntouched) {
  const auto before = read_all(fixture.settings_file());
  // The contents alone would not reveal a rewrite with the same text, so the write time is
  // compared too.
  const auto written = std::filesystem::last_write_time(fixture.settings_file());
  for (const char* channel : {"TEST", "stable ", "beta", "", "Stable"}) {
    shell::Reply refused = fixture.call("set_update_channel", json{{"channel", channel}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "The selected update channel is invalid.") << channel;
  }
  EXPECT_EQ(read_all(fixture.settings_file()), before);
  EXPECT_EQ(std::filesystem::last_write_time(fixture.settings_file()), written);
  EXPECT_NE(fixture.call("get_updater_status").body.find("\"channel\":\"stable\""), std::string::npos);
}

TEST_F(UpdaterCommands, AStoreThatCannotWriteAnswersItsMessageAndKeepsTheChannel) {
  // A folder in place of the settings file makes the atomic replace fail.
  std::filesystem::remove(fixture.settings_file());
  // The entry inside keeps the folder from being empty, so no replace can quietly take its place.
  std::filesystem::create_directories(fixture.settings_file() / "blocker");
  shell::Reply failed = fixture.call("set_update_channel", json{{"channel", "test"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.body.rfind("Settings could not be saved atomically: ", 0), 0u) << failed.body;
  // The channel in use changes only after a successful save; otherwise the program would follow a
  // channel that is gone after a restart.
  EXPECT_NE(fixture.call("get_updater_status").body.find("\"channel\":\"stable\""), std::string::npos);
}

}  // namespace
}  // namespace zorvane::lib
