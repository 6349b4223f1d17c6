#pragma once

// The bytes a later start hands over to the first one: its request as a
// bounded frame (a magic, the argument count, each argument and the working
// folder as length-prefixed text), sent behind the frame's own length. No
// system call here, so every platform's guard speaks the same frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/single_instance.hpp"

namespace zorvane::platform {

inline constexpr std::size_t kMaxStartFrameBytes = 1 << 20;
// The first instance's answer once its handler has run.
inline constexpr char kStartAck = '1';
// A later start's whole request must arrive within this, and its answer too,
// so an idle or trickling client never holds the guard up for long.
inline constexpr auto kStartRequestTimeout = std::chrono::seconds(3);
// How long a later start keeps trying while the first instance is not yet listening.
inline constexpr auto kHandOverDeadline = std::chrono::seconds(10);

std::string encode_start_request(const StartRequest& request);
std::optional<StartRequest> decode_start_request(std::string_view bytes);

// The frame behind its length (four bytes, least significant first), as it travels.
std::string with_frame_length(std::string_view frame);
// Takes the length in front of a frame; false while fewer than four bytes are there.
bool take_frame_length(std::string_view& in, std::uint32_t& length);

enum class StartMessage { incomplete, complete, refused };
// How far the bytes a connection has sent so far go: a complete message sets
// `frame` to its frame; more than one message, or a length past the bound, is
// refused.
StartMessage read_start_message(std::string_view bytes, std::string_view& frame);

}  // namespace zorvane::platform
