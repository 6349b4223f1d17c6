// The application's identity, window, security policy and updater
// configuration, compared with the values the program must be built with.

#include <gtest/gtest.h>
#include <sodium.h>

#include "manifest/generate_context.hpp"

namespace zorvane::manifest {
namespace {

// Generates the context anew and throws if that fails. GoogleTest reports the exception as a
// failure of the calling test, so callers need no check of their own.
AppContext context() {
  auto built = generate_context({});
  if (!built) throw std::runtime_error(built.error());
  return std::move(built).value();
}

// The version appears here as text, as parsed numbers and as the four-part file version with a
// trailing .0. A release that changes it has to change all of them together.
TEST(Identity, ProductVersionIdentifierAndPackage) {
  const AppContext c = context();
  EXPECT_EQ(c.config.product_name, "Zorvane");
  EXPECT_EQ(c.config.version, "0.4.2");
  EXPECT_EQ(c.config.identifier, "com.halvorn.zorvane");
  EXPECT_EQ(c.package_info.name, "Zorvane");
  EXPECT_EQ(c.package_info.version, (SemanticVersion{0, 4, 2, "", ""}));
  EXPECT_EQ(c.package_info.authors, "Halvorn");
  EXPECT_EQ(c.package_info.description, "A floating Zorvane radial quick-access launcher for Windows");
  EXPECT_EQ(c.package_info.package_slug, "zorvane");

  const BundleConfig& b = c.config.bundle;
  EXPECT_EQ(b.file_version, "0.4.2.0");
  EXPECT_EQ(b.company_name, "Halvorn");
  EXPECT_EQ(b.file_description, "Zorvane");
  EXPECT_EQ(b.product_name, "Zorvane");
  EXPECT_EQ(b.product_version, "0.4.2");
  EXPECT_EQ(b.icon_group_id, 32512);
  // Vectors compare in order, so moving an icon fails the test just as a missing one would.
  EXPECT_EQ(b.icon_images,
            (std::vector<std::string>{"32x32", "16x16", "24x24", "48x48", "64x64", "256x256"}));
  EXPECT_EQ(b.icons, (std::vector<std::string>{"icons/32x32.png", "icons/64x64.png", "icons/128x128.png",
                                               "icons/128x128@2x.png", "icons/icon.ico"}));
}

TEST(MainWindow, DeclarationDiffersFromTheDefaultsExactlyAsAsked) {
  // The window settings are copied out because the context is a temporary that is gone after this
  // statement.
  const WindowConfig w = context().config.main_window;
  // The thirteen settings the configuration changes.
  EXPECT_TRUE(w.center);
  EXPECT_EQ(w.width, 156.0);
  EXPECT_EQ(w.height, 156.0);
  EXPECT_EQ(w.min_width, 120.0);
  EXPECT_EQ(w.min_height, 120.0);
  EXPECT_FALSE(w.resizable);
  EXPECT_EQ(w.title, "Zorvane");
  EXPECT_TRUE(w.transparent);
  // The window is created hidden and appears only once something shows it.
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_TRUE(w.skip_taskbar);
  EXPECT_FALSE(w.shadow);
  // Defaults the program relies on.
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_TRUE(w.focus && w.focusable);
  EXPECT_TRUE(w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized);
  EXPECT_TRUE(w.drag_drop_enabled);
  // One condition covers all five switches, so a failure here does not say which of them was
  // turned on.
  EXPECT_FALSE(w.zoom_hotkeys_enabled || w.use_https_scheme || w.incognito || w.javascript_disabled ||
               w.browser_extensions_enabled);
}

// The policy is compared as one string, spaces and semicolons included. Inline styles are
// permitted but inline scripts are not: 'unsafe-inline' stands under style-src alone, and
// script-src admits only the application's own files.
TEST(Security, ContentSecurityPolicyIsTheSixDirectivesInOrder) {
  EXPECT_EQ(context().config.content_security_policy,
            "default-src 'self' customprotocol: asset:; "
            "img-src 'self' asset: data: blob:; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; "
            "connect-src 'self' ipc: http://ipc.localhost; "
            "font-src 'self' data:");
}

TEST(Build, SettingsAndReleaseRepository) {
  const AppConfig config = context().config;
  EXPECT_EQ(config.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(config.build.frontend_dist, "../dist");
  // The closing slash matters: the feed endpoint is formed by appending a relative path directly
  // to this address.
  EXPECT_EQ(config.release_repository, "https://127.0.0.1:47811/halvorn/zorvane/");
}

// Decodes strictly: nothing is skipped, and without an end pointer libsodium refuses text it
// cannot consume completely. A line break must therefore be removed before the call.
std::string base64_decode(const std::string& text) {
  // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
  // large enough. It is cut to the real length afterwards.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error("not base64");
  out.resize(length);
  return out;
}

// Unpacks the configured key in two steps, because the setting is the base64 form of a whole key
// file that itself contains a base64 line. Fatal assertions guard each step, since the next one
// slices the result.
TEST(Updater, IsTheOnlyPluginConfigurationAndCarriesAMinisignPublicKey) {
  const AppConfig config = context().config;
  ASSERT_EQ(config.plugins.size(), 1u);
  const nlohmann::json& updater = config.plugins.at("updater");
  // The JSON object keeps its keys sorted, so the expected list is alphabetical whatever the order
  // in the configuration.
  std::vector<std::string> keys;
  for (const auto& item : updater.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  EXPECT_EQ(updater["endpoints"],
            nlohmann::json::array({config.release_repository + "releases/latest/download/latest.json"}));
  EXPECT_EQ(updater["windows"], (nlohmann::json{{"installMode", "passive"}}));

  const std::string pubkey = updater["pubkey"].get<std::string>();
  // The comment line has 39 characters of text, a 16-digit id and a newline, 56 in all. The key
  // line adds 56 characters and a newline. These 113 bytes encode to 38 groups of four, which is
  // 152.
  ASSERT_EQ(pubkey.size(), 152u);
  const std::string file = base64_decode(pubkey);
  const std::size_t newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const std::string comment = file.substr(0, newline);
  ASSERT_TRUE(comment.starts_with("untrusted comment: minisign public key "));
  const std::string key_id = comment.substr(comment.rfind(' ') + 1);
  ASSERT_EQ(key_id.size(), 16u);

  std::string key_line = file.substr(newline + 1);
  ASSERT_TRUE(key_line.ends_with('\n'));
  // The decoder would reject the newline, so it is taken off after its presence has been
  // confirmed.
  key_line.pop_back();
  const std::string key = base64_decode(key_line);
  // Two bytes name the algorithm, eight are the key id, and 32 are the Ed25519 public key.
  ASSERT_EQ(key.size(), 2u + 8u + 32u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  // The comment names the key id as minisign prints it: the 8 bytes read as
  // a little-endian number, in upper-case hexadecimal.
  char printed[17];
  unsigned long long id = 0;
  // The id occupies bytes 2 to 9. Starting at 9 puts the last byte on top: 01 02 03 04 05 06 07 08
  // gives 0807060504030201. The cast to unsigned char keeps bytes of 0x80 and above from being
  // sign-extended over the bits already collected.
  for (int i = 9; i >= 2; --i) id = (id << 8) | static_cast<unsigned char>(key[static_cast<std::size_t>(i)]);
  // Padding to 16 digits keeps leading zeros, and the terminator makes the buffer 17 long.
  std::snprintf(printed, sizeof printed, "%016llX", id);
  EXPECT_EQ(key_id, printed);
}

TEST(SemanticVersions, ParseOrRefuse) {
  struct Case {
    const char* text;
    bool ok;
    SemanticVersion version;
  };
  // The refused texts each break one rule: too few or too many parts, a leading zero, a letter, an
  // empty suffix after the hyphen or plus, no text, and a number beyond 64 bits.
  const Case cases[] = {
      {"0.4.2", true, {0, 4, 2, "", ""}},
      {"1.0.0-beta.1+build.7", true, {1, 0, 0, "beta.1", "build.7"}},
      {"10.20.30", true, {10, 20, 30, "", ""}},
      {"0.4", false, {}},
      {"0.4.2.0", false, {}},
      {"01.4.2", false, {}},
      {"0.4.x", false, {}},
      {"0.4.2-", false, {}},
      {"0.4.2+", false, {}},
      {"", false, {}},
      {"99999999999999999999.0.0", false, {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_semantic_version(c.text);
    EXPECT_EQ(parsed.ok(), c.ok) << c.text;
    // The value may be read only from a successful parse. The mismatch itself is already reported
    // above, and the loop goes on to the next text.
    if (c.ok && parsed.ok()) {
      EXPECT_EQ(parsed.value(), c.version) << c.text;
    }
  }
}

TEST(AppConfigData, BrokenConfigurationsFailWithAClearMessage) {
  const std::string good(builtin_manifest_data().app_config);
  // The unchanged configuration must parse first; otherwise the cases below could fail for a
  // reason unrelated to their edit.
  ASSERT_TRUE(parse_app_config(good));
  // Changes the first occurrence in a copy of the good text. The searched text must match the
  // embedded file to the space. If it is not found, replacing at npos throws, so a case can never
  // run on an unmodified configuration.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string message_part;
  };
  // Each edit leaves valid JSON behind, so the parser gets past the syntax to the field in
  // question. Removing productName takes its comma along for that reason.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "expected a JSON object"},
      {replaced("\"http://localhost:1420/\"", "\"localhost:1420\""), "development server address"},
      {replaced("\"version\": \"0.4.2\"", "\"version\": \"0.4\""), "invalid version"},
      {replaced("\"title\": \"Zorvane\"", "\"title\": 5"), "\"title\" must be a string"},
      {replaced("\"productName\": \"Zorvane\",", ""), "\"productName\" is missing"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_app_config(c.text);
    // The error may be read only from a failed parse, so an unexpected success ends the test here.
    ASSERT_FALSE(parsed) << c.message_part;
    EXPECT_NE(parsed.error().find(c.message_part), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace zorvane::manifest
