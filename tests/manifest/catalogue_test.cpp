// The permission catalogue and the command grant derived from it.

#include <gtest/gtest.h>

#include <set>

#include "manifest/generate_context.hpp"

namespace zorvane::manifest {
namespace {

// The context is built once and shared, as the tests only read it. Returning a reference lets them
// hold on to the maps inside for as long as they run.
const AppContext& built_context() {
  static const AppContext built = [] {
    auto c = generate_context({});
    if (!c) throw std::runtime_error(c.error());
    return std::move(c).value();
  }();
  return built;
}

// Collects into a set because an allow permission and its deny twin name the same command. The
// dialog manifest shows the effect: ten permissions, but only three commands.
std::set<std::string> commands_of(const PermissionManifest& manifest) {
  std::set<std::string> out;
  for (const auto& [id, p] : manifest.permissions) {
    out.insert(p.allowed_commands.begin(), p.allowed_commands.end());
    out.insert(p.denied_commands.begin(), p.denied_commands.end());
  }
  return out;
}

TEST(Catalogue, HoldsTheSixteenManifestsWithTheirCounts) {
  struct Row {
    const char* name;
    std::size_t permissions;
    std::size_t commands;
    std::size_t default_members;
  };
  // The rows must stand in the map's iteration order, since the loop pairs them by position. The
  // core row has no permissions of its own; its nine default members are the default sets of other
  // manifests.
  const Row rows[] = {
      {"autostart", 6, 3, 3},
      {"core", 0, 0, 9},
      {"core:application", 30, 15, 8},
      {"core:event", 8, 4, 4},
      {"core:image", 10, 5, 5},
      {"core:menu", 44, 22, 22},
      {"core:path", 16, 8, 8},
      {"core:resources", 2, 1, 1},
      {"core:tray", 24, 12, 12},
      {"core:webview", 36, 18, 4},
      {"core:window", 156, 78, 28},
      {"dialog", 10, 3, 3},
      {"global_shortcut", 10, 5, 0},
      {"log", 2, 1, 1},
      {"process", 4, 2, 2},
      {"updater", 8, 4, 4},
  };
  const ManifestMap& map = built_context().permission_manifests;
  // A fatal check, because the loop below indexes the 16 rows once for each manifest.
  ASSERT_EQ(map.size(), 16u);
  std::size_t i = 0;
  std::size_t total = 0;
  for (const auto& [name, manifest] : map) {
    const Row& row = rows[i++];
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(manifest.permissions.size(), row.permissions) << name;
    EXPECT_EQ(commands_of(manifest).size(), row.commands) << name;
    // The default set is optional, so its presence is confirmed before it is dereferenced.
    ASSERT_TRUE(manifest.default_set) << name;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->permissions.size(), row.default_members) << name;
    EXPECT_TRUE(manifest.permission_sets.empty()) << name;
    EXPECT_FALSE(manifest.global_scope_schema) << name;
    total += manifest.permissions.size();
  }
  // The total guards against an edit that changes a manifest and its row together.
  EXPECT_EQ(total, 366u);
}

// Checks that every permission either allows or denies exactly one command and has a counterpart
// doing the opposite for the same command.
TEST(Catalogue, PermissionsComeInAllowDenyPairsWithoutScopesOrPlatforms) {
  for (const auto& [name, manifest] : built_context().permission_manifests) {
    std::size_t allows = 0;
    std::size_t denies = 0;
    for (const auto& [id, p] : manifest.permissions) {
      EXPECT_EQ(p.identifier, id);
      EXPECT_FALSE(p.scope.allow || p.scope.deny || p.platforms || p.version || p.description) << id;
      // Requiring the other list to be empty excludes a permission that allows and denies at once.
      const bool allow = p.allowed_commands.size() == 1 && p.denied_commands.empty();
      const bool deny = p.denied_commands.size() == 1 && p.allowed_commands.empty();
      ASSERT_TRUE(allow || deny) << name << " " << id;
      (allow ? allows : denies)++;
      // Only the first hyphen separates the prefix, so allow-shell-version leads to
      // deny-shell-version.
      const std::string twin = (allow ? "deny-" : "allow-") + id.substr(id.find('-') + 1);
      ASSERT_TRUE(manifest.permissions.contains(twin)) << name << " " << id;
      const Permission& other = manifest.permissions.at(twin);
      // The opposite lists of the two permissions are compared, which ties them by command and not
      // merely by name.
      EXPECT_EQ(allow ? other.denied_commands : other.allowed_commands,
                allow ? p.allowed_commands : p.denied_commands);
    }
    EXPECT_EQ(allows, denies) << name;
  }
}

TEST(Catalogue, DefaultSetsStandForTheirCommands) {
  const ManifestMap& map = built_context().permission_manifests;
  EXPECT_EQ(
      map.at("core").default_set->permissions,
      (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                "core:webview:default", "core:application:default", "core:image:default",
                                "core:resources:default", "core:menu:default", "core:tray:default"}));
  // The nine sets contribute 8 paths, 4 events, 28 window, 4 webview, 8 application, 5 image, 1
  // resources, 22 menu and 12 tray commands, 92 together. The number stays right only while the
  // sets share no command.
  EXPECT_EQ(resolve_allowed_commands(map, "core:default")->size(), 92u);
  // An empty default set resolves successfully to no commands; it is not treated as an unknown
  // name.
  EXPECT_TRUE(resolve_allowed_commands(map, "global_shortcut:default")->empty());
  EXPECT_EQ(map.at("core:application").default_set->permissions,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-shell-version",
                                      "allow-identifier", "allow-bundle-type", "allow-register-listener",
                                      "allow-remove-listener", "allow-supports-multiple-windows"}));
  EXPECT_EQ(map.at("dialog").default_set->permissions,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
  // Resolved commands come back sorted, whereas the set lists message, save, open.
  EXPECT_EQ(*resolve_allowed_commands(map, "dialog:default"),
            (std::vector<std::string>{"dialog.message", "dialog.open", "dialog.save"}));
  // Asking and confirming have no commands of their own. Both stand for dialog.message, so denying
  // confirm also denies plain messages.
  for (const char* ask : {"dialog:allow-ask", "dialog:allow-confirm"})
    EXPECT_EQ(*resolve_allowed_commands(map, ask), std::vector<std::string>{"dialog.message"}) << ask;
  EXPECT_EQ(resolve_commands(map, "dialog:deny-confirm")->denied, std::vector<std::string>{"dialog.message"});
  // "allow-new" is three different permissions; only its manifest tells which.
  EXPECT_EQ(*resolve_allowed_commands(map, "core:image:allow-new"), std::vector<std::string>{"image.new"});
  EXPECT_EQ(*resolve_allowed_commands(map, "core:tray:allow-new"), std::vector<std::string>{"tray.new"});
  EXPECT_FALSE(resolve_allowed_commands(map, "allow-new"));
}

// The 95 commands are the 92 of core:default plus dragging, open and save. Changing a default set
// or the capability shifts these numbers.
TEST(Grant, AllowsExactlyTheNinetyFiveCommandsToTheLocalMainWindow) {
  const CommandGrant& grant = built_context().command_grant;
  ASSERT_EQ(grant.allowed_commands.size(), 95u);
  EXPECT_TRUE(grant.denied_commands.empty());
  EXPECT_TRUE(grant.command_scopes.empty());
  EXPECT_TRUE(grant.global_scopes.empty());
  EXPECT_FALSE(grant.check_app_commands);

  std::map<std::string, int> per_group;
  for (const auto& [key, entries] : grant.allowed_commands) {
    // The group is the text before the first dot, so window.start_dragging counts under window.
    per_group[key.substr(0, key.find('.'))]++;
    // A single entry per command means that no permission was granted twice for it.
    ASSERT_EQ(entries.size(), 1u) << key;
    const GrantEntry& entry = entries.front();
    EXPECT_EQ(entry.context.kind, OriginKind::local);
    ASSERT_EQ(entry.window_patterns.size(), 1u);
    EXPECT_EQ(entry.window_patterns.front().text(), "main");
    EXPECT_TRUE(entry.webview_patterns.empty());
    EXPECT_FALSE(entry.scope_ref);
  }
  // Window has 29 rather than the 28 of its default set because start_dragging is added
  // separately. Dialog has two of three, as message is left out.
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"application", 8},
                                                   {"dialog", 2},
                                                   {"event", 4},
                                                   {"image", 5},
                                                   {"menu", 22},
                                                   {"path", 8},
                                                   {"resources", 1},
                                                   {"tray", 12},
                                                   {"webview", 4},
                                                   {"window", 29}}));

  // The same keys, derived: the shell's default set, dragging, open and save.
  auto expected = *resolve_allowed_commands(built_context().permission_manifests, "core:default");
  for (const char* extra : {"window.start_dragging", "dialog.open", "dialog.save"})
    expected.emplace_back(extra);
  // The additions were appended at the end, while the grant's keys come out in sorted order.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> keys;
  for (const auto& [key, entries] : grant.allowed_commands) keys.push_back(key);
  EXPECT_EQ(keys, expected);
  // Neither command was asked for. Granting dialog:default instead of open and save alone would
  // bring in dialog.message.
  EXPECT_FALSE(grant.allowed_commands.contains("dialog.message"));
  EXPECT_FALSE(grant.allowed_commands.contains("window.set_position"));
}

// Varies one property at a time from an allowed call: the window label, the origin, the command,
// and its spelling.
TEST(Grant, MatchesOnlyLocalCallsFromExactlyMain) {
  const CommandGrant& grant = built_context().command_grant;
  const Origin local{OriginKind::local, "zorvane://localhost/index.html"};
  const Origin remote{OriginKind::remote, "https://example.com/"};
  struct Case {
    const char* command;
    const char* window;
    const Origin* origin;
    bool allowed;
  };
  // Labels and commands are compared with case, and main matches the whole label, so main2 is
  // refused. The command get_settings has no entry in the grant, so the lookup returns nothing for
  // it.
  const Case cases[] = {
      {"window.start_dragging", "main", &local, true}, {"dialog.open", "main", &local, true},
      {"dialog.open", "Main", &local, false},          {"dialog.open", "main2", &local, false},
      {"dialog.open", "main", &remote, false},         {"dialog.message", "main", &local, false},
      {"Dialog.open", "main", &local, false},          {"get_settings", "main", &local, false},
  };
  for (const Case& c : cases) {
    // The window's label is passed for both label fields, as for a window that holds a single
    // webview of the same name.
    const CallSite call{c.command, c.window, c.window, *c.origin};
    EXPECT_EQ(!matching_grant_entries(grant, call).empty(), c.allowed) << c.command << " from " << c.window;
  }
}

// The default set allows message, open and save, and the second permission denies message again.
// For tool-1 that leaves open working and message refused, although both permissions name the
// latter.
TEST(Grant, ADenyTakesPrecedenceAndPatternsUseWildcards) {
  const ManifestMap& map = built_context().permission_manifests;
  auto grant = build_command_grant(map, R"({"windows": ["tool-*"],
      "permissions": ["dialog:default", "dialog:deny-message"]})");
  ASSERT_TRUE(grant) << grant.error();
  const Origin local{OriginKind::local, ""};
  EXPECT_TRUE(matching_grant_entries(*grant, {"dialog.open", "tool-1", "tool-1", local}).size() == 1);
  // The pattern tool-* does not cover main, so even an allowed command finds no entry there.
  EXPECT_TRUE(matching_grant_entries(*grant, {"dialog.open", "main", "main", local}).empty());
  EXPECT_TRUE(matching_grant_entries(*grant, {"dialog.message", "tool-1", "tool-1", local}).empty());
}

TEST(CatalogueData, BrokenDataFailsWithAClearMessage) {
  // A member without a manifest prefix is looked up in its own manifest, which is why the message
  // names it x:allow-missing.
  const std::string_view broken_member = R"({"name": "x", "defaultSet": {"identifier": "default",
      "permissions": ["allow-missing"]}, "permissions": []})";
  // The two entries are identical, yet the repeated identifier alone is an error.
  const std::string_view duplicate = R"({"name": "x", "permissions": [
      {"identifier": "allow-a", "allow": ["a"], "deny": []}, {"identifier": "allow-a", "allow": ["a"], "deny": []}]})";
  // This text is well formed by itself. Only together with the next one does a:default lead to
  // b:default and back, so both have to be passed in one call.
  const std::string_view loop_a = R"({"name": "a", "defaultSet": {"identifier": "default",
      "permissions": ["b:default"]}, "permissions": []})";
  const std::string_view loop_b = R"({"name": "b", "defaultSet": {"identifier": "default",
      "permissions": ["a:default"]}, "permissions": []})";
  struct Case {
    std::vector<std::string_view> texts;
    const char* message_part;
  };
  const Case cases[] = {
      {{broken_member}, "\"x:allow-missing\" is not in the manifest \"x\""},
      {{duplicate}, "permission \"allow-a\" is listed twice"},
      {{loop_a, loop_b}, "refers to itself"},
      {{"not json"}, "not valid JSON"},
      {{R"({"permissions": []})"}, "\"name\" is missing"},
  };
  for (const Case& c : cases) {
    // All texts of a case are parsed together, since references between manifests can be checked
    // only when the whole set is known.
    const auto parsed = parse_permission_manifests(c.texts);
    ASSERT_FALSE(parsed) << c.message_part;
    EXPECT_NE(parsed.error().find(c.message_part), std::string::npos) << parsed.error();
  }
  // The catalogue is intact here and the fault lies in the capability. The text before the last
  // colon names the manifest, so core:nothing:default is reported as the unknown manifest
  // core:nothing.
  const auto unknown =
      build_command_grant(built_context().permission_manifests,
                          R"({"windows": ["main"], "permissions": ["core:nothing:default"]})");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("unknown manifest \"core:nothing\""), std::string::npos) << unknown.error();
}

}  // namespace
}  // namespace zorvane::manifest
