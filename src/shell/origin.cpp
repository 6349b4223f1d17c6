/*
 * Tells the application's own pages from remote ones by their address, and builds addresses for
 * the application's own resources. Both directions use the same scheme and host constants, so they
 * have to change together.
 */
#include <string>

#include "shell/context.hpp"

namespace zorvane::shell {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Origin origin_of_page(std::string_view page_url) {
  Origin remote{OriginKind::remote, std::string(page_url)};
  const std::size_t separator = page_url.find("://");
  if (separator == std::string_view::npos) return remote;
  if (!equals_ignoring_ascii_case(page_url.substr(0, separator), kAppScheme)) return remote;
  const std::string_view rest = page_url.substr(separator + 3);
  // The host ends at the first slash, question mark or hash; with none of these the whole rest is
  // taken. Unlike the scheme, it is compared with case, so a host in other capitals counts as
  // remote.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The host must be exactly ours: no user-info, no port, nothing appended.
  if (authority != kAppHost) return remote;
  return Origin{OriginKind::local, std::string(page_url)};
}

std::string app_url(std::string_view relative_path) {
  while (relative_path.starts_with('/')) relative_path.remove_prefix(1);
  std::string url(kAppScheme);
  url += "://";
  url += kAppHost;
  url += '/';
  url += relative_path;
  return url;
}

}  // namespace zorvane::shell
