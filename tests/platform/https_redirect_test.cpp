/*
 * Checks resolve_location against a table of base address, Location text and expected absolute
 * address. One loop runs the rows and prints the pair that failed. The rows cover relative paths,
 * dot segments, queries, fragments and ports, and locations that bring a scheme of their own.
 */
#include "platform/https_redirect.hpp"

#include <gtest/gtest.h>

namespace zorvane::platform {
namespace {

// The reference resolution examples of RFC 3986, section 5.4, over https, and
// the forms a redirect's Location takes in practice.
TEST(HttpsRedirect, ALocationIsResolvedAgainstTheAddressThatAnswered) {
  struct Case {
    const char* base;
    const char* location;
    const char* resolved;
  };
  // In this base the path is /b/c/d;p and the query is q. A relative path replaces what follows
  // the last slash, so "g" gives /b/c/g, while "../../../g" climbs past the root, stops there and
  // gives /g. A lone query keeps d;p. A fragment is dropped from the result, so "#s" leaves the
  // base as it was, query included.
  constexpr const char* rfc = "https://a/b/c/d;p?q";
  for (const Case& c : {
           Case{rfc, "g", "https://a/b/c/g"},
           Case{rfc, "./g", "https://a/b/c/g"},
           Case{rfc, "g/", "https://a/b/c/g/"},
           Case{rfc, "/g", "https://a/g"},
           Case{rfc, "//g", "https://g/"},
           Case{rfc, "?y", "https://a/b/c/d;p?y"},
           Case{rfc, "g?y", "https://a/b/c/g?y"},
           Case{rfc, "#s", "https://a/b/c/d;p?q"},
           Case{rfc, "g#s", "https://a/b/c/g"},
           Case{rfc, "", "https://a/b/c/d;p?q"},
           Case{rfc, ".", "https://a/b/c/"},
           Case{rfc, "..", "https://a/b/"},
           Case{rfc, "../g", "https://a/b/g"},
           Case{rfc, "../..", "https://a/"},
           Case{rfc, "../../../g", "https://a/g"},
           Case{rfc, "/./g", "https://a/g"},
           Case{rfc, "g.", "https://a/b/c/g."},
           Case{rfc, "..g", "https://a/b/c/..g"},
           Case{rfc, "./g/.", "https://a/b/c/g/"},
           Case{rfc, "g/../h", "https://a/b/c/h"},
           Case{"https://127.0.0.1:8443/feed.json", "https://127.0.0.1:9443/p?x=1",
                "https://127.0.0.1:9443/p?x=1"},
           Case{"https://127.0.0.1:8443/a/feed.json", "/moved", "https://127.0.0.1:8443/moved"},
           Case{"https://127.0.0.1:8443", "next", "https://127.0.0.1:8443/next"},
           Case{"https://example.test/a", "//cdn.test:444/p", "https://cdn.test:444/p"},
           // The scheme is kept as given, for the caller to refuse.
           Case{"https://example.test/a", "http://example.test/a", "http://example.test/a"},
           Case{"https://example.test/a", "HTTP://example.test/a", "HTTP://example.test/a"},
           Case{"https://example.test/a", "ftp://files.test/", "ftp://files.test/"},
       }) {
    EXPECT_EQ(resolve_location(c.base, c.location), c.resolved) << c.base << " + " << c.location;
  }
}

}  // namespace
}  // namespace zorvane::platform
