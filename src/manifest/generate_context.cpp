/*
 * Runs the parsing steps over the built-in data in order, stops at the first error, and moves each
 * result into the context. The embedded assets are taken over last, unexamined.
 */
#include "manifest/generate_context.hpp"

#include <utility>

namespace zorvane::manifest {

Result<AppContext> generate_context(EmbeddedAssets assets) {
  const ManifestData& data = builtin_manifest_data();
  AppContext context;

  auto config = parse_app_config(data.app_config);
  if (!config) return make_error(config.error());
  context.config = std::move(config).value();

  auto package = package_info_from_config(data.app_config);
  if (!package) return make_error(package.error());
  context.package_info = std::move(package).value();

  auto manifests = parse_permission_manifests(data.permission_manifests);
  if (!manifests) return make_error(manifests.error());
  context.permission_manifests = std::move(manifests).value();

  // Needs the catalogue stored just above, since the capability's references are resolved against
  // it.
  auto grant = build_command_grant(context.permission_manifests, data.main_capability);
  if (!grant) return make_error(grant.error());
  context.command_grant = std::move(grant).value();

  context.window_icon = std::move(assets.window_icon);
  context.find_asset = std::move(assets.find_asset);
  return context;
}

}  // namespace zorvane::manifest
