#include "platform/win32/winhttp_https_client.hpp"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/https_redirect.hpp"
#include "platform/https_transfer_bounds.hpp"
#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"

// How this client differs from the libcurl one, and why:
// - WinHTTP has no low-speed limit and no whole-request limit of its own: the
//   request runs in WinHTTP's asynchronous mode and the calling thread waits
//   for each step a tenth of a second at a time, checking the bounds between
//   waits; a crossed bound closes the request handle (WinHttpCloseHandle is the
//   documented way to end an asynchronous request; closing a handle that a
//   synchronous call is blocked in is not, and Wine does not unblock it).
// - Redirects are followed here, not by WinHTTP, so that each Location can be
//   checked for https before anything is sent to it.
// - With an authority file WinHTTP lets an unknown authority through and the
//   chain is verified here once the answer's head has arrived, so the request
//   line and its headers reach a server whose certificate is then refused;
//   libcurl refuses it during the handshake. Nothing of such an answer reaches
//   the call-backs.
// - connect_timeout bounds the whole send step (name, connection, handshake,
//   request), as libcurl's bounds the connection and handshake.
// - WinHTTP keeps its own 30-second send and receive timeouts, which libcurl
//   does not have; they also end a request the watchdog closed while WinHTTP
//   still waits on its socket.

namespace zorvane::platform::win32 {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 10;
constexpr auto kCheckInterval = std::chrono::milliseconds(100);
constexpr DWORD kReadSize = 64 * 1024;

std::string winhttp_text(DWORD code) { return module_win_error(code, L"winhttp.dll").message; }

// The Crypt API's calls leave a Win32 code or an HRESULT as the last error.
std::string crypt_error_text() {
  const DWORD code = ::GetLastError();
  return (code & 0x80000000u) != 0 ? system_hresult_text(code) : system_win_error(code).message;
}

struct InternetHandleClose {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleClose>;

struct StoreClose {
  void operator()(HCERTSTORE store) const { ::CertCloseStore(store, 0); }
};
using CertStore = std::unique_ptr<void, StoreClose>;

struct CertificateFree {
  void operator()(PCCERT_CONTEXT certificate) const { ::CertFreeCertificateContext(certificate); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

struct EngineFree {
  void operator()(HCERTCHAINENGINE engine) const { ::CertFreeCertificateChainEngine(engine); }
};
using ChainEngine = std::unique_ptr<void, EngineFree>;

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { ::CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// What WinHTTP's thread hands the waiting caller: the completion of the step
// under way. It outlives the caller when a request is closed with a step
// pending, until WinHTTP reports the handle closed.
struct Exchange {
  std::mutex lock;
  std::condition_variable changed;
  bool pending = false;
  DWORD completion = 0;
  DWORD error = 0;
  DWORD bytes = 0;
  DWORD secure_failure = 0;
  std::vector<char> buffer = std::vector<char>(kReadSize);
};
using ExchangeKeeper = std::shared_ptr<Exchange>;

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  if (context == 0) return;
  auto* keeper = reinterpret_cast<ExchangeKeeper*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete keeper;
    return;
  }
  Exchange& exchange = **keeper;
  std::lock_guard guard(exchange.lock);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      exchange.secure_failure = info != nullptr ? *static_cast<const DWORD*>(info) : 0;
      return;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      exchange.bytes = info != nullptr ? *static_cast<const DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      exchange.bytes = length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      exchange.error = info != nullptr ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError
                                       : static_cast<DWORD>(ERROR_WINHTTP_INTERNAL_ERROR);
      break;
    default:
      return;
  }
  exchange.completion = status;
  exchange.pending = false;
  exchange.changed.notify_all();
}

std::string secure_failure_text(DWORD flags) {
  struct Reason {
    DWORD flag;
    const char* text;
  };
  std::string out;
  for (const Reason& reason :
       {Reason{WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, "its authority is not trusted"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "it names another host"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, "it has expired or is not valid yet"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "it was revoked"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, "its revocation could not be checked"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "it is not valid"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, "it is not meant for a server"},
        Reason{WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR, "the secure channel failed"}}) {
    if ((flags & reason.flag) == 0) continue;
    out += out.empty() ? "" : ", ";
    out += reason.text;
  }
  return out;
}

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
    if (c != scheme[i]) return false;
  }
  return true;
}

// A Content-Length that frames the body: digits only.
std::optional<std::uint64_t> framing_length(const std::optional<std::string>& header) {
  if (!header || header->empty() || header->size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : *header) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The certificates of a PEM file, in a store of their own.
Result<CertStore> load_authority(const std::string& path) {
  std::ifstream in(std::filesystem::path(wide(path)), std::ios::binary);
  std::ostringstream read;
  if (in) read << in.rdbuf();
  if (!in || in.bad()) return make_error("The certificate authority file " + path + " could not be read.");
  const std::string text = read.str();
  CertStore store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!store) return make_error("The certificate store could not be made: " + crypt_error_text());
  constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view end = "-----END CERTIFICATE-----";
  int count = 0;
  for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
    const std::size_t stop = text.find(end, at);
    if (stop == std::string::npos) break;
    const std::string_view block(text.data() + at, stop + end.size() - at);
    at = stop + end.size();
    DWORD size = 0;
    std::vector<BYTE> der;
    bool decoded =
        ::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                               nullptr, &size, nullptr, nullptr) != FALSE;
    if (decoded) {
      der.resize(size);
      decoded =
          ::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                 der.data(), &size, nullptr, nullptr) != FALSE;
    }
    Certificate certificate(
        decoded ? ::CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), size)
                : nullptr);
    if (!certificate) {
      return make_error("The certificate authority file " + path +
                        " holds a certificate that could not be read: " + crypt_error_text());
    }
    if (!::CertAddCertificateContextToStore(store.get(), certificate.get(), CERT_STORE_ADD_ALWAYS, nullptr)) {
      return make_error("The certificate store could not take a certificate: " + crypt_error_text());
    }
    ++count;
  }
  if (count == 0) return make_error("The certificate authority file " + path + " holds no certificate.");
  return store;
}

// The server's chain, built with the authority file's certificates as the
// only roots, and checked for the host name.
Status verify_peer(HINTERNET request, std::wstring host, HCERTSTORE authority) {
  PCCERT_CONTEXT raw = nullptr;
  DWORD size = sizeof(raw);
  if (!::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &raw, &size) || raw == nullptr) {
    return make_error("The server's certificate could not be read: " + winhttp_text(::GetLastError()));
  }
  const Certificate certificate(raw);
  CERT_CHAIN_ENGINE_CONFIG config{};
  config.cbSize = sizeof(config);
  config.hExclusiveRoot = authority;
  HCERTCHAINENGINE raw_engine = nullptr;
  // A system older than Windows 8 (and Wine) knows the configuration only up
  // to hExclusiveTrustedPeople and refuses the longer size.
  bool made = ::CertCreateCertificateChainEngine(&config, &raw_engine) != FALSE;
  if (!made && ::GetLastError() == static_cast<DWORD>(E_INVALIDARG)) {
    config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
    made = ::CertCreateCertificateChainEngine(&config, &raw_engine) != FALSE;
  }
  if (!made) return make_error("The certificate chain could not be checked: " + crypt_error_text());
  const ChainEngine engine(raw_engine);
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  PCCERT_CHAIN_CONTEXT raw_chain = nullptr;
  if (!::CertGetCertificateChain(engine.get(), certificate.get(), nullptr, certificate->hCertStore,
                                 &chain_para, 0, nullptr, &raw_chain)) {
    return make_error("The certificate chain could not be built: " + crypt_error_text());
  }
  const Chain chain(raw_chain);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof(ssl);
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = 0;
  ssl.pwszServerName = host.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof(policy);
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    return make_error("The certificate chain could not be checked: " + crypt_error_text());
  }
  if (status.dwError != 0) {
    return make_error("The server's certificate is not trusted: " + system_hresult_text(status.dwError));
  }
  // Wine's policy lets a chain that stops short of any root through, so the
  // chain's own status and its root are checked as well.
  const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
  const Certificate root(
      chain->TrustStatus.dwErrorStatus == CERT_TRUST_NO_ERROR && simple != nullptr && simple->cElement > 0
          ? ::CertFindCertificateInStore(authority, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                         CERT_FIND_EXISTING,
                                         simple->rgpElement[simple->cElement - 1]->pCertContext, nullptr)
          : nullptr);
  if (!root)
    return make_error(
        "The server's certificate is not trusted: its chain does not lead to the authority file.");
  return {};
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD query) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// One request of a transfer (the first, or one a redirect leads to).
class Exchanger {
 public:
  Exchanger(HttpsTransferBounds& bounds, std::uint64_t& received) : bounds_(bounds), received_(received) {}
  Exchanger(const Exchanger&) = delete;
  Exchanger& operator=(const Exchanger&) = delete;

  Status open(HINTERNET session, const std::string& url, const HttpsRequest& options, bool own_authority) {
    const std::wstring address = wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(address.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS) {
      return make_error("The address " + url + " could not be read: " + winhttp_text(::GetLastError()));
    }
    host_.assign(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    connection_.reset(::WinHttpConnect(session, host_.c_str(), parts.nPort, 0));
    if (!connection_)
      return make_error("The connection could not be opened: " + winhttp_text(::GetLastError()));
    request_.reset(::WinHttpOpenRequest(connection_.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request_) return make_error("The request could not be made: " + winhttp_text(::GetLastError()));
    HINTERNET request = request_.get();
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    const int connect_ms = static_cast<int>(std::chrono::milliseconds(options.connect_timeout).count());
    if (!::WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof(no_redirects)) ||
        !::WinHttpSetTimeouts(request, connect_ms, connect_ms, 30000, 30000)) {
      return make_error("The request could not be set up: " + winhttp_text(::GetLastError()));
    }
    // The authority file's certificates are unknown to the system; the chain
    // is checked against them in verify_peer. Nothing else is let through.
    if (own_authority) {
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (!::WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags))) {
        return make_error("The request could not be set up: " + winhttp_text(::GetLastError()));
      }
    }
    if (::WinHttpSetStatusCallback(request, on_status,
                                   WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                       WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                                   0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      return make_error("The request could not be set up: " + winhttp_text(::GetLastError()));
    }
    // WinHTTP's report of the closed handle releases the keeper.
    auto* keeper = new ExchangeKeeper(exchange_);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(keeper);
    if (!::WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
      const DWORD code = ::GetLastError();
      delete keeper;
      return make_error("The request could not be set up: " + winhttp_text(code));
    }
    context_ = context;
    return {};
  }

  // Sends the request and waits for the answer's head, within connect_timeout
  // for the sending.
  Status send(const std::wstring& headers, std::chrono::seconds connect_timeout) {
    const Clock::time_point connect_deadline = Clock::now() + connect_timeout;
    if (auto issued = issue([&] {
          return ::WinHttpSendRequest(request_.get(),
                                      headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                      static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, context_);
        });
        !issued) {
      return issued;
    }
    const Deadline connecting{connect_deadline, "The connection was not made within " +
                                                    seconds_text(std::chrono::milliseconds(connect_timeout)) +
                                                    "."};
    if (auto sent = await(connecting); !sent) return sent;
    if (auto issued = issue([&] { return ::WinHttpReceiveResponse(request_.get(), nullptr); }); !issued) {
      return issued;
    }
    return await();
  }

  Status verify(HCERTSTORE authority) const { return verify_peer(request_.get(), host_, authority); }

  Result<long> status() const {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return make_error("The answer's status could not be read: " + winhttp_text(::GetLastError()));
    }
    return static_cast<long>(status);
  }

  std::optional<std::string> header(DWORD query) const {
    auto text = query_text(request_.get(), query);
    if (!text) return std::nullopt;
    return narrow(*text);
  }

  // The body, chunk by chunk as WinHTTP has it.
  Status stream(const HttpsChunkFn& on_chunk) {
    for (;;) {
      if (auto issued = issue([&] { return ::WinHttpQueryDataAvailable(request_.get(), nullptr); });
          !issued) {
        return issued;
      }
      if (auto waited = await(); !waited) return waited;
      DWORD available = exchange_->bytes;
      if (available == 0) return {};
      while (available > 0) {
        const DWORD wanted = std::min(available, kReadSize);
        if (auto issued = issue(
                [&] { return ::WinHttpReadData(request_.get(), exchange_->buffer.data(), wanted, nullptr); });
            !issued) {
          return issued;
        }
        if (auto waited = await(); !waited) return waited;
        const DWORD got = exchange_->bytes;
        if (got == 0) return {};
        received_ += got;
        if (auto taken = on_chunk(std::string_view(exchange_->buffer.data(), got)); !taken) return taken;
        available -= std::min(got, available);
      }
    }
  }

 private:
  template <typename Call>
  Status issue(Call call) {
    {
      std::lock_guard guard(exchange_->lock);
      exchange_->pending = true;
      exchange_->error = 0;
    }
    if (call()) return {};
    const DWORD code = ::GetLastError();
    std::lock_guard guard(exchange_->lock);
    exchange_->pending = false;
    return make_error(winhttp_text(code));
  }

  // Waits for the step under way, checking the request's bounds (and the
  // step's own deadline) between waits. A crossed bound returns at once; the
  // request handle is then closed, which ends the step in WinHTTP.
  struct Deadline {
    Clock::time_point at;
    std::string error;
  };
  Status await(const std::optional<Deadline>& deadline = std::nullopt) {
    std::unique_lock lock(exchange_->lock);
    while (exchange_->pending) {
      exchange_->changed.wait_for(lock, kCheckInterval);
      if (!exchange_->pending) break;
      lock.unlock();
      if (auto bounded = bounds_.check(received_); !bounded) return bounded;
      if (deadline && Clock::now() >= deadline->at) return make_error(deadline->error);
      lock.lock();
    }
    if (exchange_->completion == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
      std::string text = winhttp_text(exchange_->error);
      if (exchange_->error == ERROR_WINHTTP_SECURE_FAILURE && exchange_->secure_failure != 0) {
        text = "The server's certificate was refused: " + secure_failure_text(exchange_->secure_failure) +
               " (" + text + ")";
      }
      return make_error(std::move(text));
    }
    lock.unlock();
    return bounds_.check(received_);
  }

  HttpsTransferBounds& bounds_;
  // The final answer's body bytes so far, for the bounds.
  std::uint64_t& received_;
  // The status call-back's context: the keeper of exchange_.
  DWORD_PTR context_ = 0;
  ExchangeKeeper exchange_ = std::make_shared<Exchange>();
  std::wstring host_;
  // Closed in this order: the request, then its connection.
  InternetHandle connection_;
  InternetHandle request_;
};

}  // namespace

Status WinHttpHttpsClient::get(const HttpsRequest& request, const HttpsHeadFn& on_head,
                               const HttpsChunkFn& on_chunk) {
  if (!request.url.starts_with("https://"))
    return make_error("The address " + request.url + " does not use https.");
  std::optional<CertStore> authority;
  if (request.authority_file) {
    auto loaded = load_authority(*request.authority_file);
    if (!loaded) return std::move(loaded).take_error();
    authority = std::move(loaded).value();
  }
  HttpsTransferBounds bounds(request);
  std::uint64_t received = 0;

  InternetHandle session(::WinHttpOpen(wide(request.user_agent).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session)
    return make_error("The network library could not start a request: " + winhttp_text(::GetLastError()));
  // TLS 1.3 where the system has it; an older one refuses the flag.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols)))
      return make_error("TLS 1.2 could not be chosen: " + winhttp_text(::GetLastError()));
  }
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never)))
    return make_error("The redirect policy could not be set: " + winhttp_text(::GetLastError()));
  const std::wstring headers = request.accept.empty() ? std::wstring() : L"Accept: " + wide(request.accept);

  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    Exchanger exchange(bounds, received);
    if (auto opened = exchange.open(session.get(), url, request, authority.has_value()); !opened)
      return opened;
    if (auto sent = exchange.send(headers, request.connect_timeout); !sent) return sent;
    // Before anything of the answer is used.
    if (authority) {
      if (auto verified = exchange.verify(authority->get()); !verified) return verified;
    }
    auto status = exchange.status();
    if (!status) return std::move(status).take_error();
    const auto location = exchange.header(WINHTTP_QUERY_LOCATION);
    if (*status >= 300 && *status <= 399 && *status != 304 && location) {
      if (redirects == kMaxRedirects) {
        return make_error("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
      }
      const std::string next = resolve_location(url, *location);
      if (!is_https(next)) return make_error("The redirect to " + next + " does not use https.");
      url = next;
      continue;
    }
    HttpsHead head;
    head.status = *status;
    head.reason = exchange.header(WINHTTP_QUERY_STATUS_TEXT).value_or("");
    if (head.reason.empty()) head.reason = std::string(standard_reason_phrase(head.status));
    head.content_length = exchange.header(WINHTTP_QUERY_CONTENT_LENGTH);
    if (auto taken = on_head(head); !taken) return taken;
    if (auto streamed = exchange.stream(on_chunk); !streamed) return streamed;
    // WinHTTP ends a body cut short quietly; libcurl's words for it.
    const auto expected = framing_length(head.content_length);
    if (expected && received < *expected && !exchange.header(WINHTTP_QUERY_TRANSFER_ENCODING)) {
      return make_error("transfer closed with " + std::to_string(*expected - received) +
                        " bytes remaining to read");
    }
    return {};
  }
}

}  // namespace zorvane::platform::win32
