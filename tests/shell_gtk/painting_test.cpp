/*
 * Checks that apply_painting_environment sets the CPU painting variable to "1" only when it is
 * unset and the folder holds no render node. An existing value stays as it is, even an empty one.
 * The rows share one temporary folder and the process environment.
 */
#include "shell/gtk/painting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/temp_folder.hpp"

namespace zorvane::shell::gtk {
namespace {

std::optional<std::string> cpu_painting() {
  const char* value = std::getenv(kCpuPaintingVariable);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(Painting, CpuPaintingOnlyWithoutARenderNodeAndNeverOverTheUsersChoice) {
  zorvane::testing::TempFolder dri;
  const auto missing = dri.path() / "absent";
  struct Case {
    const char* preset;
    bool render_node;
    bool cpu;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {nullptr, false, true, "1"}, {nullptr, true, false, std::nullopt},
      {"0", false, false, "0"},  // the user's GPU choice stands
      {"1", true, true, "1"},      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    if (c.preset != nullptr)
      setenv(kCpuPaintingVariable, c.preset, 1);
    else
      unsetenv(kCpuPaintingVariable);
    // The file stays in the shared folder for later rows, which is why rows without a render node
    // are given the missing path instead.
    if (c.render_node) std::ofstream(dri.path() / "renderD128").put('\n');
    const auto folder = c.render_node ? dri.path() : missing;
    EXPECT_EQ(has_render_node(folder), c.render_node);
    EXPECT_EQ(apply_painting_environment(folder), c.cpu) << (c.preset ? c.preset : "-") << c.render_node;
    EXPECT_EQ(cpu_painting(), c.after);
  }
  unsetenv(kCpuPaintingVariable);
}

}  // namespace
}  // namespace zorvane::shell::gtk
