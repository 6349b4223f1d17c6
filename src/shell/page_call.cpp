/*
 * Turns the text a page sends into an invocation and turns answers back into JSON text. The id is
 * parsed before the JSON, which lets page_invocation settle a call whose body is unreadable;
 * without an id nothing can be settled. The outgoing messages are joined by hand around text that
 * is already JSON.
 */
#include "shell/page_call.hpp"

#include <charconv>
#include <system_error>
#include <vector>

#include "json/json_value.hpp"

namespace zorvane::shell {

std::optional<PageCall> read_page_call(std::string_view message) {
  const std::size_t space = message.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  PageCall call;
  const char* first = message.data();
  const char* last = message.data() + space;
  const auto [end, error] = std::from_chars(first, last, call.id);
  // The digits must fill everything before the blank: "12x {}" stops at the x and is refused, as
  // are an empty id and one too large for 64 bits.
  if (error != std::errc() || end != last) return std::nullopt;
  std::vector<std::string> repeated;
  auto parsed = json::parse_json_value(message.substr(space + 1), repeated);
  // Text that is not valid Unicode (a lone surrogate) fails here too.
  if (!parsed || !parsed.value().is_object() || !parsed.value().contains("command") ||
      !parsed.value()["command"].is_string())
    return call;
  nlohmann::json& body = parsed.value();
  InvocationRequest request;
  request.command = body["command"].get<std::string>();
  request.payload = body.contains("args") ? std::move(body["args"]) : nlohmann::json::object();
  // The call's own keys are not the command's; only repeats inside its
  // arguments are handed on, as pointers into them.
  constexpr std::string_view kArgs = "/args/";
  for (std::string& pointer : repeated) {
    // The cut keeps the second slash so that the rest is still a JSON pointer: "/args/a/b" becomes
    // "/a/b".
    if (pointer.starts_with(kArgs)) request.repeated_keys.push_back(pointer.substr(kArgs.size() - 1));
  }
  call.request = std::move(request);
  return call;
}

std::optional<InvocationRequest> page_invocation(std::string_view message, const std::string& label,
                                                 std::string page_url, const PageCallSettler& settle) {
  std::optional<PageCall> call = read_page_call(message);
  if (!call) return std::nullopt;
  const std::uint64_t id = call->id;
  if (!call->request) {
    settle(id, Reply{false, std::string(kUnreadableCallText)});
    return std::nullopt;
  }
  InvocationRequest request = std::move(*call->request);
  request.window_label = label;
  request.webview_label = label;
  request.page_url = std::move(page_url);
  // The callback holds its own copy of the settler because the answer may come long after this
  // function has returned.
  request.reply = [settle, id](Reply reply) { settle(id, std::move(reply)); };
  return request;
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string settle_message(std::uint64_t call_id, const Reply& reply) {
  std::string message = "{\"settle\":" + std::to_string(call_id);
  if (reply.ok) {
    // The body goes in unescaped, so it must already be valid JSON; an empty one becomes null.
    // Error text is quoted and escaped instead.
    message += ",\"ok\":true,\"payload\":" + (reply.body.empty() ? std::string("null") : reply.body) + "}";
  } else {
    message += ",\"ok\":false,\"payload\":" + json_text(reply.body) + "}";
  }
  return message;
}

std::string delivery_message(std::uint64_t callback_id, const nlohmann::json& argument) {
  return "{\"deliver\":" + std::to_string(callback_id) + ",\"payload\":" + json_text(argument) + "}";
}

}  // namespace zorvane::shell
