#pragma once

#include "platform/win_error.hpp"

namespace zorvane::platform {

// The default playback device's master volume and mute.
class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;

  // Scalar volume from 0.0 to 1.0.
  virtual WinResult<float> volume() = 0;
  virtual WinStatus set_volume(float level) = 0;
  virtual WinResult<bool> muted() = 0;
  virtual WinStatus set_muted(bool muted) = 0;
};

}  // namespace zorvane::platform
