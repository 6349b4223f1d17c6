/*
 * Answers whether a call may go ahead by finding the grant entries that fit its command, origin
 * and labels. The command key selects a list of entries, and each entry is then tested against the
 * call; one fitting denied entry outweighs all allowed ones.
 */
#include "manifest/command_grant.hpp"

namespace zorvane::manifest {
namespace {

// Greedy match that remembers only the latest '*'. On a mismatch it lets that star take one more
// character and retries: "*-b" on "a-a-b" matches '-' at index 1, fails at index 2, then succeeds
// from index 3.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool entry_matches(const GrantEntry& entry, const CallSite& call) {
  if (entry.context.kind != call.origin.kind) return false;
  if (entry.context.kind == OriginKind::remote &&
      !wildcard_match(entry.context.remote_url_pattern, call.origin.url))
    return false;
  // One fitting label of either kind is enough, so an entry with no patterns at all matches no
  // call.
  for (const LabelPattern& pattern : entry.webview_patterns)
    if (pattern.matches(call.webview_label)) return true;
  for (const LabelPattern& pattern : entry.window_patterns)
    if (pattern.matches(call.window_label)) return true;
  return false;
}

// The pointers lead into the table, so they hold only while the grant lives and its entries stay
// in place.
std::vector<const GrantEntry*> matching(const std::map<std::string, std::vector<GrantEntry>>& table,
                                        const CallSite& call) {
  std::vector<const GrantEntry*> out;
  const auto it = table.find(std::string(call.command));
  if (it == table.end()) return out;
  for (const GrantEntry& entry : it->second)
    if (entry_matches(entry, call)) out.push_back(&entry);
  return out;
}

}  // namespace

Result<LabelPattern> LabelPattern::parse(std::string_view text) {
  if (text.empty()) return make_error("a window pattern must not be empty");
  return LabelPattern(std::string(text));
}

bool LabelPattern::matches(std::string_view label) const { return wildcard_match(text_, label); }

std::vector<const GrantEntry*> matching_grant_entries(const CommandGrant& grant, const CallSite& call) {
  if (!matching(grant.denied_commands, call).empty()) return {};
  return matching(grant.allowed_commands, call);
}

}  // namespace zorvane::manifest
