#pragma once

// A command call from a page: name, payload, caller and a one-shot responder.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "shell/context.hpp"

namespace zorvane::shell {

// What leaves the shell towards the page: on success the compact JSON text of
// the reply, on failure the error text the page's promise rejects with.
struct Reply {
  bool ok = false;
  std::string body;
};

// Called exactly once per invocation, always on the main loop.
using ReplySink = std::function<void(Reply)>;

using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<nlohmann::json, Bytes>;

namespace detail {
class ResponderState;
}

// One-shot channel back to the calling page. Move-only; may be moved to and
// answered from any thread (the answer is carried to the main loop). The first
// answer wins; later answers return false and change nothing. A responder that
// is destroyed unanswered rejects the call, so a page never waits forever.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::shared_ptr<detail::ResponderState> state);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  bool resolve(const nlohmann::json& value);  // written as compact JSON
  bool resolve_raw_json(std::string compact_json);
  bool reject(std::string message);
  bool answered() const;

 private:
  std::shared_ptr<detail::ResponderState> state_;
};

// The error text a responder destroyed without an answer rejects with.
inline constexpr std::string_view kUnansweredCommandText = "The command ended without an answer.";
// The answer to a page call whose text is not a readable command call.
inline constexpr std::string_view kUnreadableCallText = "The command call could not be read.";

struct Invocation {
  std::string command;
  Payload payload = nlohmann::json::object();
  // JSON pointers into the payload of keys that an object of the page's text
  // gave more than once; the payload holds the last value of each.
  std::vector<std::string> repeated_keys;
  std::string window_label;
  std::string webview_label;
  Origin origin;
  Responder responder;
};

// What a backend hands to BackendHost::handle_invocation for each page call.
// The origin is not part of it: the core derives it from page_url.
struct InvocationRequest {
  std::string command;
  Payload payload = nlohmann::json::object();
  std::vector<std::string> repeated_keys;  // as in Invocation
  std::string window_label;
  std::string webview_label;  // the window label when empty
  std::string page_url;       // address of the calling page, as the web view reports it
  ReplySink reply;
};

}  // namespace zorvane::shell
