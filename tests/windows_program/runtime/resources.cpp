/*
 * Keeps request and response headers as a plain ordered list of name and value pairs and answers
 * the WebView2 interfaces from it. Lookup ignores case, and the request and response classes share
 * the same small helpers, so both treat duplicates and null arguments alike. Objects are handed
 * out through COM out parameters, and the caller owns the reference it gets. The deferral at the
 * end counts how many handlers still owe an answer and posts the waiting work to the host's thread
 * when the last one completes.
 */
#include "resources.hpp"

#include <cwctype>

namespace zorvane::test_runtime {

namespace {

// Header names are compared without regard to case, so "content-type" finds "Content-Type". The
// length check first also keeps b[i] in range.
bool same_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Strips spaces and tabs at both ends only; text that is all blanks becomes empty.
std::wstring trimmed(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
  return std::wstring(text);
}

// A null name selects every header, which GetIterator relies on. The chosen headers are copied, so
// a later change to the list does not disturb an iterator already handed out.
HRESULT iterate(const HeaderList& headers, LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) {
  if (out == nullptr) return E_POINTER;
  HeaderList chosen;
  for (const auto& header : headers)
    if (name == nullptr || same_name(header.first, name)) chosen.push_back(header);
  *out = make<HeaderIterator>(std::move(chosen)).Detach();
  return S_OK;
}

// With duplicates the first one in list order wins. On a miss the out value is set to null before
// the error returns, so a caller that frees it regardless frees nothing.
HRESULT first_value(const HeaderList& headers, LPCWSTR name, LPWSTR* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  for (const auto& header : headers)
    if (same_name(header.first, name)) return give_string(header.second, value);
  *value = nullptr;
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT contains(const HeaderList& headers, LPCWSTR name, BOOL* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  *value = FALSE;
  for (const auto& header : headers)
    if (same_name(header.first, name)) *value = TRUE;
  return S_OK;
}

}  // namespace

HeaderList parse_headers(std::wstring_view text) {
  HeaderList out;
  while (!text.empty()) {
    const std::size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    // Without a newline the rest was the last line; emptying the text ends the loop.
    text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    const std::size_t colon = line.find(L':');
    // Blank lines, lines without a colon and lines that start with one are passed over, not
    // reported as errors.
    if (colon == std::wstring_view::npos || colon == 0) continue;
    out.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return out;
}

std::string read_stream(IStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  char buffer[4096];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(buffer, sizeof buffer, &read);
    // The bytes are appended before the result is looked at, so what arrived with a failing read
    // is kept. A read of zero bytes marks the end of the stream.
    out.append(buffer, read);
    if (FAILED(result) || read == 0) break;
  }
  return out;
}

HRESULT HeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  // The position may equal the size, which means past the end, and there is no header to give
  // then.
  if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
  if (HRESULT given = give_string(headers_[at_].first, name); FAILED(given)) return given;
  return give_string(headers_[at_].second, value);
}

HRESULT HeaderIterator::get_HasCurrentHeader(BOOL* has) {
  if (has == nullptr) return E_POINTER;
  *has = at_ < headers_.size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT HeaderIterator::MoveNext(BOOL* has_next) {
  if (has_next == nullptr) return E_POINTER;
  // Stops at the size, so calling MoveNext again past the end keeps answering FALSE.
  if (at_ < headers_.size()) ++at_;
  *has_next = at_ < headers_.size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) { return first_value(headers_, name, value); }
HRESULT RequestHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) {
  // The check has to be here, because iterate would take a null name as a wish for all headers.
  if (name == nullptr) return E_POINTER;
  return iterate(headers_, name, out);
}
HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* value) { return contains(headers_, name, value); }
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  // Setting replaces every header of that name and puts the new one last: Accept, X, accept
  // becomes X, Accept.
  RemoveHeader(name);
  headers_.emplace_back(name, value);
  return S_OK;
}
HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
  if (name == nullptr) return E_POINTER;
  // Removes all duplicates; a name that is not there still gives S_OK.
  std::erase_if(headers_, [name](const auto& header) { return same_name(header.first, name); });
  return S_OK;
}
HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
  return iterate(headers_, nullptr, out);
}

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  // Unlike SetHeader of a request, this keeps what is there, so a name such as Set-Cookie can
  // occur several times.
  headers_.emplace_back(name, value);
  return S_OK;
}
HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* value) { return contains(headers_, name, value); }
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) { return first_value(headers_, name, value); }
HRESULT ResponseHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) {
  if (name == nullptr) return E_POINTER;
  return iterate(headers_, name, out);
}
HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
  return iterate(headers_, nullptr, out);
}

Request::Request(std::wstring uri, std::wstring method, ComPtr<IStream> content, HeaderList headers)
    : uri_(std::move(uri)),
      method_(std::move(method)),
      content_(std::move(content)),
      headers_(make<RequestHeaders>(std::move(headers))) {}

HRESULT Request::put_Uri(LPCWSTR uri) {
  if (uri == nullptr) return E_POINTER;
  uri_ = uri;
  return S_OK;
}
HRESULT Request::put_Method(LPCWSTR method) {
  if (method == nullptr) return E_POINTER;
  method_ = method;
  return S_OK;
}
HRESULT Request::get_Content(IStream** content) {
  if (content == nullptr) return E_POINTER;
  *content = content_.Get();
  // The caller gets its own reference to the same stream, not a copy, so the read position is
  // shared. A request without a body gives null and S_OK.
  if (*content != nullptr) (*content)->AddRef();
  return S_OK;
}
HRESULT Request::put_Content(IStream* content) {
  content_ = content;
  return S_OK;
}
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  if (headers == nullptr) return E_POINTER;
  return hand_out(headers_, headers);
}

Response::Response(ComPtr<IStream> content, int status, std::wstring reason, HeaderList headers)
    : content_(std::move(content)),
      status_(status),
      reason_(std::move(reason)),
      headers_(make<ResponseHeaders>(std::move(headers))) {}

HRESULT Response::get_Content(IStream** content) {
  if (content == nullptr) return E_POINTER;
  *content = content_.Get();
  if (*content != nullptr) (*content)->AddRef();
  return S_OK;
}
HRESULT Response::put_Content(IStream* content) {
  content_ = content;
  return S_OK;
}
HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  if (headers == nullptr) return E_POINTER;
  return hand_out(headers_, headers);
}
HRESULT Response::get_StatusCode(int* status) {
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}
HRESULT Response::put_StatusCode(int status) {
  status_ = status;
  return S_OK;
}
HRESULT Response::put_ReasonPhrase(LPCWSTR reason) {
  if (reason == nullptr) return E_POINTER;
  reason_ = reason;
  return S_OK;
}

HRESULT Deferral::Complete() {
  if (!completed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // The callback is taken out before it runs, so a Complete called from within it finds nothing
  // and fails. A moved-from function has no defined content, hence the explicit null.
  auto completed = std::move(completed_);
  completed_ = nullptr;
  completed();
  return S_OK;
}

HRESULT ResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  if (request == nullptr) return E_POINTER;
  return hand_out(request_, request);
}
HRESULT ResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr) return E_POINTER;
  *response = response_.Get();
  if (*response != nullptr) (*response)->AddRef();
  return S_OK;
}
HRESULT ResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  response_ = response;
  return S_OK;
}
HRESULT ResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (deferral == nullptr) return E_POINTER;
  // Counted when taken, so the count is of deferrals still open, not of all ever taken.
  ++deferrals_;
  ComPtr<ResourceRequestedArgs> self(this);
  *deferral = make<Deferral>([self] {
                // With two deferrals the first Complete goes from 2 to 1 and does nothing, the
                // second reaches 0 and posts. If that happens before when_completed was called,
                // there is nothing to resume, and the caller sees a count of 0 instead.
                if (--self->deferrals_ == 0 && self->resume_) {
                  auto resume = std::move(self->resume_);
                  self->resume_ = nullptr;
                  // The runtime goes on later, not inside the handler's call.
                  post_to_host_thread(std::move(resume));
                }
              }).Detach();
  return S_OK;
}
HRESULT ResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (context == nullptr) return E_POINTER;
  *context = context_;
  return S_OK;
}

}  // namespace zorvane::test_runtime
