// The simulated desktop's master audio endpoint, desktop background and
// lock-screen personalisation.

#include <filesystem>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"
#include "platform/unicode_units.hpp"

namespace zorvane::platform::sim {

namespace {

// The HRESULT a scripted fault stands for.
std::uint32_t hresult_of(const WinError& error) { return error.code; }

constexpr std::uint32_t kEInvalidArg = 0x80070057u;
// The answer to a handle that is unknown, already released or of the wrong kind.
constexpr std::uint32_t kEPointer = 0x80004003u;

}  // namespace

// The caller must hold mutex_. Audio and runtime objects share one counter and one table, so a
// handle belongs to one kind only.
ComObject SimulatedDesktop::new_object(std::string kind, std::u16string path) {
  const ComObject handle = ++next_object_;
  objects_[handle] = SimObject{std::move(kind), std::move(path)};
  return handle;
}

// The kind check takes the place of an interface type: a "device" handle passed where
// "endpoint_volume" is wanted gives null. The pointer leads into objects_, so use it only under
// the lock and before the object is erased.
const SimulatedDesktop::SimObject* SimulatedDesktop::object(ComObject handle, std::string_view kind) const {
  auto it = objects_.find(handle);
  if (it == objects_.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

// Gives one entry per logged call, so a thread that made three of them appears three times.
std::vector<std::thread::id> SimulatedDesktop::call_threads() const {
  std::lock_guard lock(mutex_);
  std::vector<std::thread::id> threads;
  threads.reserve(calls_.ring.size());
  calls_.each([&](const LoggedCall& call) { threads.push_back(call.thread); });
  return threads;
}

SimAudio SimulatedDesktop::audio_state() const {
  std::lock_guard lock(mutex_);
  return scenario_.audio;
}

// Counts audio and runtime objects together. A caller that released each handle it was given
// leaves the count where it was before.
std::size_t SimulatedDesktop::live_objects() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

std::u16string SimulatedDesktop::desktop_wallpaper() const {
  std::lock_guard lock(mutex_);
  return wallpaper_;
}

std::u16string SimulatedDesktop::lock_screen_image() const {
  std::lock_guard lock(mutex_);
  return lock_screen_image_;
}

// ----- Audio endpoint -----

std::uint32_t SimulatedDesktop::initialize() {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("co_initialize", "")) return hresult_of(*fault);
  return 0;
}

// First link of a chain: the enumerator gives a device, and the device gives the endpoint volume
// that the volume and mute calls need. Each link is an object of its own with its own release, and
// releasing an earlier one leaves the later ones usable.
ComAnswer<ComObject> SimulatedDesktop::create_device_enumerator() {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("create_device_enumerator", "")) return {hresult_of(*fault), 0};
  return {0, new_object("device_enumerator")};
}

ComAnswer<ComObject> SimulatedDesktop::default_render_endpoint(ComObject enumerator) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("default_render_endpoint", "")) return {hresult_of(*fault), 0};
  if (object(enumerator, "device_enumerator") == nullptr) return {kEPointer, 0};
  // Tested after the handle, so a bad enumerator gives kEPointer even when there is no playback
  // device.
  if (!scenario_.audio.has_playback_device) return {hresult_from_win32(win_code::element_not_found), 0};
  return {0, new_object("device")};
}

ComAnswer<ComObject> SimulatedDesktop::activate_endpoint_volume(ComObject device) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("activate_endpoint_volume", "")) return {hresult_of(*fault), 0};
  if (object(device, "device") == nullptr) return {kEPointer, 0};
  return {0, new_object("endpoint_volume")};
}

std::uint32_t SimulatedDesktop::set_master_volume_scalar(ComObject volume, float level) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("set_master_volume_scalar", std::to_string(level))) return hresult_of(*fault);
  if (object(volume, "endpoint_volume") == nullptr) return kEPointer;
  // Written as a negated range so that NaN is rejected too: both comparisons are false for it, and
  // the negation makes the test true. The ends 0.0 and 1.0 are accepted.
  if (!(level >= 0.0f && level <= 1.0f)) return kEInvalidArg;
  scenario_.audio.scalar = level;
  return 0;
}

std::uint32_t SimulatedDesktop::set_mute(ComObject volume, bool mute) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("set_mute", mute ? "true" : "false")) return hresult_of(*fault);
  if (object(volume, "endpoint_volume") == nullptr) return kEPointer;
  // The level is left alone, so unmuting brings back the volume set before.
  scenario_.audio.muted = mute;
  return 0;
}

ComAnswer<float> SimulatedDesktop::master_volume_scalar(ComObject volume) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("master_volume_scalar", "")) return {hresult_of(*fault), 0.0f};
  if (object(volume, "endpoint_volume") == nullptr) return {kEPointer, 0.0f};
  return {0, scenario_.audio.scalar};
}

ComAnswer<std::int32_t> SimulatedDesktop::mute(ComObject volume) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("mute", "")) return {hresult_of(*fault), 0};
  if (object(volume, "endpoint_volume") == nullptr) return {kEPointer, 0};
  return {0, scenario_.audio.muted ? 1 : 0};
}

void SimulatedDesktop::release(ComObject handle) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(handle);
  // The kind has to be read before the erase below. The result of enter() is not used, so a fault
  // does not keep the object alive, and an unknown handle is still passed on as "unknown".
  enter("release", it == objects_.end() ? "unknown" : it->second.kind);
  if (it != objects_.end()) objects_.erase(it);
}

// Leaves objects_ untouched, so objects not yet released still count in live_objects.
void SimulatedDesktop::uninitialize() {
  std::lock_guard lock(mutex_);
  enter("co_uninitialize", "");
}

// ----- Desktop background -----

SystemCallAnswer SimulatedDesktop::set_desktop_wallpaper(const std::u16string& path_with_nul,
                                                         std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  std::u16string path = path_with_nul;
  // The path must end in a NUL, and just one is stripped. An empty string therefore fails, while a
  // lone NUL passes and stores an empty wallpaper path.
  const bool terminated = !path.empty() && path.back() == u'\0';
  if (terminated) path.pop_back();
  if (auto fault = enter("set_desktop_wallpaper", log_text(path) + "," + std::to_string(flags)))
    return {false, fault->code};
  if (!terminated) return {false, win_code::invalid_parameter};
  // The path is stored without checking that the file exists; flags appear only in the text given
  // to enter().
  wallpaper_ = path;
  return {true, 0};
}

// ----- Lock-screen personalisation -----

RuntimeAnswer SimulatedDesktop::runtime_initialize() {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("ro_initialize", "")) return {fault->code, fault->message, 0};
  return {};
}

// Succeeds even for a file that does not exist, because the path is only recorded here;
// await_storage_file does the check.
RuntimeAnswer SimulatedDesktop::storage_file_from_path(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("storage_file_from_path", log_text(path))) return {fault->code, fault->message, 0};
  return {0, {}, new_object("file_operation", path)};
}

RuntimeAnswer SimulatedDesktop::await_storage_file(ComObject operation) {
  std::lock_guard lock(mutex_);
  // Looked up before enter() so that the path can go into the call's text. A fault still takes
  // precedence over the error for a bad handle.
  const SimObject* pending = object(operation, "file_operation");
  if (auto fault = enter("await_storage_file", pending != nullptr ? log_text(pending->path) : ""))
    return {fault->code, fault->message, 0};
  if (pending == nullptr) return {kEPointer, {}, 0};
  const std::u16string path = pending->path;
  // A path starting with "/" is checked on the real disk, and other paths in the simulated files.
  // In both cases it has to be a file, not a directory.
  const bool exists = path.starts_with(u"/")
                          ? std::filesystem::is_regular_file(platform::utf8_from_units(path))
                          : files_.is_file(path);
  if (!exists) return {hresult_from_win32(win_code::file_not_found), {}, 0};
  // The operation is not used up: it keeps its own handle, which needs its own release.
  return {0, {}, new_object("storage_file", path)};
}

RuntimeAnswer SimulatedDesktop::set_lock_screen_image_file(ComObject file) {
  std::lock_guard lock(mutex_);
  const SimObject* found = object(file, "storage_file");
  if (auto fault = enter("set_lock_screen_image_file", found != nullptr ? log_text(found->path) : ""))
    return {fault->code, fault->message, 0};
  if (found == nullptr) return {kEPointer, {}, 0};
  // The image has not changed yet; the action only carries the path to await_lock_screen_action.
  return {0, {}, new_object("lock_screen_action", found->path)};
}

RuntimeAnswer SimulatedDesktop::await_lock_screen_action(ComObject action) {
  std::lock_guard lock(mutex_);
  const SimObject* pending = object(action, "lock_screen_action");
  if (auto fault = enter("await_lock_screen_action", pending != nullptr ? log_text(pending->path) : ""))
    return {fault->code, fault->message, 0};
  if (pending == nullptr) return {kEPointer, {}, 0};
  // This is the step that makes the new image visible to lock_screen_image.
  lock_screen_image_ = pending->path;
  return {};
}

// Takes no lock here, since release does so itself.
void SimulatedDesktop::release_runtime_object(ComObject handle) { release(handle); }

void SimulatedDesktop::runtime_uninitialize() {
  std::lock_guard lock(mutex_);
  enter("ro_uninitialize", "");
}

}  // namespace zorvane::platform::sim
