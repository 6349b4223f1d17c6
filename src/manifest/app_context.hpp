#pragma once

// The application context: the constant data the shell is built from. It is
// assembled once at start-up by generate_context() and only read afterwards.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "manifest/command_grant.hpp"
#include "manifest/permissions.hpp"

namespace zorvane::manifest {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty when none
  std::string build;        // empty when none

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_slug;
};

// Sizes are logical pixels, as the window declaration states them.
struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // relative to the application's own origin
  std::string title;
  bool center = false;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool resizable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool focus = true;
  bool focusable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool use_https_scheme = false;
  bool incognito = false;
  bool javascript_disabled = false;
  bool browser_extensions_enabled = false;
};

struct BuildConfig {
  std::string dev_url;        // used by a development build only
  std::string frontend_dist;  // relative to the configuration folder
};

struct BundleConfig {
  std::vector<std::string> icons;
  // Windows resources (written for a Windows build, compiled only there).
  std::string file_version;  // "a.b.c.d"
  std::string company_name;
  std::string file_description;
  std::string product_name;
  std::string product_version;
  int icon_group_id = 0;
  std::vector<std::string> icon_images;  // "WxH", in resource order
};

// A 32-bit RGBA image, rows top to bottom.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// One embedded front-end file, already decompressed.
struct Asset {
  std::string bytes;
  std::string mime_type;
  // Hash sources ("'sha256-...'") that complete the content security policy
  // when this page is served; empty for files that are not pages.
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;
};

// Looks an embedded asset up by its absolute path ("/index.html"): nothing
// for a path that is not embedded, an error for one whose stored bytes cannot
// be read back. Must be safe to call from any thread.
using FindAsset = std::function<Result<std::optional<Asset>>(std::string_view path)>;

// What the embedding step hands to generate_context().
struct EmbeddedAssets {
  FindAsset find_asset;  // empty: no assets (tests)
  std::optional<Icon> window_icon;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  std::string content_security_policy;
  // The project's release repository address (ends with "/"); the update
  // feeds of both channels are paths under it.
  std::string release_repository;
  BuildConfig build;
  BundleConfig bundle;
  // Plug-in name -> configuration; only "updater" has one.
  std::map<std::string, nlohmann::json> plugins;
};

struct AppContext {
  AppConfig config;
  PackageInfo package_info;
  ManifestMap permission_manifests;
  CommandGrant command_grant;
  std::optional<Icon> window_icon;
  FindAsset find_asset;
};

}  // namespace zorvane::manifest
