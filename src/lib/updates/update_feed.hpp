#pragma once

// Reading a release feed: semantic versions and their precedence, RFC 3339
// publication times and the text the front end shows for them, and the feed
// document itself.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zorvane::lib {

// The feed key of the one platform this program runs on.
inline constexpr std::string_view kUpdatePlatformKey = "windows-x86_64";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
  std::string build;                    // ignored by precedence
};

// Semantic Versioning 2.0.0, strictly: no "v" prefix, no leading zeros, all
// three numbers present.
Result<SemanticVersion> parse_semantic_version(std::string_view text);
// Precedence: build metadata ignored; a pre-release sorts below its release.
std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b);

struct PublicationTime {
  std::int32_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  std::int32_t offset_seconds = 0;
};

// An RFC 3339 date-time ("2024-05-01T12:00:00.250-05:00", "Z" for UTC).
Result<PublicationTime> parse_publication_time(std::string_view text);
// "2024-05-01 12:00:00.25 -05:00:00": the date, the time with the fraction's
// trailing zeros dropped (at least one digit) and the offset, as published.
std::string publication_time_text(const PublicationTime& time);

// What the updater takes from a feed.
struct FeedRelease {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// The feed body: an object with `version`, optional `notes` and `pub_date`,
// and `platforms[windows-x86_64]` with `url` and `signature`, else the same
// pair at the top level.
Result<FeedRelease> read_release_feed(std::string_view body);

// True when the release is above the running version; a version that does not
// parse is an error.
Result<bool> is_newer_release(std::string_view offered, std::string_view running);

}  // namespace zorvane::lib
