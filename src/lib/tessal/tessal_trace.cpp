/*
 * Records the window's mode, visibility and controller state in a shared ring and hands out copies
 * and JSON of the entries. The recorder reads the current mode and window flags itself and takes
 * the next mode and the cause from its caller, so it has to run before the mode is changed. Two
 * word lists tell which input sources and reasons count as traced.
 */
#include "lib/tessal/tessal_trace.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_window.hpp"

namespace zorvane::lib {

namespace {

std::uint64_t wall_clock_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before the epoch gives a negative count, which would wrap to a huge unsigned
  // number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

bool query_flag(const Result<bool>& answer) { return answer.ok() && answer.value(); }

}  // namespace

void record_visibility_trace(const shell::App& app, std::string next_mode, std::string input_source,
                             std::string reason, std::string command) {
  VisibilityTraceEntry entry;
  entry.previous_mode = std::string(tessal_mode_text(current_window_mode(app)));
  if (auto window = main_webview_window(app)) {
    entry.visible = query_flag(window->is_visible());
    entry.minimized = query_flag(window->is_minimized());
    entry.focused = query_flag(window->is_focused());
  }
  // Derived from visible, so a missing window or a failed query is recorded as hidden.
  entry.hidden = !entry.visible;
  // The controller state is optional here; without it, or with its lock poisoned, the latch keeps
  // the entry's default or becomes false.
  if (auto* controller = app.try_state<ControllerRuntime>()) {
    auto status = controller->status.read();
    entry.controller_chord_latched = !status.poisoned() && status->latched;
  }
  entry.timestamp_ms = wall_clock_ms();
  entry.next_mode = std::move(next_mode);
  entry.reason = std::move(reason);
  entry.input_source = std::move(input_source);
  entry.command = std::move(command);
  auto& state = app.state<VisibilityTraceState>();
  entry.dwm_preview_active = state.dwm_preview_active.load();
  // Locked last, when the entry is complete, so the window queries run without holding up readers
  // of the ring.
  auto ring = state.entries.write();
  if (ring.poisoned()) return;
  ring->push(std::move(entry));
}

std::vector<VisibilityTraceEntry> visibility_trace_snapshot(const shell::App& app) {
  auto ring = app.state<VisibilityTraceState>().entries.read();
  if (ring.poisoned()) return {};
  return ring->entries();
}

nlohmann::ordered_json visibility_trace_entry_to_json(const VisibilityTraceEntry& entry) {
  // The ordered type keeps the keys in the order they are assigned below.
  nlohmann::ordered_json json;
  json["timestampMs"] = entry.timestamp_ms;
  json["previousMode"] = entry.previous_mode;
  json["nextMode"] = entry.next_mode;
  json["reason"] = entry.reason;
  json["inputSource"] = entry.input_source;
  json["visible"] = entry.visible;
  json["hidden"] = entry.hidden;
  json["minimized"] = entry.minimized;
  json["focused"] = entry.focused;
  json["dwmPreviewActive"] = entry.dwm_preview_active;
  json["controllerChordLatched"] = entry.controller_chord_latched;
  json["command"] = entry.command;
  return json;
}

// Compares the whole text and its case: "mouse" matches, "Mouse" does not.
bool is_traced_input_source(std::string_view source) {
  static constexpr std::array<std::string_view, 4> kSources{"mouse", "system", "keyboard", "controller"};
  return std::find(kSources.begin(), kSources.end(), source) != kSources.end();
}

bool is_traced_input_reason(std::string_view reason) {
  static constexpr std::array<std::string_view, 7> kReasons{
      "preview-sync",       "filter-change",         "advanced-hover",         "advanced-wheel",
      "sidebar-navigation", "controller-navigation", "advanced-pointer-select"};
  return std::find(kReasons.begin(), kReasons.end(), reason) != kReasons.end();
}

}  // namespace zorvane::lib
