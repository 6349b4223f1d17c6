#pragma once

// The command grant: which built-in commands of the shell the page may call,
// from which window and which origin.

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace zorvane::manifest {

enum class OriginKind { local, remote };

// Where a calling page comes from. A remote origin carries the page's address.
struct Origin {
  OriginKind kind = OriginKind::remote;
  std::string url;
};

// A window-label pattern: '*' matches any run of characters, '?' one
// character; everything else matches itself, case-sensitively.
class LabelPattern {
 public:
  static Result<LabelPattern> parse(std::string_view text);
  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  explicit LabelPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct GrantContext {
  OriginKind kind = OriginKind::local;
  std::string remote_url_pattern;  // remote only
};

struct GrantEntry {
  GrantContext context;
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  std::optional<std::size_t> scope_ref;
};

struct CommandGrant {
  std::map<std::string, std::vector<GrantEntry>> allowed_commands;
  std::map<std::string, std::vector<GrantEntry>> denied_commands;
  std::vector<nlohmann::json> command_scopes;
  std::map<std::string, nlohmann::json> global_scopes;
  bool check_app_commands = false;
};

// The question the shell asks for every call of a built-in command.
struct CallSite {
  std::string_view command;
  std::string_view window_label;
  std::string_view webview_label;
  const Origin& origin;
};

// Allowed: the matching entries (at least one). Refused: an empty vector.
std::vector<const GrantEntry*> matching_grant_entries(const CommandGrant& grant, const CallSite& call);

}  // namespace zorvane::manifest
