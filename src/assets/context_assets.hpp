#pragma once

// Hands the embedded front end and window icon to the application context in
// the form the manifest module takes them.

#include "assets/embedded_assets.hpp"
#include "manifest/app_context.hpp"

namespace zorvane::assets {

// find_asset answers from the embedded table; pages carry their hash records.
// A stored stream that fails to decompress is reported on standard error and
// found as nothing.
manifest::EmbeddedAssets embedded_assets_for_context();

// The same over any source (tests build small tables of their own).
manifest::EmbeddedAssets assets_for_context(AssetSource source, IconImage icon);

}  // namespace zorvane::assets
