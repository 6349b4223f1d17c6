/*
 * Runs one blocking GET on a fresh libcurl handle and passes the answer to the caller's functions
 * from inside curl_easy_perform. A Transfer on the stack links the three libcurl call-backs: the
 * header one collects the head, the body one delivers it before the first chunk, and the progress
 * one applies the time and pace bounds. Whichever of them stops the transfer leaves its reason in
 * `failure`, which get() reports in preference to libcurl's own error.
 */
#include "platform/posix/curl_https_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/https_transfer_bounds.hpp"

namespace zorvane::platform::posix {

namespace {

// Lives for one get() call. The pointers borrow that call's arguments and locals, which is sound
// because the transfer ends before get() returns.
struct Transfer {
  const HttpsHeadFn* on_head = nullptr;
  const HttpsChunkFn* on_chunk = nullptr;
  HttpsHead head;
  bool head_delivered = false;
  Status failure;  // the call-backs' own failure, kept for the result
  std::uint64_t received = 0;
  HttpsTransferBounds* bounds = nullptr;

  // Hands the head over at most once. The flag is set before the call, so a head that was refused
  // is not offered again; a later call then returns true, and `failure` has to be looked at
  // separately.
  bool deliver_head() {
    if (head_delivered) return true;
    head_delivered = true;
    if (head.reason.empty()) head.reason = std::string(standard_reason_phrase(head.status));
    failure = (*on_head)(head);
    return failure.ok();
  }
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Folds only A to Z, independent of the locale; header names may arrive in any case.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Every answer on the way (redirects, interim answers) starts with its status
// line, so only the last one's head survives.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // Starting afresh also drops a Content-Length left by an earlier redirect.
    transfer.head = HttpsHead{};
    std::string_view rest =
        line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
    auto space = rest.find(' ');
    std::string_view code = trim(rest.substr(0, space));
    long status = 0;
    // Characters other than digits are skipped, and digits stop counting once the value reaches
    // 1000, so a long run of them cannot overflow. "200" builds up as 2, 20, 200.
    for (char c : code) status = c >= '0' && c <= '9' && status < 1000 ? status * 10 + (c - '0') : status;
    transfer.head.status = status;
    // A line with nothing behind the code leaves the reason empty, and deliver_head() fills in the
    // standard phrase.
    if (space != std::string_view::npos) transfer.head.reason = std::string(trim(rest.substr(space + 1)));
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && iequals(trim(line.substr(0, colon)), "content-length")) {
    transfer.head.content_length = std::string(trim(line.substr(colon + 1)));
  }
  // libcurl takes any other count than the one it passed as an error and would end the transfer.
  return size * count;
}

// The bytes are counted before the chunk is handed on, so the next pace check includes them. The
// chunk's view is valid only during the call, as libcurl owns the buffer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (!transfer.deliver_head()) return CURL_WRITEFUNC_ERROR;
  transfer.received += size * count;
  transfer.failure = (*transfer.on_chunk)(std::string_view(data, size * count));
  return transfer.failure.ok() ? size * count : CURL_WRITEFUNC_ERROR;
}

// libcurl calls this regularly, also while no data arrives, so a silent server still meets the
// bounds. A result other than 0 aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  // An earlier failure must not be overwritten by a check that passes.
  if (!transfer.failure.ok()) return 1;
  transfer.failure = transfer.bounds->check(transfer.received);
  return transfer.failure.ok() ? 0 : 1;
}

// libcurl's texts end without a full stop; the updater's message attaches
// them after a colon and the page may add a sentence of its own after that.
std::string as_sentence(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

// The once flag is shared by all clients in the process, so threads starting their first requests
// together initialise libcurl one time.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Status CurlHttpsClient::get(const HttpsRequest& request, const HttpsHeadFn& on_head,
                            const HttpsChunkFn& on_chunk) {
  if (!request.url.starts_with("https://"))
    return make_error("The address " + request.url + " does not use https.");
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return make_error("The network library could not start a request.");
  // libcurl does not copy the header list, so it has to live until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  const std::string accept = "Accept: " + request.accept;
  headers.reset(curl_slist_append(nullptr, accept.c_str()));

  // The clock starts here, so connecting and redirects count towards the time limit.
  HttpsTransferBounds bounds(request);
  Transfer transfer;
  transfer.on_head = &on_head;
  transfer.on_chunk = &on_chunk;
  transfer.bounds = &bounds;
  // Zeroed so that an empty buffer afterwards shows that libcurl wrote no details; the code's
  // general text is used then.
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  // Keeps a redirect from leading to plain http; the test at the top sees only the first address.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.authority_file) curl_easy_setopt(handle, CURLOPT_CAINFO, request.authority_file->c_str());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // The body is passed on as sent, without unpacking any compression, so the counted bytes are
  // comparable with Content-Length. Chunked framing is still removed by the next option.
  curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(handle, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  // Progress calls are off by default; without this line on_progress would never run and neither
  // bound would be checked.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  // libcurl's own limit backs the progress check up, a second later.
  if (request.time_limit) {
    // A limit of 30000 ms becomes 31000 here, so the check in on_progress normally ends the
    // request first and its wording is reported.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit->count() + 1000));
  }
  // Stops libcurl from using signals for timeouts, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // The star matches every host, so proxies named in the environment are not used.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  // Comes before the test of `code`, since a call-back that stops the transfer also makes libcurl
  // fail, with a far less telling text.
  if (!transfer.failure) return transfer.failure;
  if (code != CURLE_OK) {
    return make_error(
        as_sentence(error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code))));
  }
  // With an empty body on_body never ran, so the head is still to be delivered here; otherwise
  // this does nothing.
  if (!transfer.deliver_head()) return transfer.failure;
  return {};
}

}  // namespace zorvane::platform::posix
