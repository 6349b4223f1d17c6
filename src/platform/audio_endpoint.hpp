#pragma once

// The default playback device's master volume and mute, as the Core Audio
// calls hand them out: each step answers an HRESULT, objects are released one
// by one and the apartment is left by a call of its own, so the caller's
// clean-up order is visible to tests.

#include <cstdint>

namespace zorvane::platform {

// A COM object the endpoint handed out; 0 is none.
using ComObject = std::uint64_t;

template <typename T>
struct ComAnswer {
  std::uint32_t hresult = 0;
  T value{};
};

class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;

  // CoInitializeEx in the multithreaded apartment.
  virtual std::uint32_t initialize() = 0;
  // The MMDeviceEnumerator; a success may come without an object.
  virtual ComAnswer<ComObject> create_device_enumerator() = 0;
  // The default render endpoint for the console role.
  virtual ComAnswer<ComObject> default_render_endpoint(ComObject enumerator) = 0;
  // The device's IAudioEndpointVolume; a success may come without an object.
  virtual ComAnswer<ComObject> activate_endpoint_volume(ComObject device) = 0;
  virtual std::uint32_t set_master_volume_scalar(ComObject volume, float level) = 0;
  virtual std::uint32_t set_mute(ComObject volume, bool mute) = 0;
  virtual ComAnswer<float> master_volume_scalar(ComObject volume) = 0;
  // The BOOL the endpoint answers: any non-zero value is muted.
  virtual ComAnswer<std::int32_t> mute(ComObject volume) = 0;
  virtual void release(ComObject object) = 0;
  // CoUninitialize.
  virtual void uninitialize() = 0;
};

}  // namespace zorvane::platform
