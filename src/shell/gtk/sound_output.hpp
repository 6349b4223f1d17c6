#pragma once

// Where the web view's audio plays. GStreamer's automatic audio sink, which
// WebKit plays the page's cues through, tries every audio output it knows
// when the first cue plays; on a machine without a sound device each one
// fails and writes its failure to the terminal (ALSA's and OpenAL's lines on
// every start). Without a sound server or a playback device the shell ranks
// those outputs out, so the page's audio goes silently to GStreamer's
// stand-in sink; where either exists nothing changes.

#include <filesystem>

namespace zorvane::shell::gtk {

inline constexpr const char* kPluginRankVariable = "GST_PLUGIN_FEATURE_RANK";
inline constexpr const char* kNoAudioOutputRanks =
    "pulsesink:NONE,pipewiresink:NONE,alsasink:NONE,openalsink:NONE,jackaudiosink:NONE,oss4sink:NONE,"
    "osssink:NONE";

struct SoundPlaces {
  std::filesystem::path devices = "/dev/snd";
  // The user's runtime folder (XDG_RUNTIME_DIR), where the sound servers
  // keep their sockets; empty when unknown.
  std::filesystem::path runtime;
  // PULSE_SERVER names a sound server elsewhere.
  bool server_named = false;
};

// Whether sound can play: an ALSA playback device, or a PulseAudio or
// PipeWire server.
bool has_sound_output(const SoundPlaces& places);

// Ranks the audio outputs out when there is no sound output, unless the user
// set the ranks already. Call before the first web context exists and before
// other threads start. Returns whether it did.
bool apply_sound_environment(const SoundPlaces& places);
bool apply_sound_environment();

}  // namespace zorvane::shell::gtk
