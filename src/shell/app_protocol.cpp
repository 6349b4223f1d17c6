/*
 * Turns request paths into complete answers with status, content type, policy and body, and can
 * make the first page load's answers ahead of time. answer_app_request does the lookup and, for an
 * HTML page, completes the policy with that page's hashes. PreparedAnswers runs the same function
 * on a detached thread for the entry page and the files found in its markup, then publishes the
 * results in one step under its mutex. take() waits for that step and moves each answer out once.
 */
#include "shell/app_protocol.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

namespace zorvane::shell {

namespace {

// Strips spaces and tabs only. The result is a view into the caller's text, and is empty when the
// text is all blanks.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string policy_with_hashes(std::string_view policy, const std::vector<std::string>& script_hashes,
                               const std::vector<std::string>& style_hashes) {
  std::string out;
  std::size_t start = 0;
  // A policy ending in ";" leaves start equal to its size; that last pass copies an empty piece
  // and the break below ends the loop.
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const std::string_view raw = policy.substr(start, end - start);
    const std::string_view directive = trim(raw);
    // A directive with no space is taken whole as the name, so a bare "script-src" still gets its
    // hashes, while "script-src-elem" matches neither name.
    const std::string_view name = directive.substr(0, directive.find(' '));
    out.append(raw);
    const std::vector<std::string>* extra = name == "script-src"  ? &script_hashes
                                            : name == "style-src" ? &style_hashes
                                                                  : nullptr;
    if (extra != nullptr) {
      // Keep any blanks that followed the directive after the added sources.
      const std::size_t tail = raw.size() - (raw.find_last_not_of(" \t") + 1);
      std::string added;
      for (const std::string& hash : *extra) added += " " + hash;
      out.insert(out.size() - tail, added);
    }
    if (end == policy.size()) break;
    out.push_back(';');
    start = end + 1;
  }
  return out;
}

AppResponse answer_app_request(const FindAsset& find_asset, std::string_view policy, std::string_view path) {
  std::optional<Asset> asset;
  AppResponse response;
  // A file whose stored bytes cannot be read back fails for its own path: the
  // entry page in its place would hand a script request an HTML document.
  const auto look_up = [&](std::string_view wanted) {
    auto found = find_asset(wanted);
    // False means only that a read failed and the response is already filled in. A file that does
    // not exist still gives true, with asset left empty.
    if (!found) {
      response.status = 500;
      response.content_type = "text/plain; charset=utf-8";
      response.body = found.error();
      return false;
    }
    asset = std::move(*found);
    return true;
  };
  if (find_asset) {
    if (!look_up(path)) return response;
    // An unknown path such as "/settings" gets the entry page with status 200; 404 remains for
    // when that page is missing too.
    if (!asset && path != "/index.html" && !look_up("/index.html")) return response;
  }
  if (!asset) {
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "Not found";
    return response;
  }
  response.content_type = asset->mime_type.empty() ? "application/octet-stream" : asset->mime_type;
  // Tested on the bare type, before the charset is added: "text/html" becomes "text/html;
  // charset=utf-8", while "image/png" stays as it is.
  const bool text = response.content_type.starts_with("text/") ||
                    response.content_type == "application/json" || response.content_type == "image/svg+xml";
  if (text) response.content_type += "; charset=utf-8";
  // Compares the asset's own type, because content_type already carries the charset here.
  if (asset->mime_type == "text/html")
    response.security_policy = policy_with_hashes(policy, asset->script_hashes, asset->style_hashes);
  response.body = std::move(asset->bytes);
  return response;
}

// Searches for literal text instead of parsing the markup: an attribute counts only with a space
// before it and a double quote right after the equals sign, so data-src is not matched.
std::vector<std::string> entry_page_files(std::string_view html) {
  std::vector<std::string> files;
  for (const std::string_view attribute : {std::string_view(" src=\""), std::string_view(" href=\"")}) {
    for (std::size_t at = html.find(attribute); at != std::string_view::npos;
         at = html.find(attribute, at + 1)) {
      const std::size_t start = at + attribute.size();
      const std::size_t end = html.find('"', start);
      if (end == std::string_view::npos) break;
      const std::string_view value = html.substr(start, end - start);
      // Only paths of this origin; "//host/file" names another one.
      if (!value.starts_with('/') || value.starts_with("//")) continue;
      // "/assets/index.js?v=2" becomes "/assets/index.js", so links that differ only in query or
      // fragment give one entry.
      std::string file(value.substr(0, value.find_first_of("?#")));
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
    }
  }
  return files;
}

std::shared_ptr<PreparedAnswers> PreparedAnswers::start(FindAsset find_asset, std::string policy,
                                                        std::string entry_path) {
  auto prepared = std::make_shared<PreparedAnswers>();
  // Detached: the thread holds what it uses, and a window closed before it
  // ends only drops its share.
  try {
    std::thread([prepared, find_asset = std::move(find_asset), policy = std::move(policy),
                 entry_path = std::move(entry_path)] {
      prepared->prepare(find_asset, policy, entry_path);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread nothing is prepared, and every file is served as it is asked.
    std::lock_guard lock(prepared->mutex_);
    // Without this, take() would wait for ever, since no prepare() call will set the flag.
    prepared->ready_ = true;
  }
  return prepared;
}

void PreparedAnswers::prepare(const FindAsset& find_asset, std::string_view policy,
                              const std::string& entry_path) {
  std::map<std::string, AppResponse, std::less<>> answers;
  AppResponse entry = answer_app_request(find_asset, policy, entry_path);
  // A failed entry page names nothing; its answer is kept all the same.
  if (entry.status == 200 && entry.security_policy) {
    // Reads entry.body, so it has to come before the entry is moved into the map below.
    for (std::string& file : entry_page_files(entry.body)) {
      AppResponse answer = answer_app_request(find_asset, policy, file);
      answers.emplace(std::move(file), std::move(answer));
    }
  }
  answers.insert_or_assign(entry_path, std::move(entry));
  {
    // The answers were built without the lock; setting the map and the flag together means a
    // waiter that sees ready_ also sees every answer.
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    ready_ = true;
  }
  done_.notify_all();
}

std::optional<AppResponse> PreparedAnswers::take(std::string_view path) {
  std::unique_lock lock(mutex_);
  // Returns at once if the preparation ended before this call, as the flag is never cleared.
  done_.wait(lock, [this] { return ready_; });
  auto it = answers_.find(path);
  // No value means either that the path was not prepared or that its answer was already taken.
  if (it == answers_.end()) return std::nullopt;
  AppResponse answer = std::move(it->second);
  answers_.erase(it);
  return answer;
}

}  // namespace zorvane::shell
