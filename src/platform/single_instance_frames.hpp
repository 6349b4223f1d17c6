#pragma once

// What the single-instance guards of every system share: the hand-over
// message on the wire, its bounds, and the deadlines against idle and
// trickling clients.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/single_instance.hpp"

namespace zorvane::platform {

inline constexpr std::size_t kMaxStartFrameBytes = 1 << 20;
// The first instance's answer once its handler has run.
inline constexpr char kStartAck = '1';
// A later start's whole request must arrive within this, and its answer too.
inline constexpr auto kStartRequestTimeout = std::chrono::seconds(3);
// How long a later start keeps trying while the first instance is not yet listening.
inline constexpr auto kHandOverDeadline = std::chrono::seconds(10);

// The message a later start sends: the frame's length (four bytes,
// little-endian), then the frame.
std::string start_message(const StartRequest& request);

enum class StartMessage { incomplete, complete, refused };
// How far the bytes a connection has sent so far go: a complete message sets
// `frame` to its frame; more than one message, or a length past the bound, is
// refused.
StartMessage read_start_message(std::string_view bytes, std::string_view& frame);

}  // namespace zorvane::platform
