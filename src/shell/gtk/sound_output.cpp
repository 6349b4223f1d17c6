/*
 * Checks for a playback device or a sound server and, if there is neither, sets the GStreamer
 * ranks that rule the real audio outputs out.
 */
#include "shell/gtk/sound_output.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace zorvane::shell::gtk {

namespace {

bool present(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

// ALSA names a playback device pcmC<card>D<device>p; a trailing c is capture.
bool has_playback_device(const std::filesystem::path& devices) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with('p')) return true;
  }
  return false;
}

}  // namespace

bool has_sound_output(const SoundPlaces& places) {
  if (places.server_named || has_playback_device(places.devices)) return true;
  // Without this, the joined paths would be relative and looked up in the working directory.
  if (places.runtime.empty()) return false;
  return present(places.runtime / "pulse" / "native") || present(places.runtime / "pipewire-0");
}

bool apply_sound_environment(const SoundPlaces& places) {
  // Ranks the user set win even when empty, and false is returned then.
  if (std::getenv(kPluginRankVariable) != nullptr || has_sound_output(places)) return false;
  setenv(kPluginRankVariable, kNoAudioOutputRanks, 0);
  return true;
}

// Fills the places from the environment; a PULSE_SERVER that is set counts without being
// contacted.
bool apply_sound_environment() {
  SoundPlaces places;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) places.runtime = runtime;
  places.server_named = std::getenv("PULSE_SERVER") != nullptr;
  return apply_sound_environment(places);
}

}  // namespace zorvane::shell::gtk
