/*
 * Resolves permission references to the command keys they allow and deny. A reference is split
 * into manifest and identifier, sets are followed recursively down to single permissions, and the
 * commands found there are gathered in two ordered sets, so duplicates vanish and results come out
 * sorted. Allowed and denied keys are kept apart, and neither list is subtracted from the other.
 */
#include "manifest/permissions.hpp"

#include <set>
#include <utility>

namespace zorvane::manifest {
namespace {

constexpr std::string_view kShellPrefix = "core:";
// Sets may name other sets; a chain this deep can only be a loop.
constexpr int kMaxSetDepth = 16;

struct Reference {
  std::string_view manifest;
  std::string_view identifier;
};

// Splits at the last colon, because manifest names may contain one themselves:
// "core:window:allow-close" gives "core:window" and "allow-close". The result only views its
// arguments, so their text must outlive it.
Reference split_reference(std::string_view reference, std::string_view own_manifest) {
  const std::size_t colon = reference.rfind(':');
  if (colon == std::string_view::npos) return {own_manifest, reference};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

// Adds to the two output sets as it goes, so after an error they may hold part of the result;
// resolve_commands then drops them.
Status collect(const ManifestMap& manifests, std::string_view reference, std::string_view own_manifest,
               int depth, std::set<std::string>& allowed, std::set<std::string>& denied) {
  // Stops endless recursion when sets form a loop. The first reference has depth 0, so depth 17 is
  // the first to be refused.
  if (depth > kMaxSetDepth)
    return make_error("permission set \"" + std::string(reference) +
                      "\" refers to itself through its members");
  const Reference ref = split_reference(reference, own_manifest);
  const auto manifest_it = manifests.find(std::string(ref.manifest));
  if (manifest_it == manifests.end())
    return make_error("permission \"" + std::string(reference) + "\" names an unknown manifest \"" +
                      std::string(ref.manifest) + "\"");
  const PermissionManifest& manifest = manifest_it->second;

  const PermissionSet* set = nullptr;
  // "default" means the manifest's default set, whatever identifier that set carries. Without one,
  // the name is looked up like any other.
  if (ref.identifier == "default" && manifest.default_set) {
    set = &*manifest.default_set;
  } else if (const auto it = manifest.permission_sets.find(std::string(ref.identifier));
             it != manifest.permission_sets.end()) {
    set = &it->second;
  }
  if (set != nullptr) {
    for (const std::string& member : set->permissions) {
      // A bare member belongs to the manifest that holds the set, not to the one the search
      // started from, so this manifest's name is passed down.
      if (Status status = collect(manifests, member, manifest_it->first, depth + 1, allowed, denied); !status)
        return status;
    }
    return {};
  }
  const auto permission = manifest.permissions.find(std::string(ref.identifier));
  if (permission == manifest.permissions.end())
    return make_error("permission \"" + std::string(reference) + "\" is not in the manifest \"" +
                      manifest_it->first + "\"");
  for (const std::string& command : permission->second.allowed_commands)
    allowed.insert(command_key(manifest_it->first, command));
  for (const std::string& command : permission->second.denied_commands)
    denied.insert(command_key(manifest_it->first, command));
  return {};
}

}  // namespace

// Builds the key that the grant tables use and that a call's command must equal: "core:window"
// with "close" gives "window.close", and "updater" with "check" gives "updater.check".
std::string command_key(std::string_view manifest_name, std::string_view command) {
  std::string_view group = manifest_name;
  if (group.starts_with(kShellPrefix)) group.remove_prefix(kShellPrefix.size());
  std::string key(group);
  key += '.';
  key += command;
  return key;
}

// Sets need no visit, since they only refer to permissions and add no commands of their own.
std::vector<std::string> catalogue_command_keys(const ManifestMap& manifests) {
  std::set<std::string> keys;
  for (const auto& [name, manifest] : manifests) {
    for (const auto& [id, permission] : manifest.permissions) {
      for (const std::string& command : permission.allowed_commands) keys.insert(command_key(name, command));
      for (const std::string& command : permission.denied_commands) keys.insert(command_key(name, command));
    }
  }
  return {keys.begin(), keys.end()};
}

Result<ResolvedCommands> resolve_commands(const ManifestMap& manifests, std::string_view reference) {
  std::set<std::string> allowed;
  std::set<std::string> denied;
  // At the top level there is no surrounding manifest to fall back on, so a bare name is refused
  // before collect runs with an empty one.
  if (reference.find(':') == std::string_view::npos)
    return make_error("permission \"" + std::string(reference) + "\" does not name its manifest");
  if (Status status = collect(manifests, reference, {}, 0, allowed, denied); !status)
    return std::move(status).take_error();
  return ResolvedCommands{{allowed.begin(), allowed.end()}, {denied.begin(), denied.end()}};
}

Result<std::vector<std::string>> resolve_allowed_commands(const ManifestMap& manifests,
                                                          std::string_view reference) {
  auto resolved = resolve_commands(manifests, reference);
  if (!resolved) return std::move(resolved).take_error();
  // The denied keys are dropped here, so a command in this list may also be denied by the same
  // reference.
  return std::move(resolved->allowed);
}

}  // namespace zorvane::manifest
