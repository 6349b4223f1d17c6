#pragma once

// The system's master volume and mute on the default playback device. Every
// command does its COM work on a worker thread of its own with its own
// apartment and objects, and answers with the state read back afterwards.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/audio_endpoint.hpp"

namespace zorvane::system {

inline constexpr std::string_view kVolumeRangeText = "Master volume must be between 0 and 100.";
inline constexpr std::string_view kAudioThreadStoppedText =
    "The Windows audio service thread stopped unexpectedly.";
inline constexpr std::string_view kAudioThreadNotStartedPrefix =
    "The Windows audio service thread could not start: ";

struct SystemAudioState {
  std::uint8_t level = 0;
  bool muted = false;
  bool operator==(const SystemAudioState&) const = default;
};

inline constexpr std::uint8_t kMuteUnchanged = 2;

// What a setting command asks of the worker.
struct AudioRequest {
  bool volume_given = false;
  std::uint8_t level = 0;                      // read only when volume_given
  std::uint8_t mute_request = kMuteUnchanged;  // 0 unmute, 1 mute, 2 leave
};

using AudioResult = Result<SystemAudioState>;

// The worker bodies: the endpoint steps in order, released on every path.
AudioResult apply_master_audio(platform::AudioEndpoint& endpoint, const AudioRequest& request);
AudioResult read_master_audio(platform::AudioEndpoint& endpoint);

// Each runs its body on a new worker thread and waits for it.
AudioResult run_audio_request(platform::AudioEndpoint& endpoint, const AudioRequest& request);
AudioResult run_audio_read(platform::AudioEndpoint& endpoint);

// The three commands' work; a level above 100 never reaches the endpoint.
AudioResult set_system_volume(platform::AudioEndpoint& endpoint, std::uint8_t level);
AudioResult set_system_muted(platform::AudioEndpoint& endpoint, bool muted);

// The scalar as a percentage: clamped to 0..1, multiplied in 32-bit float,
// rounded half away from zero; NaN gives 0.
std::uint8_t level_from_scalar(float scalar);

// {"level":N,"muted":B}
std::string serialize_system_audio(const SystemAudioState& state);

}  // namespace zorvane::system
