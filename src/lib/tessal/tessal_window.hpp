#pragma once

// The Tessal's modes and visibility: the five operations every path that
// opens, hides, toggles or collapses it ends in. Safe from any thread: window
// operations are posted to the main loop in order, queries wait for it.

#include <optional>
#include <string>
#include <string_view>

#include "lib/core/managed_states.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::int32_t kParkedPosition = -32000;
inline constexpr std::uint32_t kParkedSize = 120;

// TessalMode::unknown when the mode's lock is poisoned.
TessalMode current_window_mode(const shell::App& app);

void remember_foreground_window(const shell::App& app, WindowHandle own_handle);
std::optional<WindowHandle> remembered_window(const shell::App& app);
std::optional<WindowHandle> previous_remembered_window(const shell::App& app);

void show_mode(const shell::App& app, TessalMode mode, bool focus);
void show_tessal(const shell::App& app);
void hide_tessal(const shell::App& app, bool restore);
void collapse_dock_internal(const shell::App& app, bool restore);
void toggle_tessal(const shell::App& app);

// Drops every live preview (the tessal mode alone keeps them).
void unregister_all_previews(const shell::App& app);
// The program's own move of the Tessal, so that its late report is not taken
// for a drag of the trigger.
inline constexpr std::size_t kRememberedProgramPositions = 8;
void note_program_position(const shell::App& app, shell::PhysicalPosition position);
bool is_program_position(const shell::App& app, shell::PhysicalPosition position);
// After a drag, the program's earlier moves can no longer be reported late,
// and a later drag back onto one of them is the user's.
void forget_program_positions(const shell::App& app);

}  // namespace zorvane::lib
