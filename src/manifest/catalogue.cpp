/*
 * Turns JSON text into the permission catalogue, then turns one capability text into the grant
 * that command calls are checked against. The helpers read one manifest at a time and throw
 * ManifestDataError on a malformed field; the two public functions catch it and hand back an error
 * value. The catalogue has to be parsed first, because the grant resolves its permission
 * references against the finished map. Both steps lean on resolve_commands: the first to prove
 * that the members of each set can be resolved, the second to collect command keys.
 */
#include <set>
#include <utility>

#include "manifest/generate_context.hpp"
#include "manifest/json_fields.hpp"

namespace zorvane::manifest {
namespace {

using detail::ManifestDataError;
using detail::member;
using detail::optional_member;
using detail::optional_string;
using detail::string_list;
using detail::string_member;

PermissionSet set_from_json(const nlohmann::json& json, const std::string& what) {
  PermissionSet set;
  set.identifier = string_member(json, "identifier", what);
  set.description = optional_string(json, "description", what).value_or("");
  set.permissions = string_list(json, "permissions", what);
  return set;
}

// Both command lists are required, so a permission that denies nothing still has to carry an empty
// "deny" array.
Permission permission_from_json(const nlohmann::json& json, const std::string& what) {
  Permission permission;
  permission.identifier = string_member(json, "identifier", what);
  permission.allowed_commands = string_list(json, "allow", what);
  permission.denied_commands = string_list(json, "deny", what);
  permission.description = optional_string(json, "description", what);
  if (const nlohmann::json* scope = optional_member(json, "scope", what)) {
    // Keeps a missing list (nullopt) apart from an empty one. A "scope" that is present but not an
    // object, null included, makes optional_member throw here.
    const auto list = [&](std::string_view key) -> std::optional<std::vector<nlohmann::json>> {
      const nlohmann::json* values = optional_member(*scope, key, what);
      if (values == nullptr) return std::nullopt;
      if (!values->is_array()) throw ManifestDataError(what + ": scope values must be an array");
      return std::vector<nlohmann::json>(values->begin(), values->end());
    };
    permission.scope.allow = list("allow");
    permission.scope.deny = list("deny");
  }
  // string_list treats a missing key as an error, so presence is tested first; without the key,
  // platforms keeps its default.
  if (optional_member(json, "platforms", what) != nullptr)
    permission.platforms = string_list(json, "platforms", what);
  if (const nlohmann::json* version = optional_member(json, "version", what)) {
    // Only a JSON integer without a sign passes: 2 is accepted, while 0, -1, 2.0 and "2" are
    // refused.
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() == 0)
      throw ManifestDataError(what + ": \"version\" must be a positive whole number");
    permission.version = version->get<std::uint64_t>();
  }
  return permission;
}

// Returns the manifest's name beside its content, since the name becomes the map key in
// parse_permission_manifests. Once the name is known, it goes into the context text of later
// errors.
std::pair<std::string, PermissionManifest> manifest_from_json(std::string_view text) {
  const nlohmann::json doc = detail::parse_document(text, "permission manifest");
  PermissionManifest manifest;
  const std::string name = string_member(doc, "name", "permission manifest");
  const std::string what = "permission manifest \"" + name + "\"";
  if (const nlohmann::json* set = optional_member(doc, "defaultSet", what))
    manifest.default_set = set_from_json(*set, what + " default set");
  for (const nlohmann::json& json : member(doc, "permissions", what)) {
    Permission permission = permission_from_json(json, what);
    // The identifier is copied before the move below, because the error message still needs it
    // when the emplace is refused.
    const std::string id = permission.identifier;
    if (!manifest.permissions.emplace(id, std::move(permission)).second)
      throw ManifestDataError(what + ": permission \"" + id + "\" is listed twice");
  }
  if (const nlohmann::json* sets = optional_member(doc, "permissionSets", what)) {
    for (const nlohmann::json& json : *sets) {
      PermissionSet set = set_from_json(json, what + " set");
      const std::string id = set.identifier;
      // Sets and permissions share one namespace within a manifest. Resolving a reference looks at
      // sets first, so a permission with the same identifier as a set could never be reached.
      if (manifest.permissions.contains(id) || !manifest.permission_sets.emplace(id, std::move(set)).second)
        throw ManifestDataError(what + ": identifier \"" + id + "\" is used twice");
    }
  }
  if (const nlohmann::json* schema = optional_member(doc, "globalScopeSchema", what))
    manifest.global_scope_schema = *schema;
  return {name, std::move(manifest)};
}

}  // namespace

// Works in two passes: all manifests are loaded first, and only then are set members resolved,
// because a member may name a manifest that comes later in the list.
Result<ManifestMap> parse_permission_manifests(const std::vector<std::string_view>& json_texts) {
  ManifestMap manifests;
  try {
    for (std::string_view text : json_texts) {
      auto [name, manifest] = manifest_from_json(text);
      if (!manifests.emplace(name, std::move(manifest)).second)
        return make_error("permission manifest \"" + name + "\" is listed twice");
    }
  } catch (const ManifestDataError& error) {
    return make_error(error.what());
  }
  // Every member of every set must stand for something, so a broken
  // catalogue fails here and not at the first call.
  for (const auto& [name, manifest] : manifests) {
    std::vector<const PermissionSet*> sets;
    // The default set is stored apart from permission_sets, so it has to be added by hand to be
    // checked too. The pointers stay valid because the map is not changed during the loop.
    if (manifest.default_set) sets.push_back(&*manifest.default_set);
    for (const auto& [id, set] : manifest.permission_sets) sets.push_back(&set);
    for (const PermissionSet* set : sets) {
      for (const std::string& reference : set->permissions) {
        // resolve_commands refuses a reference without a colon, so a bare member gets its own
        // manifest's name in front: "allow-close" in "core:window" becomes
        // "core:window:allow-close".
        const std::string qualified =
            reference.find(':') == std::string::npos ? name + ":" + reference : reference;
        if (auto resolved = resolve_commands(manifests, qualified); !resolved)
          return make_error("permission manifest \"" + name + "\", set \"" + set->identifier +
                            "\": " + resolved.error());
      }
    }
  }
  return manifests;
}

// Builds one GrantEntry from the origin and label patterns, then files a copy of it under each
// command key that the capability's permissions resolve to.
Result<CommandGrant> build_command_grant(const ManifestMap& manifests, std::string_view capability_json) {
  constexpr std::string_view what = "capability";
  try {
    const nlohmann::json doc = detail::parse_document(capability_json, what);
    GrantEntry entry;
    // A capability without "local" counts as local. The "remote" object is read, and required,
    // only when "local" is false.
    entry.context.kind =
        detail::bool_member(doc, "local", true, what) ? OriginKind::local : OriginKind::remote;
    if (entry.context.kind == OriginKind::remote) {
      const nlohmann::json& remote = member(doc, "remote", what);
      entry.context.remote_url_pattern = string_member(remote, "url", what);
    }
    for (const std::string& text : string_list(doc, "windows", what)) {
      auto pattern = LabelPattern::parse(text);
      if (!pattern) return make_error("capability: window pattern \"" + text + "\": " + pattern.error());
      entry.window_patterns.push_back(std::move(pattern).value());
    }
    // "webviews" may be left out, in which case only the window labels can make the entry match;
    // "windows" must be present, though it may be empty.
    if (optional_member(doc, "webviews", what) != nullptr) {
      for (const std::string& text : string_list(doc, "webviews", what)) {
        auto pattern = LabelPattern::parse(text);
        if (!pattern) return make_error("capability: web view pattern \"" + text + "\": " + pattern.error());
        entry.webview_patterns.push_back(std::move(pattern).value());
      }
    }

    // Sets collapse the overlap between permissions, so a command reached through two of them
    // still gets a single entry.
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const std::string& reference : string_list(doc, "permissions", what)) {
      auto resolved = resolve_commands(manifests, reference);
      if (!resolved) return make_error("capability: " + resolved.error());
      allowed.insert(resolved->allowed.begin(), resolved->allowed.end());
      denied.insert(resolved->denied.begin(), resolved->denied.end());
    }

    CommandGrant grant;
    for (const std::string& key : allowed)
      grant.allowed_commands.emplace(key, std::vector<GrantEntry>{entry});
    // A command can land in both tables with the same entry; matching_grant_entries then refuses
    // it, because it checks the denied table first.
    for (const std::string& key : denied) grant.denied_commands.emplace(key, std::vector<GrantEntry>{entry});
    grant.check_app_commands = false;
    return grant;
  } catch (const ManifestDataError& error) {
    return make_error(error.what());
  }
}

}  // namespace zorvane::manifest
