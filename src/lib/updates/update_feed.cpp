/*
 * Turns a release feed's text into checked values and decides whether the release on offer ranks
 * above the running one. read_release_feed runs the version and the publication date through their
 * parsers only to reject bad ones, and passes both on as the text the feed gave, so whoever needs
 * the numbers parses again. Failures travel as Result errors built in layers: the parser quotes
 * the offending text and its caller puts in front where that text came from. The functions share
 * no state and need no order of calls.
 */
#include "lib/updates/update_feed.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "json/json_value.hpp"

namespace zorvane::lib {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty text counts as no number, so callers need no length check of their own before looking at
// the first character.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

// Accepts "0" but not "07", and gives nothing when the value does not fit 64 bits:
// 18446744073709551616 is refused, not wrapped.
std::optional<std::uint64_t> numeric_part(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Gives at least one part, and keeps empty ones: "1..2" becomes "1", "" and "2", which lets the
// version parser see a misplaced dot. The parts are views into the given text and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  auto invalid = [&] { return make_error(fmt::format("\"{}\" is not a semantic version", text)); };
  SemanticVersion version;
  std::string_view rest = text;
  // The build is cut off first because it may contain a dash, while a pre-release cannot contain a
  // plus. "1.2.0-rc.1+a-b" loses "a-b" here, then "rc.1" below, and leaves "1.2.0" for the three
  // numbers. Looking for the dash first would misread "1.2.0+a-b" as having a pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (part.empty()) return invalid();
      for (char c : part)
        if (!is_identifier_char(c)) return invalid();
    }
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-x-y" has the
  // single identifier "x-y".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split(rest.substr(dash + 1), '.')) {
      if (part.empty()) return invalid();
      for (char c : part)
        if (!is_identifier_char(c)) return invalid();
      // "0" and "01a" pass, "01" does not. compare_precedence depends on this when it ranks
      // numbers by their length. Build identifiers have no such rule, so "+001" is accepted.
      if (all_digits(part) && part.size() > 1 && part[0] == '0') return invalid();
      version.prerelease.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split(rest, '.');
  if (core.size() != 3) return invalid();
  auto major = numeric_part(core[0]);
  auto minor = numeric_part(core[1]);
  auto patch = numeric_part(core[2]);
  if (!major || !minor || !patch) return invalid();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// Equal precedence does not mean equal text: "1.0.0+a" and "1.0.0+b" compare as equal.
std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // An empty list marks a full release. Since true orders above false, 1.0.0 against 1.0.0-rc
  // compares true with false and comes out greater; two full releases come out equal.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() <=> b.prerelease.empty();
  }
  const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    const bool x_numeric = all_digits(x);
    const bool y_numeric = all_digits(y);
    // Numeric identifiers stay text, so their length is unlimited and nothing can overflow. "9" is
    // below "10" by length, and "10" below "12" by the character comparison that follows.
    if (x_numeric && y_numeric) {
      // Without leading zeros the longer number is the larger one.
      if (auto order = x.size() <=> y.size(); order != 0) return order;
      if (auto order = x.compare(y) <=> 0; order != 0) return order;
    } else if (x_numeric != y_numeric) {
      // A number ranks below a word: 1.0.0-1 comes before 1.0.0-alpha.
      return x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto order = x.compare(y) <=> 0; order != 0) {
      // Words compare by character code, so capitals come first: "Beta" is below "alpha".
      return order;
    }
  }
  // With every shared identifier equal, the longer list wins: 1.0.0-alpha is below 1.0.0-alpha.1.
  return a.prerelease.size() <=> b.prerelease.size();
}

// The comparison is strict, so the same version, or one that differs only in its build, is not
// newer.
Result<bool> is_newer_release(std::string_view offered, std::string_view running) {
  auto offered_version = parse_semantic_version(offered);
  if (!offered_version) return make_error("the release version " + offered_version.error());
  auto running_version = parse_semantic_version(running);
  if (!running_version) return make_error("the running version " + running_version.error());
  return compare_precedence(*offered_version, *running_version) > 0;
}

namespace {

// Needs exactly the given count of digits and checks the bounds before it reads. On failure `out`
// keeps its old value.
bool read_number(std::string_view text, std::size_t at, std::size_t digits, int& out) {
  if (at + digits > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

// The month must already be known to lie in 1 to 12, since it indexes the table. 1900 is no leap
// year, 2000 is.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Leap seconds are inserted in the last minute of a month, UTC: 23:59:60Z, or
// 15:59:60-08:00 in local time.
bool is_leap_second_minute(const PublicationTime& time) {
  // Subtracting the offset gives the UTC minute: 15:59 at -08:00 is 959 + 480 = 1439, the day's
  // last minute. Parsed offsets stay under 24 hours, so the date moves by one day at most.
  int minute_of_day = time.hour * 60 + time.minute - time.offset_seconds / 60;
  int year = time.year;
  int month = time.month;
  int day = time.day;
  // 2017-01-01 08:59 at +09:00 gives 539 - 540 = -1, which becomes minute 1439 of the day before.
  // Day 0 and then month 0 roll back to 31 December 2016.
  if (minute_of_day < 0) {
    minute_of_day += 24 * 60;
    if (--day == 0) {
      if (--month == 0) {
        month = 12;
        --year;
      }
      day = days_in_month(year, month);
    }
  } else if (minute_of_day >= 24 * 60) {
    minute_of_day -= 24 * 60;
    // The day may run past the month's end here without harm to the result: it then stands for the
    // first of the next month, which is not a last day, and the comparison below fails as it
    // should.
    ++day;
  }
  return minute_of_day == 24 * 60 - 1 && day == days_in_month(year, month);
}

}  // namespace

// The first 19 characters are read at fixed positions; the fraction and the offset after them vary
// in length and are followed with `at`.
Result<PublicationTime> parse_publication_time(std::string_view text) {
  auto invalid = [&](std::string_view why) {
    return make_error(fmt::format("\"{}\" is not an RFC 3339 date and time: {}", text, why));
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test has to come before any direct index: it covers every fixed position up to 18,
  // in the time check below as well.
  if (!read_number(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !read_number(text, 5, 2, month) || text[7] != '-' || !read_number(text, 8, 2, day)) {
    return invalid("the date must be YYYY-MM-DD");
  }
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return invalid("no time follows the date");
  if (!read_number(text, 11, 2, hour) || text[13] != ':' || !read_number(text, 14, 2, minute) ||
      text[16] != ':' || !read_number(text, 17, 2, second)) {
    return invalid("the time must be HH:MM:SS");
  }
  // The month is tested first, so that days_in_month is not called with one outside its table.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return invalid("no such day");
  // Second 60 passes for now, because whether it is a leap second depends on the offset, which is
  // read last.
  if (hour > 23 || minute > 59 || second > 60) return invalid("no such time of day");
  PublicationTime time;
  time.year = year;
  time.month = static_cast<std::uint8_t>(month);
  time.day = static_cast<std::uint8_t>(day);
  time.hour = static_cast<std::uint8_t>(hour);
  time.minute = static_cast<std::uint8_t>(minute);
  time.second = static_cast<std::uint8_t>(second);
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::size_t digits = 0;
    std::uint32_t fraction = 0;
    // Any number of digits is a fraction; nanoseconds keep the first nine.
    while (at < text.size() && is_digit(text[at])) {
      // Digits past the ninth are counted but not added, which keeps the value at 999999999 or
      // less, within 32 bits.
      if (++digits <= 9) fraction = fraction * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++at;
    }
    if (digits == 0) return invalid("no digit after the decimal point");
    // Scales a short fraction to nanoseconds: ".25" gives 25 with two digits, and seven
    // multiplications make it 250000000.
    for (std::size_t i = digits; i < 9; ++i) fraction *= 10;
    time.nanosecond = fraction;
  }
  if (at == text.size()) return invalid("no UTC offset");
  if (text[at] == 'Z' || text[at] == 'z') {
    if (at + 1 != text.size()) return invalid("text after the offset");
  } else {
    if (text[at] != '+' && text[at] != '-') return invalid("the offset must be Z or +HH:MM");
    int offset_hours = 0, offset_minutes = 0;
    // The last test demands that the text ends right after the six characters of the offset, so
    // "+05:30Z" is refused.
    if (!read_number(text, at + 1, 2, offset_hours) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !read_number(text, at + 4, 2, offset_minutes) || at + 6 != text.size()) {
      return invalid("the offset must be Z or +HH:MM");
    }
    if (offset_hours > 23 || offset_minutes > 59) return invalid("no such offset");
    const int sign = text[at] == '-' ? -1 : 1;
    // "-05:30" becomes -(18000 + 1800) = -19800 seconds.
    time.offset_seconds = sign * (offset_hours * 3600 + offset_minutes * 60);
  }
  if (second == 60 && !is_leap_second_minute(time))
    return invalid("a leap second ends only a month's last UTC minute");
  return time;
}

// This form is for display and does not parse back: parse_publication_time accepts neither the
// space before the offset nor the offset's seconds.
std::string publication_time_text(const PublicationTime& time) {
  // Nine padded digits keep the place value before zeros are dropped: 5000000 ns is "005000000",
  // then "005". Zero keeps one "0".
  std::string fraction = fmt::format("{:09}", time.nanosecond);
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  const std::int32_t offset = std::abs(time.offset_seconds);
  std::string year = time.year >= 0 && time.year <= 9999 ? fmt::format("{:04}", time.year)
                                                         : fmt::format("{:+05}", time.year);
  return fmt::format("{}-{:02}-{:02} {}:{:02}:{:02}.{} {}{:02}:{:02}:{:02}", year, time.month, time.day,
                     time.hour, time.minute, time.second, fraction, time.offset_seconds < 0 ? '-' : '+',
                     offset / 3600, offset / 60 % 60, offset % 60);
}

namespace {

// Separates three cases: a missing key or null is success without a value, text is success with
// one, even when empty, and any other type is an error.
Result<std::optional<std::string>> optional_text(const json::JsonValue& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return make_error(fmt::format("the feed's \"{}\" is not text", key));
  return std::optional<std::string>(it->get<std::string>());
}

// A url and signature pair, both text and non-empty; none when either is
// missing or the url does not use https, which the download would refuse.
std::optional<std::pair<std::string, std::string>> download_pair(const json::JsonValue& object) {
  if (!object.is_object()) return std::nullopt;
  auto url = object.find("url");
  auto signature = object.find("signature");
  if (url == object.end() || signature == object.end() || !url->is_string() || !signature->is_string()) {
    return std::nullopt;
  }
  if (!url->get_ref<const std::string&>().starts_with("https://") ||
      signature->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return std::pair{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

Result<FeedRelease> read_release_feed(std::string_view body) {
  auto parsed = json::parse_json_value(body);
  if (!parsed) return make_error("the feed is not JSON: " + parsed.error());
  const json::JsonValue& feed = *parsed;
  if (!feed.is_object()) return make_error("the feed is not a JSON object");
  FeedRelease release;
  auto version = feed.find("version");
  if (version == feed.end() || !version->is_string()) return make_error("the feed gives no \"version\" text");
  release.version = version->get<std::string>();
  if (auto checked = parse_semantic_version(release.version); !checked) {
    return make_error("the feed's version " + checked.error());
  }
  auto notes = optional_text(feed, "notes");
  if (!notes) return std::move(notes).take_error();
  release.notes = std::move(notes).value();
  auto date = optional_text(feed, "pub_date");
  if (!date) return std::move(date).take_error();
  // Only a missing or null date skips the check; an empty string is parsed and fails the whole
  // feed.
  if (*date) {
    if (auto checked = parse_publication_time(**date); !checked) {
      return make_error("the feed's pub_date " + checked.error());
    }
  }
  release.pub_date = std::move(date).value();
  std::optional<std::pair<std::string, std::string>> pair;
  if (auto platforms = feed.find("platforms"); platforms != feed.end() && platforms->is_object()) {
    if (auto entry = platforms->find(kUpdatePlatformKey); entry != platforms->end())
      pair = download_pair(*entry);
  }
  // Falls back to the top level when the platform entry is absent or unusable. The pair is taken
  // whole from one place, so a url is never joined with a signature from the other.
  if (!pair) pair = download_pair(feed);
  if (!pair) {
    return make_error(fmt::format("the feed has no url and signature for {}", kUpdatePlatformKey));
  }
  release.url = std::move(pair->first);
  release.signature = std::move(pair->second);
  return release;
}

}  // namespace zorvane::lib
