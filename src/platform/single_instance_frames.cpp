/*
 * Turns a start request into bytes and back, and judges how much of a message has arrived. A
 * request is encoded into a frame and put behind its length; read_start_message finds that frame
 * in the bytes received so far, and decode_start_request takes it apart. The functions share no
 * state, and the readers shorten the view they are given as they go.
 */
#include "platform/single_instance_frames.hpp"

namespace zorvane::platform {

namespace {

constexpr std::string_view kFrameMagic = "ZVS1";
constexpr std::uint32_t kMaxArguments = 4096;

// Shifts the value instead of copying its memory, so the byte order is the same on every
// processor: 258 goes out as 02 01 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

bool get_u32(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool get_text(std::string_view& in, std::string& text) {
  std::uint32_t length = 0;
  // The length is compared with what is left behind its own four bytes, so a text never reaches
  // past the frame.
  if (!get_u32(in, length) || length > in.size()) return false;
  text.assign(in.substr(0, length));
  in.remove_prefix(length);
  return true;
}

}  // namespace

bool take_frame_length(std::string_view& in, std::uint32_t& length) { return get_u32(in, length); }

std::string with_frame_length(std::string_view frame) {
  std::string message;
  put_u32(message, static_cast<std::uint32_t>(frame.size()));
  message += frame;
  return message;
}

StartMessage read_start_message(std::string_view bytes, std::string_view& frame) {
  std::uint32_t length = 0;
  if (!take_frame_length(bytes, length)) return StartMessage::incomplete;
  if (length > kMaxStartFrameBytes || bytes.size() > length) return StartMessage::refused;
  if (bytes.size() < length) return StartMessage::incomplete;
  // A view into the caller's bytes, valid only as long as they stay in place.
  frame = bytes;
  return StartMessage::complete;
}

std::string encode_start_request(const StartRequest& request) {
  std::string out(kFrameMagic);
  put_u32(out, static_cast<std::uint32_t>(request.arguments.size()));
  for (const auto& argument : request.arguments) {
    put_u32(out, static_cast<std::uint32_t>(argument.size()));
    out += argument;
  }
  put_u32(out, static_cast<std::uint32_t>(request.working_folder.size()));
  out += request.working_folder;
  return out;
}

std::optional<StartRequest> decode_start_request(std::string_view bytes) {
  if (bytes.size() > kMaxStartFrameBytes || bytes.substr(0, kFrameMagic.size()) != kFrameMagic)
    return std::nullopt;
  bytes.remove_prefix(kFrameMagic.size());
  std::uint32_t count = 0;
  if (!get_u32(bytes, count) || count > kMaxArguments) return std::nullopt;
  StartRequest request;
  // The count is bounded before this, so a tiny frame cannot demand a huge allocation.
  request.arguments.resize(count);
  for (auto& argument : request.arguments) {
    if (!get_text(bytes, argument)) return std::nullopt;
  }
  // Bytes left over after the folder refuse the whole frame.
  if (!get_text(bytes, request.working_folder) || !bytes.empty()) return std::nullopt;
  return request;
}

}  // namespace zorvane::platform
