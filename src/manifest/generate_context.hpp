#pragma once

// Assembles the application context from the manifest data built into the
// program and the embedded front-end assets.

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "manifest/app_context.hpp"

namespace zorvane::manifest {

// Built once, on the context-creation thread. Fails only when the data built
// into the program is broken, which start-up treats as fatal.
Result<AppContext> generate_context(EmbeddedAssets assets);

// The steps of generate_context, fed with text so tests can give them bad data.
Result<AppConfig> parse_app_config(std::string_view json_text);
Result<PackageInfo> package_info_from_config(std::string_view json_text);
Result<SemanticVersion> parse_semantic_version(std::string_view text);
// One JSON text per manifest; the map orders them by name.
Result<ManifestMap> parse_permission_manifests(const std::vector<std::string_view>& json_texts);
// The grant of one capability file, resolved against the catalogue.
Result<CommandGrant> build_command_grant(const ManifestMap& manifests, std::string_view capability_json);

// The manifest data built into the program.
struct ManifestData {
  std::string_view app_config;
  std::vector<std::string_view> permission_manifests;
  std::string_view main_capability;
};
const ManifestData& builtin_manifest_data();

}  // namespace zorvane::manifest
