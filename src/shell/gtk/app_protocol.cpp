/*
 * Turns a request path into a complete reply: status, content type, body and, for HTML, a security
 * policy. The lookup fills one shared asset slot, and the reply is built from whatever it holds at
 * the end; a failed read leaves early with its own reply. For HTML, the hashes stored with the
 * asset are merged into the caller's policy, whose other text is copied through unchanged.
 */
#include "shell/gtk/app_protocol.hpp"

namespace zorvane::shell::gtk {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string policy_with_hashes(std::string_view policy, const std::vector<std::string>& script_hashes,
                               const std::vector<std::string>& style_hashes) {
  std::string out;
  std::size_t start = 0;
  // With <= a policy ending in ';' gets one last empty piece and an empty policy runs once; both
  // leave by the break below.
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const std::string_view raw = policy.substr(start, end - start);
    const std::string_view directive = trim(raw);
    const std::string_view name = directive.substr(0, directive.find(' '));
    out.append(raw);
    const std::vector<std::string>* extra = name == "script-src"  ? &script_hashes
                                            : name == "style-src" ? &style_hashes
                                                                  : nullptr;
    if (extra != nullptr) {
      // Keep any blanks that followed the directive after the added sources.
      const std::size_t tail = raw.size() - (raw.find_last_not_of(" \t") + 1);
      std::string added;
      for (const std::string& hash : *extra) added += " " + hash;
      // For the piece "script-src 'self' " the tail is 1, so the hash lands before the final
      // blank: "script-src 'self' 'sha256-x' ".
      out.insert(out.size() - tail, added);
    }
    if (end == policy.size()) break;
    out.push_back(';');
    start = end + 1;
  }
  return out;
}

AppResponse answer_app_request(const FindAsset& find_asset, std::string_view policy, std::string_view path) {
  std::optional<Asset> asset;
  AppResponse response;
  // A file whose stored bytes cannot be read back fails for its own path: the
  // entry page in its place would hand a script request an HTML document.
  const auto look_up = [&](std::string_view wanted) {
    // False means response already holds the 500 reply; a path that is simply not found returns
    // true and leaves asset empty.
    auto found = find_asset(wanted);
    if (!found) {
      response.status = 500;
      response.content_type = "text/plain; charset=utf-8";
      response.body = found.error();
      return false;
    }
    asset = std::move(*found);
    return true;
  };
  if (find_asset) {
    if (!look_up(path)) return response;
    // The entry page is tried only after a lookup that worked but found nothing, and a miss on the
    // entry page itself is not repeated.
    if (!asset && path != "/index.html" && !look_up("/index.html")) return response;
  }
  if (!asset) {
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "Not found";
    return response;
  }
  response.content_type = asset->mime_type.empty() ? "application/octet-stream" : asset->mime_type;
  const bool text = response.content_type.starts_with("text/") ||
                    response.content_type == "application/json" || response.content_type == "image/svg+xml";
  if (text) response.content_type += "; charset=utf-8";
  // Compares the asset's own type, since content_type now ends in the charset suffix.
  if (asset->mime_type == "text/html")
    response.security_policy = policy_with_hashes(policy, asset->script_hashes, asset->style_hashes);
  response.body = std::move(asset->bytes);
  return response;
}

}  // namespace zorvane::shell::gtk
