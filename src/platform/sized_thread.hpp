#pragma once

// A thread whose stack size the caller chooses, for work that needs more stack
// than the system's default gives.

#include <cstddef>
#include <functional>
#include <string>

#include "common/result.hpp"

namespace zorvane::platform {

// Starts `body` on a new thread with the given stack size and name, then waits
// for it to end. Fails only when the thread cannot be created; the error is the
// system's description of why.
Status run_on_sized_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> body);

// Names the calling thread (cut to the system's 15 bytes), so tools that list
// the process's threads can tell it apart.
void name_this_thread(const std::string& name);

}  // namespace zorvane::platform
