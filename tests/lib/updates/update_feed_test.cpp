/*
 * Checks the rules by which a feed becomes an offered update, without network or program. Version
 * texts are parsed and ranked by Semantic Versioning precedence, publication times are read and
 * turned into display text, and whole feed bodies are reduced to one address and signature pair.
 * Each group pairs accepted input with malformed input that must give an error, not a guess.
 */
#include "lib/updates/update_feed.hpp"

#include <gtest/gtest.h>

namespace zorvane::lib {
namespace {

// The three core numbers decide first, so 0.4.3-test.1 is above 0.4.2 although it is a
// pre-release. With an equal core a pre-release ranks below the release, and build metadata does
// not count, so 0.4.2+build.7 is no update.
TEST(UpdateVersions, OnlyAReleaseAboveTheRunningVersionIsOffered) {
  struct Case {
    const char* offered;
    bool newer;
  };
  for (const Case& c :
       {Case{"0.4.3", true}, Case{"0.4.3-test.1", true}, Case{"1.0.0", true}, Case{"0.4.2+build.7", false},
        Case{"0.4.2", false}, Case{"0.4.1", false}, Case{"0.4.2-test.1", false}, Case{"0.3.99", false}}) {
    auto newer = is_newer_release(c.offered, "0.4.2");
    ASSERT_TRUE(newer.ok()) << c.offered << ": " << newer.error();
    EXPECT_EQ(*newer, c.newer) << c.offered;
  }
  // Parts compare as numbers: 10 is above 9, whereas as text "10" would sort below "9".
  EXPECT_TRUE(*is_newer_release("0.4.10", "0.4.9"));
}

TEST(UpdateVersions, PrecedenceChainFromAlphaToRelease) {
  // Neighbours differ by one rule at a time: more fields rank higher (alpha, alpha.1), a number
  // ranks below a word (alpha.1, alpha.beta), and numeric fields compare by value (beta.2,
  // beta.11).
  const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                         "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    auto lower = parse_semantic_version(chain[i]);
    auto higher = parse_semantic_version(chain[i + 1]);
    ASSERT_TRUE(lower.ok() && higher.ok()) << chain[i];
    // Both directions are compared, so an order that answers the same sign for swapped arguments
    // fails.
    EXPECT_TRUE(compare_precedence(*lower, *higher) < 0) << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(compare_precedence(*higher, *lower) > 0) << chain[i + 1] << " > " << chain[i];
  }
  EXPECT_TRUE(compare_precedence(*parse_semantic_version("1.0.0+a"), *parse_semantic_version("1.0.0+b")) ==
              0);
}

TEST(UpdateVersions, MalformedVersionsAreRefused) {
  // Leading zeros are refused in the core and in numeric pre-release fields alike. The last text
  // is well formed, but its major number is too large for 64 bits and must fail instead of
  // wrapping.
  for (const char* text : {"v0.4.3", "0.4", "01.4.3", "0.04.3", "0.4.3-", "0.4.3-01", "0.4.3+", "0.4.3-a..b",
                           "0.4.3 ", "", "0.4.3.1", "0.4.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(text).ok()) << '"' << text << '"';
  }
  // A malformed offer is reported as an error and not as "not newer", so a broken feed does not
  // look like an up-to-date program.
  EXPECT_FALSE(is_newer_release("v0.4.3", "0.4.2").ok());
}

TEST(PublicationTimes, TextKeepsTheOffsetAndTrimsTheFraction) {
  struct Case {
    const char* feed;
    const char* shown;
  };
  // The time stays in its own offset and is not moved to UTC. Hours lose their leading zero,
  // minutes and seconds keep it, and the offset gains seconds. The fraction is cut after nine
  // digits without rounding, then loses its trailing zeros but keeps one digit: .1234567899999
  // becomes .123456789, and .000000000100 becomes .0.
  for (const Case& c : {
           Case{"2024-05-01T12:00:00Z", "2024-05-01 12:00:00.0 +00:00:00"},
           Case{"2024-05-01T12:00:00.250Z", "2024-05-01 12:00:00.25 +00:00:00"},
           Case{"2024-05-01T12:00:00.123456789+02:30", "2024-05-01 12:00:00.123456789 +02:30:00"},
           Case{"2024-05-01T09:07:03-05:00", "2024-05-01 9:07:03.0 -05:00:00"},
           Case{"0999-01-02t00:00:00.5z", "0999-01-02 0:00:00.5 +00:00:00"},
           Case{"2024-02-29T23:59:59+00:00", "2024-02-29 23:59:59.0 +00:00:00"},
           // RFC 3339's own examples, leap seconds included.
           Case{"1985-04-12T23:20:50.52Z", "1985-04-12 23:20:50.52 +00:00:00"},
           Case{"1996-12-19T16:39:57-08:00", "1996-12-19 16:39:57.0 -08:00:00"},
           Case{"1990-12-31T23:59:60Z", "1990-12-31 23:59:60.0 +00:00:00"},
           Case{"1990-12-31T15:59:60-08:00", "1990-12-31 15:59:60.0 -08:00:00"},
           Case{"1937-01-01T12:00:27.87+00:20", "1937-01-01 12:00:27.87 +00:20:00"},
           Case{"2017-01-01T00:59:60+01:00", "2017-01-01 0:59:60.0 +01:00:00"},
           Case{"2016-06-30T23:59:60.5Z", "2016-06-30 23:59:60.5 +00:00:00"},
           Case{"2024-05-01T12:00:00.1234567899999Z", "2024-05-01 12:00:00.123456789 +00:00:00"},
           Case{"2024-05-01T12:00:00.000000000100Z", "2024-05-01 12:00:00.0 +00:00:00"},
       }) {
    auto parsed = parse_publication_time(c.feed);
    ASSERT_TRUE(parsed.ok()) << c.feed << ": " << parsed.error();
    EXPECT_EQ(publication_time_text(*parsed), c.shown) << c.feed;
  }
}

TEST(PublicationTimes, MalformedTimesAreRefused) {
  // Second 60 is judged in UTC: 23:59:60+01:00 is 22:59:60 UTC and is refused, while
  // 15:59:60-08:00 in the test above is 23:59:60 UTC on the last day of the year and is accepted.
  for (const char* text :
       {"2024-05-01", "2024-05-01T12:00:00", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
        "2024-05-01T24:00:00Z", "2024-05-01T12:00:00.Z", "2024-05-01T12:00:60Z", "1990-12-31T23:58:60Z",
        "1990-12-30T23:59:60Z", "1990-12-31T23:59:60+01:00", "2024-05-01T12:00:61Z",
        "2024-05-01T12:00:00+0500", "2024-05-01T12:00:00Zjunk", "24-05-01T12:00:00Z"}) {
    EXPECT_FALSE(parse_publication_time(text).ok()) << text;
  }
}

TEST(ReleaseFeed, PlatformEntryIsPreferredOverTheTopLevelPair) {
  // The address and signature are taken together from the Windows entry; the "linux" entry has no
  // influence.
  auto release = read_release_feed(R"({"version":"0.4.3","notes":"n","pub_date":"2024-05-01T12:00:00Z",
      "url":"https://top/p","signature":"top",
      "platforms":{"windows-x86_64":{"url":"https://plat/p","signature":"plat"},"linux":{"url":"x","signature":"y"}}})");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release->url, "https://plat/p");
  EXPECT_EQ(release->signature, "plat");
  EXPECT_EQ(release->notes, "n");

  // An entry without a signature is not completed from the top level. It is passed over as a
  // whole, so an address is not paired with a signature meant for another package.
  auto top = read_release_feed(R"({"version":"0.4.3","url":"https://top/p","signature":"s",
      "platforms":{"windows-x86_64":{"url":"https://plat/p"}}})");
  ASSERT_TRUE(top.ok()) << top.error();
  EXPECT_EQ(top->url, "https://top/p");
  EXPECT_FALSE(top->notes.has_value());
  EXPECT_FALSE(top->pub_date.has_value());

  // A platform entry that is not https gives way to a top-level pair that is.
  auto secure = read_release_feed(R"({"version":"0.4.3","url":"https://top/p","signature":"s",
      "platforms":{"windows-x86_64":{"url":"http://plat/p","signature":"plat"}}})");
  ASSERT_TRUE(secure.ok()) << secure.error();
  EXPECT_EQ(secure->url, "https://top/p");
}

TEST(ReleaseFeed, UnusableFeedsFail) {
  // A wrong optional field fails the whole feed just as a missing required one does: notes must be
  // text and pub_date must parse. A feed with nothing but a Linux entry has no package for this
  // program.
  for (const char* body : {
           R"([])",
           R"("0.4.3")",
           R"(not json)",
           R"({"url":"https://a","signature":"s"})",
           R"({"version":3,"url":"https://a","signature":"s"})",
           R"({"version":"0.4.3"})",
           R"({"version":"0.4.3","url":"https://a"})",
           R"({"version":"0.4.3","url":"","signature":"s"})",
           R"({"version":"0.4.3","platforms":{"linux-x86_64":{"url":"https://a","signature":"s"}}})",
           R"({"version":"v0.4.3","url":"https://a","signature":"s"})",
           R"({"version":"0.4.3","pub_date":"yesterday","url":"https://a","signature":"s"})",
           R"({"version":"0.4.3","notes":5,"url":"https://a","signature":"s"})",
           // A package that only the install would refuse is no usable package.
           R"({"version":"0.4.3","url":"http://a/p.exe","signature":"s"})",
           R"({"version":"0.4.3","platforms":{"windows-x86_64":{"url":"ftp://a/p","signature":"s"}}})",
       }) {
    EXPECT_FALSE(read_release_feed(body).ok()) << body;
  }
}

}  // namespace
}  // namespace zorvane::lib
