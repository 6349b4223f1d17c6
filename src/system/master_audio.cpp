/*
 * Reads or changes the master volume and mute of the default playback device and reports the state
 * afterwards. The set and read entry points pass their work through on_worker, so the COM calls
 * run on a separate thread while the caller waits for the reply. There run_steps climbs from
 * initialisation through enumerator and device to the volume interface, and AudioSession holds
 * each object so that an early return still releases it. A failing step ends the chain with its
 * own message; changes already made are not undone.
 */
#include "system/master_audio.hpp"

#include <cmath>
#include <optional>

#include "platform/win_error.hpp"
#include "system/worker_thread.hpp"

namespace zorvane::system {

namespace {

using platform::ComObject;

Error step_failed(std::string_view prefix, std::uint32_t hresult) {
  return make_error(std::string(prefix) + platform::describe_hresult(hresult));
}

// Releases what was obtained, in the order volume, device, enumerator, then
// leaves the apartment; built only after a successful initialisation.
class AudioSession {
 public:
  explicit AudioSession(platform::AudioEndpoint& endpoint) : endpoint_(endpoint) {}
  // Zero marks an object that was never obtained, so a chain that broke halfway releases only what
  // it has. Leaving the apartment comes last because the objects must go while COM is still
  // initialised on this thread.
  ~AudioSession() {
    if (volume != 0) endpoint_.release(volume);
    if (device != 0) endpoint_.release(device);
    if (enumerator != 0) endpoint_.release(enumerator);
    endpoint_.uninitialize();
  }
  // A copy would release the same objects and leave the apartment a second time.
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  ComObject enumerator = 0;
  ComObject device = 0;
  ComObject volume = 0;

 private:
  platform::AudioEndpoint& endpoint_;
};

// Steps 1 to 4, then the request's changes, then the two reads.
AudioResult run_steps(platform::AudioEndpoint& endpoint, const std::optional<AudioRequest>& request) {
  using platform::hresult_failed;
  if (const auto hr = endpoint.initialize(); hresult_failed(hr))
    return step_failed("Windows audio could not initialize: ", hr);
  AudioSession session(endpoint);

  const auto enumerator = endpoint.create_device_enumerator();
  // Stored before the check, so an object that came with a failing code would still be released. A
  // success code with a null object also counts as a failure.
  session.enumerator = enumerator.value;
  if (hresult_failed(enumerator.hresult) || enumerator.value == 0)
    return step_failed("Windows audio devices are unavailable: ", enumerator.hresult);

  const auto device = endpoint.default_render_endpoint(session.enumerator);
  session.device = device.value;
  if (hresult_failed(device.hresult) || device.value == 0)
    return step_failed("No default Windows playback device was found: ", device.hresult);

  const auto volume = endpoint.activate_endpoint_volume(session.device);
  session.volume = volume.value;
  if (hresult_failed(volume.hresult) || volume.value == 0)
    return step_failed("The Windows volume endpoint is unavailable: ", volume.hresult);

  if (request) {
    if (request->volume_given) {
      const float scalar = static_cast<float>(request->level) / 100.0f;
      if (const auto hr = endpoint.set_master_volume_scalar(session.volume, scalar); hresult_failed(hr))
        return step_failed("Could not set master volume: ", hr);
      // Level 0 leaves the mute flag as it was. Above 0 the unmute follows the volume change, so
      // sound returns at the new level rather than the old one.
      if (request->level != 0) {
        if (const auto hr = endpoint.set_mute(session.volume, false); hresult_failed(hr))
          return step_failed("Could not unmute master audio: ", hr);
      }
    }
    if (request->mute_request != kMuteUnchanged) {
      if (const auto hr = endpoint.set_mute(session.volume, request->mute_request == 1); hresult_failed(hr))
        return step_failed("Could not change mute state: ", hr);
    }
  }

  const auto scalar = endpoint.master_volume_scalar(session.volume);
  if (hresult_failed(scalar.hresult)) return step_failed("Could not read master volume: ", scalar.hresult);
  const auto mute = endpoint.mute(session.volume);
  if (hresult_failed(mute.hresult)) return step_failed("Could not read mute state: ", mute.hresult);
  return SystemAudioState{level_from_scalar(scalar.value), mute.value != 0};
}

// The body's reply crosses threads through outcome, captured by reference, so this relies on
// run_worker returning only once the thread has ended.
AudioResult on_worker(const std::function<AudioResult()>& body) {
  std::optional<AudioResult> outcome;
  auto ended = run_worker([&] { outcome.emplace(body()); });
  if (!ended) return make_error(std::string(kAudioThreadNotStartedPrefix) + ended.error());
  if (ended.value() == WorkerEnd::stopped_unexpectedly || !outcome)
    return make_error(std::string(kAudioThreadStoppedText));
  return std::move(*outcome);
}

}  // namespace

std::uint8_t level_from_scalar(float scalar) {
  // NaN fails both comparisons of the clamp and would reach the integer cast, which is undefined
  // for it.
  if (std::isnan(scalar)) return 0;
  const float clamped = scalar < 0.0f ? 0.0f : (scalar > 1.0f ? 1.0f : scalar);
  const float percent = clamped * 100.0f;
  // A scalar of 0.125 gives 12.5 and so level 13.
  return static_cast<std::uint8_t>(std::round(percent));
}

AudioResult apply_master_audio(platform::AudioEndpoint& endpoint, const AudioRequest& request) {
  return run_steps(endpoint, request);
}

AudioResult read_master_audio(platform::AudioEndpoint& endpoint) { return run_steps(endpoint, std::nullopt); }

AudioResult run_audio_request(platform::AudioEndpoint& endpoint, const AudioRequest& request) {
  return on_worker([&] { return apply_master_audio(endpoint, request); });
}

AudioResult run_audio_read(platform::AudioEndpoint& endpoint) {
  return on_worker([&] { return read_master_audio(endpoint); });
}

AudioResult set_system_volume(platform::AudioEndpoint& endpoint, std::uint8_t level) {
  if (level > 100) return make_error(std::string(kVolumeRangeText));
  return run_audio_request(endpoint, AudioRequest{true, level, kMuteUnchanged});
}

AudioResult set_system_muted(platform::AudioEndpoint& endpoint, bool muted) {
  return run_audio_request(endpoint, AudioRequest{false, 0, static_cast<std::uint8_t>(muted ? 1 : 0)});
}

std::string serialize_system_audio(const SystemAudioState& state) {
  return "{\"level\":" + std::to_string(state.level) + ",\"muted\":" + (state.muted ? "true" : "false") + "}";
}

}  // namespace zorvane::system
