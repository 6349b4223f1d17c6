#pragma once

// The in-memory record of why the Tessal appeared or disappeared.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/core/managed_states.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

// Never fails; with the ring's lock poisoned the entry is dropped.
void record_visibility_trace(const shell::App& app, std::string next_mode, std::string input_source,
                             std::string reason, std::string command);

// Oldest first; empty when the ring's lock is poisoned.
std::vector<VisibilityTraceEntry> visibility_trace_snapshot(const shell::App& app);

nlohmann::ordered_json visibility_trace_entry_to_json(const VisibilityTraceEntry& entry);

// The inputs that change no visibility but are worth a trace entry; anything
// else is ignored silently.
bool is_traced_input_source(std::string_view source);
bool is_traced_input_reason(std::string_view reason);

}  // namespace zorvane::lib
