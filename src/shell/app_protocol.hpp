#pragma once

// What the application scheme answers for a request path, kept apart from
// WebKit so it can be tested without a display.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.hpp"

namespace zorvane::shell {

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

// The same-origin files an entry page names in its src and href attributes
// ("/assets/index.js"), each once: the src values first, then the href ones.
std::vector<std::string> entry_page_files(std::string_view html);

// The answers for the entry page and the files it names, made on a thread of
// their own while the page's web process starts, so that the first load is
// served from memory instead of being decompressed on the main thread.
class PreparedAnswers {
 public:
  static std::shared_ptr<PreparedAnswers> start(FindAsset find_asset, std::string policy,
                                                std::string entry_path);

  // The prepared answer for the path, handed out once (a reload asks the
  // assets again); waits for the preparation if it is still running.
  std::optional<AppResponse> take(std::string_view path);

  // Made on the calling thread; start() runs it on a thread of its own.
  void prepare(const FindAsset& find_asset, std::string_view policy, const std::string& entry_path);

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool ready_ = false;
  std::map<std::string, AppResponse, std::less<>> answers_;
};

}  // namespace zorvane::shell
