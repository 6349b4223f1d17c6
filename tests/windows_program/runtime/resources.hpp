/*
 * Gives the host's resource handlers the objects they work with: a request, a response and the
 * event arguments that join them. A handler reads the request, puts a response into the arguments
 * and may take a deferral; whoever raised the event then checks deferrals() and either reads
 * response() at once or leaves a callback with when_completed. The COM methods serve the host,
 * while the plain accessors beside them serve the runtime's own code and add no references.
 */
#pragma once

// Requests and responses of WebResourceRequested, with their headers and
// bodies, and the deferral a handler may take to answer later.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com.hpp"

namespace zorvane::test_runtime {

ZORVANE_TEST_RUNTIME_IID(ICoreWebView2HttpRequestHeaders)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2HttpResponseHeaders)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2HttpHeadersCollectionIterator)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2WebResourceRequest)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2WebResourceResponse)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2WebResourceRequestedEventArgs)
ZORVANE_TEST_RUNTIME_IID(ICoreWebView2Deferral)

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// "Name: value\r\nName: value" as CreateWebResourceResponse takes them.
HeaderList parse_headers(std::wstring_view text);
// The whole stream from its current position.
std::string read_stream(IStream* stream);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Walks a list of its own from front to back, once; there is no way to rewind, so a second pass
// needs a new iterator.
class HeaderIterator final : public Object<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override;
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override;

 private:
  HeaderList headers_;
  // Runs from 0 to the size of the list; the size itself means that no header is current.
  std::size_t at_ = 0;
};

class RequestHeaders final : public Object<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}
  // Refers to the live list, so the reference shows later changes and any iterator into it ends
  // with SetHeader or RemoveHeader.
  const HeaderList& list() const { return headers_; }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** out) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;

 private:
  HeaderList headers_;
};

class ResponseHeaders final : public Object<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(HeaderList headers) : headers_(std::move(headers)) {}
  const HeaderList& list() const { return headers_; }
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** out) override;
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;

 private:
  HeaderList headers_;
};

// Made with its headers object, which stays the same for the request's life: each get_Headers
// gives that one object, and a header set through it is seen by whoever asks next.
class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  Request(std::wstring uri, std::wstring method, ComPtr<IStream> content, HeaderList headers);
  std::wstring uri() const { return uri_; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give_string(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return give_string(method_, method); }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

 private:
  std::wstring uri_;
  std::wstring method_;
  ComPtr<IStream> content_;
  ComPtr<RequestHeaders> headers_;
};

// Status, reason and body can be replaced after it is made, since a handler may fill in a response
// step by step. The headers object cannot be replaced, only changed through its own methods.
class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  Response(ComPtr<IStream> content, int status, std::wstring reason, HeaderList headers);
  int status() const { return status_; }
  const std::wstring& reason() const { return reason_; }
  const HeaderList& headers() const { return headers_->list(); }
  // A borrowed pointer without a reference added, null when there is no body; get_Content is the
  // one that adds a reference.
  IStream* content() const { return content_.Get(); }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return give_string(reason_, reason); }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  ComPtr<ResponseHeaders> headers_;
};

// Completes once; a second Complete fails, as the runtime's does.
class Deferral final : public Object<ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> completed) : completed_(std::move(completed)) {}
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  // Empty once Complete has run, and this is the only mark that it has.
  std::function<void()> completed_;
};

// One object serves all handlers of a request, so a later put_Response replaces an earlier one and
// the deferrals of all of them count together.
class ResourceRequestedArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(ComPtr<Request> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : request_(std::move(request)), context_(context) {}
  // Null until a handler puts a response, which the reader takes as no answer. The pointer is
  // borrowed.
  ICoreWebView2WebResourceResponse* response() const { return response_.Get(); }
  // How many deferrals are open now. One that was taken and completed within the handler's call no
  // longer counts.
  int deferrals() const { return deferrals_; }
  // Called when the last deferral taken completes.
  void when_completed(std::function<void()> resume) { resume_ = std::move(resume); }

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

 private:
  ComPtr<Request> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  // Held by its interface, not as Response, so it must be read through the interface's methods.
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  int deferrals_ = 0;
  // Set only when someone waits. It is moved out when it is posted, so it runs at most once for
  // each when_completed.
  std::function<void()> resume_;
};

#pragma GCC diagnostic pop

}  // namespace zorvane::test_runtime
