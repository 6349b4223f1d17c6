// The WinHTTP client against the loopback servers of the ctest fixture
// (tests/support/https_fixture.py, started on the Linux host), read through
// Wine's Z: drive: the updater's transport cases as the Linux tests run them
// over libcurl, with the same error texts.

#include "platform/win32/winhttp_https_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace zorvane::platform::win32 {
namespace {

using nlohmann::json;

// A host path as Wine shows it: Z: is the host's root.
std::string host_path(const std::string& path) {
  // Puts the drive in front and turns the slashes round, so "/tmp/ca.pem" becomes "Z:\tmp\ca.pem".
  // The path given must be absolute on the host.
  std::string out = "Z:" + path;
  for (char& c : out) c = c == '/' ? '\\' : c;
  return out;
}

// Binary mode keeps the line ends as the host wrote them. A file that can't be opened gives an
// empty string and no error, which servers() relies on.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parsed on the first call and kept for the rest of the run. If servers.json is missing or empty
// the value is a null json, which SetUp() turns into a failed test before a key is looked up.
const json& servers() {
  static const json made = [] {
    const std::string text = read_text(host_path(ZORVANE_HTTPS_FIXTURE_DIR "/servers.json"));
    return text.empty() ? json() : json::parse(text);
  }();
  return made;
}

// The server must be a key of servers.json: the const operator[] used here requires the key to
// exist and does not add it.
std::string url(const std::string& server, const std::string& path) {
  return servers()[server]["base"].get<std::string>() + path;
}

std::string authority(const char* name = "ca") { return host_path(servers()[name].get<std::string>()); }

// Reads the log afresh at each call, one JSON object to a line, so it shows what the server had
// received by then. An empty log gives an empty list.
std::vector<json> requests_to(const std::string& server) {
  std::vector<json> out;
  std::istringstream lines(read_text(host_path(servers()[server]["log"].get<std::string>())));
  for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
  return out;
}

// What the call-backs saw, in order.
struct Seen {
  std::vector<HttpsHead> heads;
  std::string body;
  int chunks = 0;
  // Stays set once a chunk has arrived with no head before it, so a head that comes later can't
  // hide the wrong order.
  bool chunk_before_head = false;
};

struct Fetched {
  Status status;
  Seen seen;
};

class WinHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(servers().is_object()) << "the https fixture did not start"; }

  // Fills in the fixture's own authority, so a test that wants a refusal changes just the field it
  // is about.
  static HttpsRequest request_for(const std::string& address) {
    HttpsRequest request;
    request.url = address;
    request.accept = "application/json";
    request.user_agent = "Zorvane/0.4.2";
    request.authority_file = authority();
    return request;
  }

  // Makes a new client for each fetch, so the client object carries nothing from one request to
  // the next. Both call-backs accept what they get and record it in out by reference; the status
  // is stored once get() returns.
  static Fetched fetch(const HttpsRequest& request) {
    WinHttpHttpsClient client;
    Fetched out;
    out.status = client.get(
        request,
        [&](const HttpsHead& head) -> Status {
          out.seen.heads.push_back(head);
          return {};
        },
        [&](std::string_view chunk) -> Status {
          if (out.seen.heads.empty()) out.seen.chunk_before_head = true;
          ++out.seen.chunks;
          out.seen.body.append(chunk);
          return {};
        });
    return out;
  }
  static Fetched fetch(const std::string& address) { return fetch(request_for(address)); }
};

// Success means that the answer arrived, whatever its status code: the 404 row must also end with
// an ok status and deliver its body.
TEST_F(WinHttpClientTest, TheHeadComesOnceBeforeTheChunks) {
  struct Case {
    const char* path;
    long status;
    const char* reason;
    std::optional<std::string> content_length;
    std::string body;
  };
  const std::string package(100000, 'x');
  for (const Case& c : {
           // The content length is handed on as the server's text, so "0003" stays "0003" for a
           // body of three bytes. A chunked answer has no length, hence nullopt although 100000
           // bytes arrive.
           Case{"/feed", 200, "OK", "6", "a feed"},
           Case{"/reason", 200, "Fine Indeed", "1", "x"},
           Case{"/no-reason", 404, "Not Found", "4", "gone"},
           Case{"/none", 204, "No Content", "0", ""},
           Case{"/empty", 200, "OK", "0", ""},
           Case{"/raw-length", 200, "OK", "0003", "abc"},
           Case{"/sized", 200, "OK", "100000", package},
           Case{"/chunked", 200, "OK", std::nullopt, package},
       }) {
    const Fetched got = fetch(url("server", c.path));
    ASSERT_TRUE(got.status.ok()) << c.path << ": " << got.status.error();
    ASSERT_EQ(got.seen.heads.size(), 1u) << c.path;
    EXPECT_FALSE(got.seen.chunk_before_head) << c.path;
    EXPECT_EQ(got.seen.heads[0].status, c.status) << c.path;
    EXPECT_EQ(got.seen.heads[0].reason, c.reason) << c.path;
    EXPECT_EQ(got.seen.heads[0].content_length, c.content_length) << c.path;
    EXPECT_EQ(got.seen.body, c.body) << c.path;
    // An empty body must not show up as one empty chunk: the chunk call-back isn't called at all.
    if (c.body.empty()) {
      EXPECT_EQ(got.seen.chunks, 0) << c.path;
    }
  }
  // The suites share the servers and may run side by side: the request is
  // found by its path.
  const auto sent = requests_to("server");
  const auto feed =
      std::find_if(sent.begin(), sent.end(), [](const json& r) { return r["path"] == "/feed"; });
  ASSERT_NE(feed, sent.end());
  EXPECT_EQ((*feed)["accept"], "application/json");
  EXPECT_EQ((*feed)["user_agent"], "Zorvane/0.4.2");
}

TEST_F(WinHttpClientTest, OnlyVerifiedHttpsIsSpoken) {
  // get() follows redirects itself, so the caller receives the body of the final address.
  const Fetched followed = fetch(url("redirects", "/to-https"));
  ASSERT_TRUE(followed.status.ok()) << followed.status.error();
  EXPECT_EQ(followed.seen.body, "a feed");
  const Fetched relative = fetch(url("redirects", "/a/relative"));
  ASSERT_TRUE(relative.status.ok()) << relative.status.error();
  EXPECT_EQ(relative.seen.body, "the redirects' own feed");
  // A relative target is resolved against the server that sent the redirect, and its query is
  // kept.
  EXPECT_EQ(requests_to("redirects").back()["path"], "/feed?x=1");

  struct Case {
    const char* name;
    HttpsRequest request;
    std::string error;  // the whole text, or empty where only the refusal counts
  };
  // The address is the one that works with the default authority, so the trust setting alone
  // causes the refusal.
  HttpsRequest other_authority = request_for(url("server", "/feed"));
  other_authority.authority_file = authority("other_ca");
  HttpsRequest system_store = request_for(url("server", "/feed"));
  // With no file named, the system's own store decides, and that store does not know the fixture's
  // authority.
  system_store.authority_file.reset();
  for (const Case& c : {
           Case{"plain http", request_for("http://127.0.0.1:9/feed"),
                "The address http://127.0.0.1:9/feed does not use https."},
           Case{"redirect to http", request_for(url("redirects", "/to-http")),
                "The redirect to http://127.0.0.1:9/feed does not use https."},
           Case{"endless redirects", request_for(url("redirects", "/loop")),
                "Maximum (10) redirects followed"},
           Case{"wrong host name", request_for(url("wronghost", "/feed")), ""},
           Case{"another authority's server", request_for(url("stranger", "/feed")), ""},
           Case{"redirect to another authority's server", request_for(url("redirects", "/to-stranger")), ""},
           Case{"another authority file", other_authority, ""},
           Case{"the system's authorities", system_store, ""},
       }) {
    const Fetched refused = fetch(c.request);
    ASSERT_FALSE(refused.status.ok()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(refused.status.error(), c.error) << c.name;
    }
    // This holds for the redirect rows too. A redirect answer was received there, but its head is
    // not handed on, so a caller sees no head until a final answer arrives.
    EXPECT_TRUE(refused.seen.heads.empty()) << c.name << ": " << refused.status.error();
    EXPECT_EQ(refused.seen.chunks, 0) << c.name;
  }
  EXPECT_TRUE(requests_to("wronghost").empty()) << "the handshake refuses another host's certificate";
}

TEST_F(WinHttpClientTest, AnUnusableAuthorityFileIsAClearErrorAndNothingIsSent) {
  const std::string folder = host_path(ZORVANE_HTTPS_FIXTURE_DIR);
  {
    // Each stream is a temporary that closes at the end of its statement, so the text is written
    // out before the client opens the file. The test writes no missing.pem.
    std::ofstream(folder + "\\no-certificate.pem") << "just text\n";
    std::ofstream(folder + "\\broken.pem") << "-----BEGIN CERTIFICATE-----\n!!!\n-----END CERTIFICATE-----\n";
  }
  struct Case {
    std::string file;
    std::string error_start;
  };
  for (const Case& c : {
           Case{folder + "\\missing.pem",
                "The certificate authority file " + folder + "\\missing.pem could not be read."},
           Case{folder + "\\no-certificate.pem",
                "The certificate authority file " + folder + "\\no-certificate.pem holds no certificate."},
           Case{folder + "\\broken.pem", "The certificate authority file " + folder +
                                             "\\broken.pem holds a certificate that could not be read"},
       }) {
    // The query marks these requests, so the search of the shared log at the end can't take
    // another test's "/feed" for one of them.
    HttpsRequest request = request_for(url("server", "/feed?unusable-authority"));
    request.authority_file = c.file;
    const Fetched refused = fetch(request);
    ASSERT_FALSE(refused.status.ok()) << c.file;
    // Compares just the start, because the broken.pem row gives the beginning of its message and
    // leaves what follows open.
    EXPECT_TRUE(refused.status.error().starts_with(c.error_start)) << refused.status.error();
    EXPECT_TRUE(refused.seen.heads.empty());
  }
  for (const json& sent : requests_to("server")) EXPECT_NE(sent["path"], "/feed?unusable-authority");
}

TEST_F(WinHttpClientTest, AFailedCallBackOrACutBodyEndsTheTransfer) {
  WinHttpHttpsClient client;
  int chunks = 0;
  // An error from a call-back becomes the result of get() with its text unchanged, and a refused
  // head means that no chunk is delivered.
  const Status head_refused = client.get(
      request_for(url("server", "/sized")),
      [](const HttpsHead&) -> Status { return make_error("not wanted"); },
      [&](std::string_view) -> Status {
        ++chunks;
        return {};
      });
  ASSERT_FALSE(head_refused.ok());
  EXPECT_EQ(head_refused.error(), "not wanted");
  EXPECT_EQ(chunks, 0);

  std::size_t taken = 0;
  // The count would reach 100000 if the client went on after the refusal or gathered the whole
  // body before handing it over, so it must lie strictly between 0 and the full size.
  const Status chunk_refused = client.get(
      request_for(url("server", "/sized")), [](const HttpsHead&) -> Status { return {}; },
      [&](std::string_view chunk) -> Status {
        taken += chunk.size();
        return make_error("too large");
      });
  ASSERT_FALSE(chunk_refused.ok());
  EXPECT_EQ(chunk_refused.error(), "too large");
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, 100000u);

  // The 16384 bytes that came before the break are delivered before the error is known. A caller
  // must therefore not treat a body as complete until the status is ok.
  const Fetched cut = fetch(url("server", "/dropped"));
  ASSERT_FALSE(cut.status.ok());
  EXPECT_NE(cut.status.error().find("bytes remaining to read"), std::string::npos) << cut.status.error();
  EXPECT_EQ(cut.seen.body.size(), 16384u);
}

// A server that trickles or stalls holds a request no longer than its bounds,
// and the bound's own words say why.
TEST_F(WinHttpClientTest, AStalledServerIsDroppedByTheRequestsOwnBounds) {
  // The time limit covers the whole answer and not the gap between two bytes, so a server that
  // keeps sending a little is dropped like one that has gone quiet. The 1500 ms appear in the text
  // as 1.5 seconds.
  for (const char* path : {"/trickled-feed", "/stalled-feed"}) {
    HttpsRequest request = request_for(url("server", path));
    request.time_limit = std::chrono::milliseconds(1500);
    const Fetched got = fetch(request);
    ASSERT_FALSE(got.status.ok()) << path;
    EXPECT_EQ(got.status.error(), "The answer did not arrive within 1.5 seconds.") << path;
  }
  // Asks for at least 65536 bytes a second and sets no time limit, so the pace rule is what ends
  // these requests.
  auto paced = [&](const char* path) {
    HttpsRequest request = request_for(url("server", path));
    request.accept = "application/octet-stream";
    request.minimum_pace = HttpsRequest::Pace{64 * 1024, std::chrono::seconds(1)};
    return fetch(request);
  };
  for (const char* path : {"/trickled", "/stalled"}) {
    const Fetched got = paced(path);
    ASSERT_FALSE(got.status.ok()) << path;
    EXPECT_EQ(got.status.error(), "Fewer than 65536 bytes arrived in 1 second.") << path;
  }
  // Slow but steady is no stall: 64 KiB every 0.3 s passes a 1 s window.
  const Fetched steady = paced("/paced");
  ASSERT_TRUE(steady.status.ok()) << steady.status.error();
  // The body is eight pieces of 64 KiB, which at 0.3 s each takes more than two seconds. It passes
  // because the pace is judged window by window and puts no bound on the total time.
  EXPECT_EQ(steady.seen.body, std::string(524288, 'x'));
}

}  // namespace
}  // namespace zorvane::platform::win32
