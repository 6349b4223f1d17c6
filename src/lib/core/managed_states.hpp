#pragma once

// The process-wide mutable data of the native side: one value per type,
// registered with the shell at start-up and looked up by type. Every mutable
// part carries its own lock (or is atomic), so a shared reference alone never
// permits a write.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controller/controller_status.hpp"
#include "platform/guarded.hpp"
#include "preview/preview_manager.hpp"

namespace zorvane::lib {

using platform::Guarded;
using Instant = std::chrono::steady_clock::time_point;
// The platform's window handle, a pointer-sized signed integer.
using WindowHandle = std::intptr_t;

struct RegisteredHotkey {
  std::string shortcut;  // the normalised text, as saved
  std::uint32_t id = 0;  // the global-shortcut service's identifier
  bool operator==(const RegisteredHotkey&) const = default;
};

enum class ShortcutTargetKind { favorite, workspace };

struct SecondaryBinding {
  std::string shortcut;
  ShortcutTargetKind kind = ShortcutTargetKind::favorite;
  std::string target;  // the favourite's path or the workspace's id
  bool operator==(const SecondaryBinding&) const = default;
};

struct HotkeyState {
  Guarded<std::optional<RegisteredHotkey>> registered;
};

// Ordered by id, so that "the first binding" of a target is the same in every run.
struct SecondaryHotkeys {
  Guarded<std::map<std::uint32_t, SecondaryBinding>> bindings;
};

struct SecondaryHotkeyTiming {
  Guarded<std::unordered_map<std::uint32_t, Instant>> last_accepted;
};

// The updater's own record of an offered update, kept whole so that the
// installation can use exactly what the check found.
struct UpdateRecord {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> date;  // RFC 3339, with its UTC offset
  std::string download_url;
  std::string signature;
  std::string pubkey;
  std::string install_mode;
  std::string endpoint;
  bool operator==(const UpdateRecord&) const = default;
};

struct PendingUpdate {
  Guarded<std::optional<UpdateRecord>> update;
};

struct HotkeyTiming {
  Guarded<std::optional<Instant>> last_press;
  // The press just taken was a double tap, so its release tells the page nothing.
  std::atomic<bool> double_tap_release_pending{false};
};

struct ControllerCaptureState {
  std::atomic<bool> active{false};
};

// The controller's status record lives with the controller's own code.
using controller::ControllerStatus;
using controller::default_controller_status;

struct ControllerRuntime {
  Guarded<ControllerStatus> status{default_controller_status()};
  Guarded<std::optional<std::string>> web_controller_name;
  Guarded<std::optional<Instant>> last_controller_toggle;
  std::atomic<bool> test_armed{false};
};

struct VisibilityTraceEntry {
  std::uint64_t timestamp_ms = 0;
  std::string previous_mode;
  std::string next_mode;
  std::string reason;
  std::string input_source;
  bool visible = false;
  bool hidden = true;
  bool minimized = false;
  bool focused = false;
  bool dwm_preview_active = false;
  bool controller_chord_latched = false;
  std::string command;
  bool operator==(const VisibilityTraceEntry&) const = default;
};

inline constexpr std::size_t kVisibilityTraceCapacity = 256;

// Oldest first; room for every entry is reserved up front so that appending
// never allocates.
class VisibilityTraceRing {
 public:
  VisibilityTraceRing() { entries_.reserve(kVisibilityTraceCapacity); }
  void push(VisibilityTraceEntry entry);
  const std::vector<VisibilityTraceEntry>& entries() const { return entries_; }
  std::size_t capacity() const { return entries_.capacity(); }

 private:
  std::vector<VisibilityTraceEntry> entries_;
};

struct VisibilityTraceState {
  Guarded<VisibilityTraceRing> entries;
  std::atomic<bool> dwm_preview_active{false};
};

struct LaunchMode {
  bool start_hidden = false;
};

// The Tessal's modes; the page names them by their texts ("compact",
// "orbit", "panel", "tessal"), which are read and written only where a
// command or an event crosses to it. `unknown` stands for a mode whose lock
// is poisoned: it is shown at a size of its own and never asked for.
enum class TessalMode { compact, orbit, panel, tessal, unknown };

std::string_view tessal_mode_text(TessalMode mode);
// The four modes the page may ask for, by their exact texts; anything else is
// none.
std::optional<TessalMode> tessal_mode_from_text(std::string_view text);

struct WindowModeState {
  Guarded<TessalMode> mode{TessalMode::compact};
  // Counts every mode set, so that work waiting for the Tessal to stay as it
  // is can see that it did not.
  std::atomic<std::uint64_t> changes{0};
};

// The live thumbnails registered per source window; the live-preview commands
// fill it and clear it.
struct PreviewManager : preview::PreviewManager {
  using preview::PreviewManager::PreviewManager;
};

// Focus memory: the window that had the foreground when the Tessal was last
// opened, and the one before it.
struct WindowRuntime {
  Guarded<std::optional<WindowHandle>> last_foreground;
  Guarded<std::optional<WindowHandle>> previous_foreground;
  // The last top-left corners the program itself gave the Tessal, newest
  // last. Move reports arrive late under X11, after further moves may have
  // been made, so a report equal to any of them is the program's own move,
  // never a drag of the trigger.
  Guarded<std::vector<std::pair<std::int32_t, std::int32_t>>> program_positions;
};

struct PerformanceState {
  explicit PerformanceState(Instant started) : started_at(started) {}
  Guarded<std::optional<Instant>> open_requested_at;
  Guarded<std::optional<double>> last_open_ms;
  Guarded<std::optional<double>> last_enumeration_ms;
  const Instant started_at;
};

}  // namespace zorvane::lib
