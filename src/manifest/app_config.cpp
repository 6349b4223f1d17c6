/*
 * Turns the application's JSON manifest into typed configuration and checks what other code relies
 * on. parse_app_config and package_info_from_config each parse the text on their own and can be
 * called in either order. Inside them bad data is thrown as ManifestDataError, which lets the
 * nested reads stay free of error tests, and both functions turn it into a failed Result at their
 * end. parse_semantic_version reports through Result directly and serves both. Exceptions of other
 * types are not caught here.
 */
#include <charconv>
#include <string>

#include "manifest/generate_context.hpp"
#include "manifest/json_fields.hpp"

namespace zorvane::manifest {
namespace {

using detail::bool_member;
using detail::ManifestDataError;
using detail::member;
using detail::number_member;
using detail::optional_member;
using detail::optional_number;
using detail::optional_string;
using detail::string_list;
using detail::string_member;

constexpr std::string_view kWhat = "application configuration";

// For the three version numbers: "0" and "10" pass, while "01" and an empty part fail. A sign or a
// letter fails as well.
bool is_numeric_identifier(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part)
    if (c < '0' || c > '9') return false;
  return part.size() == 1 || part.front() != '0';
}

bool is_dot_separated_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches an empty part wherever it stands, so ".a", "a..b" and "a." are all refused.
    if (part.empty()) return false;
    for (char c : part) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Only what a configured address needs: http or https, a host, an optional
// port and path.
bool is_http_url(std::string_view text) {
  // rest is what follows the scheme; the lengths 7 and 8 are those of the two prefixes, which are
  // matched in lower case only.
  std::string_view rest;
  if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  // The host and port end at the first "/", "?" or "#". Without one, end is npos and the substr
  // takes the whole rest.
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  // Refuses an address without a host, and one with a user name before it.
  if (authority.empty() || authority.find_first_of(" @") != std::string_view::npos) return false;
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    unsigned value = 0;
    const auto parsed = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so comparing ptr with the end is
    // what refuses "80a". A number too large for unsigned is reported in ec, and the last test
    // limits the rest to 65535.
    if (port.empty() || parsed.ec != std::errc() || parsed.ptr != port.data() + port.size() || value > 65535)
      return false;
    authority = authority.substr(0, colon);
  }
  // Tested again because cutting off the port can leave nothing, as with ":80".
  return !authority.empty();
}

// Reads one window declaration on top of a default WindowConfig. Most members pass w's own current
// value as the fallback, so a default is changed in WindowConfig and not here. label and title
// have no fallback.
WindowConfig window_from_json(const nlohmann::json& json) {
  constexpr std::string_view what = "window declaration";
  WindowConfig w;
  w.label = string_member(json, "label", what);
  w.title = string_member(json, "title", what);
  w.url = optional_string(json, "url", what).value_or(w.url);
  w.create = bool_member(json, "create", w.create, what);
  w.center = bool_member(json, "center", w.center, what);
  w.width = number_member(json, "width", w.width, what);
  w.height = number_member(json, "height", w.height, what);
  // The minimum sizes have no fallback value, so "not declared" stays distinct from a minimum of
  // 0.
  w.min_width = optional_number(json, "minWidth", what);
  w.min_height = optional_number(json, "minHeight", what);
  w.resizable = bool_member(json, "resizable", w.resizable, what);
  w.transparent = bool_member(json, "transparent", w.transparent, what);
  w.visible = bool_member(json, "visible", w.visible, what);
  w.decorations = bool_member(json, "decorations", w.decorations, what);
  w.always_on_top = bool_member(json, "alwaysOnTop", w.always_on_top, what);
  w.skip_taskbar = bool_member(json, "skipTaskbar", w.skip_taskbar, what);
  w.shadow = bool_member(json, "shadow", w.shadow, what);
  w.focus = bool_member(json, "focus", w.focus, what);
  w.focusable = bool_member(json, "focusable", w.focusable, what);
  w.maximizable = bool_member(json, "maximizable", w.maximizable, what);
  w.minimizable = bool_member(json, "minimizable", w.minimizable, what);
  w.closable = bool_member(json, "closable", w.closable, what);
  w.fullscreen = bool_member(json, "fullscreen", w.fullscreen, what);
  w.maximized = bool_member(json, "maximized", w.maximized, what);
  w.drag_drop_enabled = bool_member(json, "dragDropEnabled", w.drag_drop_enabled, what);
  w.zoom_hotkeys_enabled = bool_member(json, "zoomHotkeysEnabled", w.zoom_hotkeys_enabled, what);
  w.use_https_scheme = bool_member(json, "useHttpsScheme", w.use_https_scheme, what);
  w.incognito = bool_member(json, "incognito", w.incognito, what);
  w.javascript_disabled = bool_member(json, "javascriptDisabled", w.javascript_disabled, what);
  w.browser_extensions_enabled =
      bool_member(json, "browserExtensionsEnabled", w.browser_extensions_enabled, what);
  // Checked after reading, so it covers declared sizes and defaults alike; 0 is refused too.
  if (w.width <= 0 || w.height <= 0) throw ManifestDataError("window declaration: the size must be positive");
  return w;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text;
  // The build part is cut off first because it may itself contain "-": "1.2.3+a-b" has the build
  // "a-b" and no pre-release.
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!is_dot_separated_identifiers(version.build))
      return make_error("invalid build part in version \"" + std::string(text) + "\"");
  }
  // Splits at the first dash, so later ones belong to the pre-release: "1.2.3-rc-1" gives "rc-1".
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!is_dot_separated_identifiers(version.pre_release))
      return make_error("invalid pre-release part in version \"" + std::string(text) + "\"");
  }
  // The pointers let one loop fill major, minor and patch in the order they are written.
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  std::size_t start = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.', start);
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos))
      return make_error("version \"" + std::string(text) + "\" is not major.minor.patch");
    const std::string_view part = core.substr(start, last ? std::string_view::npos : dot - start);
    const auto parsed = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
    // Both tests are needed: from_chars would accept "3a" as 3 and "03" as 3, which
    // is_numeric_identifier refuses, while only ec reveals a number too large for 64 bits.
    if (!is_numeric_identifier(part) || parsed.ec != std::errc())
      return make_error("version \"" + std::string(text) + "\" has an invalid number \"" + std::string(part) +
                        "\"");
    // After the third number dot is npos and this wraps to 0, which does no harm because the loop
    // ends there.
    start = dot + 1;
  }
  return version;
}

Result<AppConfig> parse_app_config(std::string_view json_text) {
  try {
    const nlohmann::json doc = detail::parse_document(json_text, kWhat);
    AppConfig config;
    config.product_name = string_member(doc, "productName", kWhat);
    config.version = string_member(doc, "version", kWhat);
    config.identifier = string_member(doc, "identifier", kWhat);
    // Only the validity matters here; config.version keeps the text as written, and
    // package_info_from_config supplies the parsed form.
    if (!parse_semantic_version(config.version))
      throw ManifestDataError("application configuration: invalid version");

    const nlohmann::json& app = member(doc, "app", kWhat);
    const nlohmann::json& windows = member(app, "windows", kWhat);
    // The array test and the count come before front(), which needs an element. A second window is
    // refused instead of being silently dropped.
    if (!windows.is_array() || windows.size() != 1)
      throw ManifestDataError("application configuration: exactly one window must be declared");
    config.main_window = window_from_json(windows.front());

    const nlohmann::json& security = member(app, "security", kWhat);
    // Joins the directives into one policy text with "; " between them and none at the end: "a"
    // and "b" give "a; b". An empty list gives an empty text.
    std::string csp;
    for (const std::string& directive : string_list(security, "csp", "security settings")) {
      if (!csp.empty()) csp += "; ";
      csp += directive;
    }
    config.content_security_policy = csp;

    config.release_repository = string_member(doc, "releaseRepository", kWhat);
    // The feed paths are appended straight to this address, so the closing "/" is required. https
    // is required because Updater::build refuses any other feed address.
    if (!config.release_repository.starts_with("https://") || !config.release_repository.ends_with("/"))
      throw ManifestDataError(
          "application configuration: \"releaseRepository\" must be an https address ending in /");

    const nlohmann::json& build = member(doc, "build", kWhat);
    config.build.dev_url = string_member(build, "devUrl", "build settings");
    config.build.frontend_dist = string_member(build, "frontendDist", "build settings");
    // Checked here so that a mistyped development address fails when the manifest is read, with
    // the address in the message.
    if (!is_http_url(config.build.dev_url))
      throw ManifestDataError("build settings: the development server address \"" + config.build.dev_url +
                              "\" is not a valid URL");

    const nlohmann::json& bundle = member(doc, "bundle", kWhat);
    config.bundle.icons = string_list(bundle, "icon", "bundle settings");
    const nlohmann::json& resources = member(bundle, "windowsResources", "bundle settings");
    constexpr std::string_view res = "Windows resources";
    config.bundle.file_version = string_member(resources, "fileVersion", res);
    config.bundle.company_name = string_member(resources, "companyName", res);
    config.bundle.file_description = string_member(resources, "fileDescription", res);
    config.bundle.product_name = string_member(resources, "productName", res);
    config.bundle.product_version = string_member(resources, "productVersion", res);
    // The number is read with 0 as the fallback and then cast to int, which drops any fraction.
    config.bundle.icon_group_id = static_cast<int>(number_member(resources, "iconGroup", 0, res));
    config.bundle.icon_images = string_list(resources, "iconImages", res);

    // "plugins" may be left out, and config.plugins then stays empty. When present it must be an
    // object, since its keys become the plugin names; the values are kept as raw JSON without a
    // check.
    if (const nlohmann::json* plugins = optional_member(doc, "plugins", kWhat)) {
      if (!plugins->is_object())
        throw ManifestDataError("application configuration: \"plugins\" must be an object");
      for (const auto& [name, value] : plugins->items()) config.plugins.emplace(name, value);
    }
    return config;
  } catch (const ManifestDataError& error) {
    // Hands the text of the exception on as the error, so callers see a Result and never a
    // ManifestDataError.
    return make_error(error.what());
  }
}

Result<PackageInfo> package_info_from_config(std::string_view json_text) {
  try {
    const nlohmann::json doc = detail::parse_document(json_text, kWhat);
    const nlohmann::json& package = member(doc, "package", kWhat);
    constexpr std::string_view what = "package information";
    PackageInfo info;
    // The name and version come from the top level, the same members parse_app_config reads; the
    // other fields come from the "package" object, which that function does not look at.
    info.name = string_member(doc, "productName", kWhat);
    auto version = parse_semantic_version(string_member(doc, "version", kWhat));
    // This failure is already a Result error, so it is returned directly and keeps the exact
    // reason, such as the number that was refused.
    if (!version) return make_error(version.error());
    info.version = std::move(version).value();
    info.authors = string_member(package, "authors", what);
    info.description = string_member(package, "description", what);
    info.package_slug = string_member(package, "slug", what);
    return info;
  } catch (const ManifestDataError& error) {
    return make_error(error.what());
  }
}

}  // namespace zorvane::manifest
