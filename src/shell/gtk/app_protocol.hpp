#pragma once

// What the application scheme answers for a request path, kept apart from
// WebKit so it can be tested without a display.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.hpp"

namespace zorvane::shell::gtk {

struct AppResponse {
  int status = 200;
  std::string content_type;                    // with "; charset=utf-8" for text
  std::optional<std::string> security_policy;  // pages only
  std::string body;
};

// The file for the path, or the entry page "/index.html" for a path that is
// not embedded; 500 with the reason when the file's stored bytes cannot be
// read. A page gets the policy completed with its hash records.
AppResponse answer_app_request(const FindAsset& find_asset, std::string_view policy, std::string_view path);

// Adds script hashes to "script-src" and style hashes to "style-src", each
// only where the policy has that directive.
std::string policy_with_hashes(std::string_view policy, const std::vector<std::string>& script_hashes,
                               const std::vector<std::string>& style_hashes);

}  // namespace zorvane::shell::gtk
