/*
 * Checks that audio outputs are ranked out through an environment variable only when no playback
 * device or sound server is found and the user has not set the variable. Each row builds its own
 * dev and run folders from ordinary files, so the sound hardware of the test machine plays no
 * part.
 */
#include "shell/gtk/sound_output.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/temp_folder.hpp"

namespace zorvane::shell::gtk {
namespace {

std::optional<std::string> ranks() {
  const char* value = std::getenv(kPluginRankVariable);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(SoundOutput, OutputsRankedOutOnlyWithoutDeviceOrServerAndNeverOverTheUsersRanks) {
  struct Case {
    std::vector<std::string> files;  // made under a fresh folder: dev/... and run/...
    bool server_named;
    const char* preset;
    bool output;
    std::optional<std::string> after;
  };
  const std::string ranked_out = kNoAudioOutputRanks;
  // The last letter of an ALSA PCM node gives its direction: pcmC1D3p plays, on card 1 and device
  // 3, while pcmC0D0c captures and so does not count as an output.
  const Case cases[] = {
      {{}, false, nullptr, false, ranked_out},
      // A capture-only card and ALSA's control and timer nodes play nothing.
      {{"dev/controlC0", "dev/pcmC0D0c", "dev/timer"}, false, nullptr, false, ranked_out},
      {{"dev/pcmC1D3p"}, false, nullptr, true, std::nullopt},
      {{"run/pulse/native"}, false, nullptr, true, std::nullopt},
      {{"run/pipewire-0"}, false, nullptr, true, std::nullopt},
      {{}, true, nullptr, true, std::nullopt},
      {{}, false, "openalsink:MAX", false, "openalsink:MAX"},
  };
  for (const Case& c : cases) {
    zorvane::testing::TempFolder root;
    std::filesystem::create_directories(root.path() / "dev");
    std::filesystem::create_directories(root.path() / "run");
    for (const auto& file : c.files) {
      std::filesystem::create_directories((root.path() / file).parent_path());
      std::ofstream(root.path() / file).put('\n');
    }
    if (c.preset != nullptr)
      setenv(kPluginRankVariable, c.preset, 1);
    else
      unsetenv(kPluginRankVariable);
    const SoundPlaces places{root.path() / "dev", root.path() / "run", c.server_named};
    const std::string label = c.files.empty() ? std::string("-") : c.files.front();
    EXPECT_EQ(has_sound_output(places), c.output) << label;
    // The call reports true just when it wrote the ranks itself. In the last row there is no
    // output either, but the preset makes it return false and stays openalsink:MAX.
    EXPECT_EQ(apply_sound_environment(places), !c.output && c.preset == nullptr) << label;
    EXPECT_EQ(ranks(), c.after) << label;
  }
  // No runtime folder known: only the devices count.
  unsetenv(kPluginRankVariable);
  EXPECT_FALSE(has_sound_output({"/nonexistent-snd", "", false}));
  unsetenv(kPluginRankVariable);
}

}  // namespace
}  // namespace zorvane::shell::gtk
