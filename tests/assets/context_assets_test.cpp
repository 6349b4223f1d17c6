/*
 * Checks the bundle of assets handed to the window context: a lookup that gives a file with its
 * type and hashes, and the window icon. The lookup has three outcomes that must stay apart: a
 * found asset, an ok result holding nothing for an unknown path, and an error for an entry whose
 * bytes cannot be decoded.
 */
#include "assets/context_assets.hpp"

#include <gtest/gtest.h>

namespace zorvane::assets {
namespace {

TEST(ContextAssets, PagesCarryTheirHashRecordsByKind) {
  const auto assets = embedded_assets_for_context();
  ASSERT_TRUE(assets.find_asset);
  auto found = assets.find_asset("/index.html");
  ASSERT_TRUE(found.ok() && found->has_value());
  const auto& page = *found;
  EXPECT_EQ(page->mime_type, "text/html");
  ASSERT_EQ(page->script_hashes.size(), 1u);
  EXPECT_EQ(page->script_hashes[0], embedded_asset_source().page_csp_hashes("/index.html")[0].source);
  EXPECT_TRUE(page->style_hashes.empty());

  auto found_logo = assets.find_asset("/branding/zorvane-logo.png");
  ASSERT_TRUE(found_logo.ok() && found_logo->has_value());
  const auto& logo = *found_logo;
  EXPECT_EQ(logo->mime_type, "image/png");
  EXPECT_TRUE(logo->script_hashes.empty());
  auto missing = assets.find_asset("/not/there");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());

  ASSERT_TRUE(assets.window_icon);
  EXPECT_EQ(assets.window_icon->width, 32u);
  const IconImage icon = default_window_icon();
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), assets.window_icon->rgba.begin(),
                         assets.window_icon->rgba.end()));
}

TEST(ContextAssets, ABrokenStreamIsAnErrorNotAMissingFile) {
  static const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
  // The 10 is the decompressed size the entry claims. With a single slot, a hash taken modulo the
  // slot count is 0, so the path reaches this entry under seed 0.
  static const AssetEntry entries[] = {{"/index.html", garbage, 10}};
  static const std::int32_t slots[] = {0};
  const auto assets =
      assets_for_context(AssetSource(AssetTable{0, slots, entries}, {}, {}), default_window_icon());
  auto found = assets.find_asset("/index.html");
  ASSERT_FALSE(found.ok());
  EXPECT_FALSE(found.error().empty());
}

}  // namespace
}  // namespace zorvane::assets
