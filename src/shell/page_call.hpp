#pragma once

// The page bridge's wire form, shared by the backends: a call arrives as
// "<call id> <JSON of {command, args}>", so the id stays readable even when
// the JSON is not; answers and deliveries leave as JSON messages for a
// transport that carries messages (the WebView2 one).

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/invocation.hpp"

namespace zorvane::shell {

struct PageCall {
  std::uint64_t id = 0;
  // The command, its arguments and their repeated keys; the caller adds the
  // labels, the page's address and the reply. Empty when the JSON is not a
  // readable call, which the page is answered kUnreadableCallText for.
  std::optional<InvocationRequest> request;
};

// Nothing when the text does not start with a call id and a blank: there is
// no call to answer then.
std::optional<PageCall> read_page_call(std::string_view message);

// The invocation a window hands its host for a page's text: labelled with the
// window's label and the page's address, its reply settling call `id` through
// `settle`. Nothing when the text is no call, or when it cannot be read; the
// latter is settled with kUnreadableCallText at once.
using PageCallSettler = std::function<void(std::uint64_t call_id, Reply reply)>;
std::optional<InvocationRequest> page_invocation(std::string_view message, const std::string& label,
                                                 std::string page_url, const PageCallSettler& settle);

// {"settle":id,"ok":bool,"payload":...}: the reply's JSON, or its error text.
std::string settle_message(std::uint64_t call_id, const Reply& reply);
// {"deliver":id,"payload":argument}
std::string delivery_message(std::uint64_t callback_id, const nlohmann::json& argument);

// JSON text that never throws: invalid UTF-8 becomes U+FFFD.
std::string json_text(const nlohmann::json& value);

}  // namespace zorvane::shell
