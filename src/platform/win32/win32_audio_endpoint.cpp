/*
 * Wraps the Core Audio calls that read and set the default output's volume and mute. COM pointers
 * leave as integer ComObject values, and each answer carries the HRESULT as an unsigned code. The
 * path runs from initialize through the enumerator and the device to the volume object, each made
 * from the one before. The caller releases every object it received, before uninitialize.
 */
#include <windows.h>
// After windows.h, which they need.
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include "platform/win32/win32_desktop.hpp"

namespace zorvane::platform::win32 {

namespace {

// Casts without any check, so the caller must name the interface the object was made as; as_object
// is the exact reverse.
template <typename Interface>
Interface* as_interface(ComObject object) {
  return reinterpret_cast<Interface*>(static_cast<std::uintptr_t>(object));
}

template <typename Interface>
ComObject as_object(Interface* pointer) {
  return static_cast<ComObject>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::uint32_t code(HRESULT result) { return static_cast<std::uint32_t>(result); }

// A call on an object the endpoint never handed out.
constexpr std::uint32_t kNoObject = 0x80004003u;  // E_POINTER

}  // namespace

std::uint32_t Win32AudioEndpoint::initialize() {
  // A thread that already has this mode gets S_FALSE, which is a success and needs its own
  // uninitialize too.
  return code(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

ComAnswer<ComObject> Win32AudioEndpoint::create_device_enumerator() {
  IMMDeviceEnumerator* enumerator = nullptr;
  const HRESULT result =
      ::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                         reinterpret_cast<void**>(&enumerator));
  // When creation fails the pointer is null, so the object is 0 and the next step answers
  // kNoObject.
  return {code(result), as_object(enumerator)};
}

ComAnswer<ComObject> Win32AudioEndpoint::default_render_endpoint(ComObject enumerator) {
  if (enumerator == 0) return {kNoObject, 0};
  IMMDevice* device = nullptr;
  const HRESULT result =
      as_interface<IMMDeviceEnumerator>(enumerator)->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  return {code(result), as_object(device)};
}

ComAnswer<ComObject> Win32AudioEndpoint::activate_endpoint_volume(ComObject device) {
  if (device == 0) return {kNoObject, 0};
  IAudioEndpointVolume* volume = nullptr;
  const HRESULT result = as_interface<IMMDevice>(device)->Activate(
      __uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&volume));
  return {code(result), as_object(volume)};
}

std::uint32_t Win32AudioEndpoint::set_master_volume_scalar(ComObject volume, float level) {
  if (volume == 0) return kNoObject;
  // The level is a fraction from 0.0 to 1.0, so 0.25 is a quarter of the slider; the call rejects
  // values outside that range.
  return code(as_interface<IAudioEndpointVolume>(volume)->SetMasterVolumeLevelScalar(level, nullptr));
}

std::uint32_t Win32AudioEndpoint::set_mute(ComObject volume, bool mute) {
  if (volume == 0) return kNoObject;
  return code(as_interface<IAudioEndpointVolume>(volume)->SetMute(mute ? TRUE : FALSE, nullptr));
}

ComAnswer<float> Win32AudioEndpoint::master_volume_scalar(ComObject volume) {
  // The 0.0 here is only a filler, so the code has to be checked before the level is used.
  if (volume == 0) return {kNoObject, 0.0f};
  float level = 0.0f;
  const HRESULT result = as_interface<IAudioEndpointVolume>(volume)->GetMasterVolumeLevelScalar(&level);
  return {code(result), level};
}

ComAnswer<std::int32_t> Win32AudioEndpoint::mute(ComObject volume) {
  if (volume == 0) return {kNoObject, 0};
  BOOL muted = FALSE;
  const HRESULT result = as_interface<IAudioEndpointVolume>(volume)->GetMute(&muted);
  return {code(result), static_cast<std::int32_t>(muted)};
}

void Win32AudioEndpoint::release(ComObject object) {
  // Zero is ignored, so the result of a failed step can be passed in as it is.
  if (object != 0) as_interface<IUnknown>(object)->Release();
}

void Win32AudioEndpoint::uninitialize() { ::CoUninitialize(); }

}  // namespace zorvane::platform::win32
