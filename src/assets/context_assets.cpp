/*
 * Wraps an asset source and an icon as the values the application context takes. A requested path
 * is first looked up and decompressed, then given a MIME type from its extension. An HTML page
 * also gets its hash records, split into script and style lists.
 */
#include "assets/context_assets.hpp"

#include <memory>

namespace zorvane::assets {

manifest::EmbeddedAssets assets_for_context(AssetSource source, IconImage icon) {
  // The callback outlives this call, so it holds the source through a shared pointer, and copies
  // of it use one table.
  auto shared = std::make_shared<const AssetSource>(std::move(source));
  manifest::EmbeddedAssets out;
  out.find_asset = [shared](std::string_view path) -> Result<std::optional<manifest::Asset>> {
    auto found = shared->find_asset(path);
    if (!found) return std::move(found).take_error();
    if (!found->has_value()) return std::optional<manifest::Asset>();
    manifest::Asset asset;
    asset.bytes = std::move(**found);
    asset.mime_type = std::string(content_type_for(path));
    if (asset.mime_type == "text/html") {
      for (CspHashRecord& record : shared->page_csp_hashes(path)) {
        (record.kind == CspHashKind::script ? asset.script_hashes : asset.style_hashes)
            .push_back(std::move(record.source));
      }
    }
    return std::optional<manifest::Asset>(std::move(asset));
  };
  out.window_icon = manifest::Icon{icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}};
  return out;
}

manifest::EmbeddedAssets embedded_assets_for_context() {
  return assets_for_context(embedded_asset_source(), default_window_icon());
}

}  // namespace zorvane::assets
