/*
 * Chooses the release feed for an update channel, checks the syntax of addresses and moves the
 * channel between the settings store and JSON. A status is always derived from the channel:
 * get_updater_status reads it from the store, updater_status_for adds the endpoint and message,
 * and updater_status_to_json writes the result. set_update_channel is the strict side and refuses
 * unknown names, while reading accepts whatever is stored. parse_absolute_address stands apart and
 * works on the text alone, with the host helpers above it; it looks nothing up.
 */
#include "lib/updates/updater_status.hpp"

#include <cstdint>
#include <vector>

#include "json/json_text.hpp"
#include "settings/settings_json_writer.hpp"

namespace zorvane::lib {

// The path is appended without a separator, so repository must already end in "/"; the manifest
// parser insists on that.
std::string update_endpoint(std::string_view channel, std::string_view repository) {
  std::string endpoint(repository);
  endpoint.append(channel == kTestChannel ? kTestFeedPath : kStableFeedPath);
  return endpoint;
}

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters no host name may hold, controls and the blank included.
bool is_forbidden_host_char(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
  // controls. As unsigned values they pass, so non-ASCII host names are let through.
  const auto unit = static_cast<unsigned char>(c);
  return unit <= 0x20 || unit == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// A dotted address: up to four numbers (decimal, 0x hexadecimal or 0 octal),
// the last one filling the bytes the others leave.
bool valid_ipv4(std::string_view host) {
  // One closing dot is allowed, as in a fully qualified name; a second one leaves an empty part
  // and fails below.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    int base = 10;
    // The size test keeps a lone "0" decimal. "0x1F" is read as 31 and "017" as 15, while "08"
    // fails because 8 is no octal digit; "0x" with nothing after it counts as 0.
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
      base = 16;
      part.remove_prefix(2);
    } else if (part.size() > 1 && part[0] == '0') {
      base = 8;
      part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
      const int digit = is_decimal_digit(c)      ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : 99;
      if (digit >= base) return false;
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      // Checked after each digit, so value is below 2^32 before the next multiplication and cannot
      // overflow 64 bits, however long the part is.
      if (value > 0xFFFFFFFFull) return false;
    }
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Must come before the shift below, where more than five parts would make 5 - parts.size() wrap
  // around.
  if (parts.size() > 4) return false;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] > 255) return false;
  return parts.back() < (1ull << (8 * (5 - parts.size())));
}

// Whether the host's last label is a number, which makes the whole host a
// dotted address that must parse as one.
bool ends_in_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    // For a bare "0x" the loop has nothing to refuse, so it counts as a number, in step with
    // valid_ipv4, which reads it as 0.
    for (char c : last.substr(2))
      if (!is_hex(c)) return false;
    return true;
  }
  for (char c : last)
    if (!is_decimal_digit(c)) return false;
  return true;
}

// Eight groups of up to four hexadecimal digits, one "::" standing for the
// missing ones, the last two groups optionally written as a dotted address.
bool valid_ipv6(std::string_view text) {
  if (text.empty()) return false;
  // groups counts the 16-bit groups written out and compressed records whether "::" was met. at
  // stands at the start of a group on each pass, so an empty group there means a colon too many,
  // as in "1:::2".
  int groups = 0;
  bool compressed = false;
  std::size_t at = 0;
  if (text.starts_with("::")) {
    compressed = true;
    at = 2;
    if (at == text.size()) return true;
  } else if (text[0] == ':') {
    return false;
  }
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != ':') ++end;
    const std::string_view group = text.substr(at, end - at);
    if (group.find('.') != std::string_view::npos) {
      // A dotted tail ends the address and counts as two groups.
      if (end != text.size() || !ends_in_number(group) || group.find_first_of("xX") != std::string_view::npos)
        return false;
      int dots = 0;
      for (char c : group) {
        if (c == '.')
          ++dots;
        else if (!is_decimal_digit(c))
          return false;
      }
      if (dots != 3 || !valid_ipv4(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
      if (!is_hex(c)) return false;
    ++groups;
    if (end == text.size()) break;
    if (end + 1 < text.size() && text[end + 1] == ':') {
      // A second "::" is refused, since the missing groups could then be shared out in more than
      // one way.
      if (compressed) return false;
      compressed = true;
      at = end + 2;
      if (at == text.size()) break;
    } else {
      at = end + 1;
      // A single colon at the end announces a group that never comes; only "::" may close an
      // address.
      if (at == text.size()) return false;
    }
  }
  // The "::" must stand for at least one group: "1::2" has two and passes, but eight written
  // groups plus "::" fail. Without it exactly eight are needed.
  return compressed ? groups < 8 : groups == 8;
}

}  // namespace

Status parse_absolute_address(std::string_view address) {
  // Leading and trailing controls and blanks are not part of an address.
  while (!address.empty() && static_cast<unsigned char>(address.front()) <= 0x20) address.remove_prefix(1);
  while (!address.empty() && static_cast<unsigned char>(address.back()) <= 0x20) address.remove_suffix(1);
  const std::size_t colon = address.find(':');
  // colon > 0 is tested before address[0] is read, which also covers an empty address. The scheme
  // must start with a letter, and the loop checks the rest of it.
  bool scheme_ok = colon != std::string_view::npos && colon > 0 && is_alpha(address[0]);
  for (std::size_t i = 1; scheme_ok && i < colon; ++i) {
    const char c = address[i];
    scheme_ok = is_alpha(c) || is_decimal_digit(c) || c == '+' || c == '-' || c == '.';
  }
  if (!scheme_ok) return make_error("relative URL without a base");
  std::string_view rest = address.substr(colon + 1);
  // Web addresses name a host after "//"; any other scheme has no host to check.
  if (!rest.starts_with("//")) return {};
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // Anything up to the last "@" is user information and must go first, or its colon could be taken
  // for the one before the port.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // The bracketed form is handled first because its own colons would mislead the search for the
  // port.
  if (authority.starts_with("[")) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !valid_ipv6(authority.substr(1, close - 1)))
      return make_error("invalid IPv6 address");
    // The brackets stay on the host, so that the test after the port check can tell it from a name
    // and skip the name rules.
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return make_error("invalid IPv6 address");
      port = after.substr(1);
    }
  } else if (const std::size_t port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
    // Splitting at the last colon leaves any earlier one in the host, where it is refused as an
    // invalid character.
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  if (host.empty()) return make_error("empty host");
  std::uint32_t port_number = 0;
  // An empty port, as in "host:", passes because the loop does not run. Testing after each digit
  // keeps the number small enough never to overflow; 65535 passes and 65536 fails.
  for (char c : port) {
    if (!is_decimal_digit(c)) return make_error("invalid port number");
    port_number = port_number * 10 + static_cast<std::uint32_t>(c - '0');
    if (port_number > 65535) return make_error("invalid port number");
  }
  if (host.starts_with("[")) return {};
  for (char c : host)
    if (is_forbidden_host_char(c)) return make_error("invalid domain character");
  // A name whose last label is a number must be a valid dotted address, so "a.1" is refused
  // although its characters are all allowed.
  if (ends_in_number(host) && !valid_ipv4(host)) return make_error("invalid IPv4 address");
  return {};
}

UpdaterStatus updater_status_for(std::string channel, std::string_view repository) {
  UpdaterStatus status;
  // The endpoint and the message both read channel, so they must be built before it is moved into
  // the status.
  status.endpoint = update_endpoint(channel, repository);
  status.message = "Signed GitHub " + channel + " updates are enabled.";
  status.channel = std::move(channel);
  return status;
}

std::string updater_status_to_json(const UpdaterStatus& status) {
  std::string out = "{\"configured\":";
  out += status.configured ? "true" : "false";
  out += ",\"signingReady\":";
  out += status.signing_ready ? "true" : "false";
  out += ",\"channel\":";
  json::append_json_string(out, status.channel);
  out += ",\"endpoint\":";
  json::append_json_string(out, status.endpoint);
  out += ",\"message\":";
  json::append_json_string(out, status.message);
  out += '}';
  return out;
}

// The stored channel is not checked: a value other than "test" is reported unchanged, together
// with the stable feed.
Result<UpdaterStatus> get_updater_status(const settings::SettingsStore& store, std::string_view repository) {
  auto stored = store.read_settings();
  if (!stored) return std::move(stored).take_error();
  return updater_status_for(stored->update_channel, repository);
}

Result<std::string> set_update_channel(settings::SettingsStore& store, const std::string& channel) {
  // Refused before the store is touched, so an invalid name changes nothing.
  if (channel != kStableChannel && channel != kTestChannel) return make_error(std::string(kInvalidChannel));
  // The whole settings are read and written back with one field changed, so the other settings
  // keep their values.
  auto copy = store.read_settings();
  if (!copy) return std::move(copy).take_error();
  copy->update_channel = channel;
  return settings::app_settings_to_json(store.store_settings(std::move(copy).value()));
}

}  // namespace zorvane::lib
