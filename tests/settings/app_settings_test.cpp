/*
 * Checks that settings records own their contents, so that changing one copy cannot reach another.
 */
#include "settings/app_settings.hpp"

#include <gtest/gtest.h>

namespace zorvane::settings {
namespace {

TEST(AppSettingsDefaults, CopiesShareNothing) {
  AppSettings a = default_settings();
  AppSettings b = default_settings();
  EXPECT_EQ(a, b);
  a.favorite_apps.push_back("C:\\Apps\\one.exe");
  a.favorite_shortcuts["x"] = "Ctrl+Alt+X";
  EXPECT_TRUE(b.favorite_apps.empty());
  EXPECT_TRUE(b.favorite_shortcuts.empty());

  AppSettings source = default_settings();
  source.workspaces.push_back(Workspace{"id", "Work", {WorkspaceApp{"C:\\a.exe", {"-x"}}}, std::nullopt});
  AppSettings copy = clone_settings(source);
  EXPECT_EQ(copy, source);
  // Goes three containers deep, from workspace to app to arguments, where a shallow copy would
  // still share data.
  copy.workspaces.front().apps.front().arguments.clear();
  EXPECT_EQ(source.workspaces.front().apps.front().arguments.size(), 1u);
}

}  // namespace
}  // namespace zorvane::settings
