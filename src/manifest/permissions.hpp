#pragma once

// The permission catalogue: one manifest per command group of the shell and
// per plug-in service, each listing allow/deny permissions and a default set.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zorvane::manifest {

struct Scopes {
  std::optional<std::vector<nlohmann::json>> allow;
  std::optional<std::vector<nlohmann::json>> deny;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  Scopes scope;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
  std::optional<std::string> description;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Identifiers of this manifest, or "<manifest>:<identifier>" of another.
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;
};

// Keyed by manifest name ("autostart", "core", "core:window", "dialog", ...).
using ManifestMap = std::map<std::string, PermissionManifest>;

// The command key of a manifest's command: "core:window" + "start_dragging"
// gives "window.start_dragging", "dialog" + "open" gives "dialog.open".
std::string command_key(std::string_view manifest_name, std::string_view command);

// Every command key that some manifest of the catalogue lists.
std::vector<std::string> catalogue_command_keys(const ManifestMap& manifests);

// The command keys a permission or set reference allows. References are
// "<manifest>:<identifier>" ("core:default", "core:window:allow-start-dragging");
// "default" names the manifest's default set.
struct ResolvedCommands {
  std::vector<std::string> allowed;  // command keys, sorted
  std::vector<std::string> denied;
};
Result<ResolvedCommands> resolve_commands(const ManifestMap& manifests, std::string_view reference);
Result<std::vector<std::string>> resolve_allowed_commands(const ManifestMap& manifests,
                                                          std::string_view reference);

}  // namespace zorvane::manifest
