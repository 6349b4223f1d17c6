/*
 * Checks how a request path becomes an answer with a status, body, content type and, for pages, a
 * security policy, and how script and style hashes are added to that policy. The table helper
 * builds an in-memory lookup that gives a file, nothing or an error. The request tests pass it to
 * answer_app_request together with kPolicy and compare the answer with what the lookup held.
 */
#include "shell/gtk/app_protocol.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zorvane::shell::gtk {
namespace {

constexpr std::string_view kPolicy =
    "default-src 'self' customprotocol: asset:; img-src 'self' asset: data: blob:; style-src 'self' "
    "'unsafe-inline'; script-src 'self'; connect-src 'self' ipc: http://ipc.localhost; font-src 'self' data:";

TEST(PolicyWithHashes, AddsEachKindToItsOwnDirectiveOnly) {
  struct Case {
    std::string_view policy;
    std::vector<std::string> scripts;
    std::vector<std::string> styles;
    std::string_view expected;
  };
  // Hashes go after the last source of their directive, and the policy's own spacing stays:
  // "script-src 'self' ;" with 'a' becomes "script-src 'self' 'a' ;". Without hashes the policy
  // comes back unchanged, and an empty policy stays empty.
  const Case cases[] = {
      {kPolicy,
       {"'sha256-A'"},
       {},
       "default-src 'self' customprotocol: asset:; img-src 'self' asset: data: blob:; style-src 'self' "
       "'unsafe-inline'; script-src 'self' 'sha256-A'; connect-src 'self' ipc: http://ipc.localhost; "
       "font-src "
       "'self' data:"},
      {"script-src 'self'; style-src 'self'",
       {"'a'", "'b'"},
       {"'c'"},
       "script-src 'self' 'a' 'b'; style-src 'self' 'c'"},
      {"script-src 'self' ;style-src 'self'",
       {"'a'"},
       {"'c'"},
       "script-src 'self' 'a' ;style-src 'self' 'c'"},
      // Directives that merely start alike are left alone, and so is a policy
      // without the directive.
      {"script-src-elem 'self'; default-src 'none'",
       {"'a'"},
       {"'c'"},
       "script-src-elem 'self'; default-src 'none'"},
      {"script-src 'self'", {}, {}, "script-src 'self'"},
      {"", {"'a'"}, {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(policy_with_hashes(c.policy, c.scripts, c.styles), c.expected) << c.policy;
}

// Serves the files; a path in `broken` fails as a stored file that cannot be
// read back does.
FindAsset table(std::map<std::string, Asset, std::less<>> files,
                std::set<std::string, std::less<>> broken = {}) {
  // Both containers are moved into the closure, so the returned lookup owns its data and stays
  // valid after this function returns.
  return [files = std::move(files),
          broken = std::move(broken)](std::string_view path) -> Result<std::optional<Asset>> {
    if (broken.contains(path)) return make_error("The embedded file " + std::string(path) + " is damaged.");
    auto it = files.find(path);
    // Absent is a successful result holding nothing, which the caller can tell apart from the
    // error above.
    if (it == files.end()) return std::optional<Asset>();
    return std::optional<Asset>(it->second);
  };
}

TEST(AnswerAppRequest, ServesFilesWithTypeAndPagesWithTheirPolicy) {
  // The length 5 keeps the NUL that ends the image bytes; without it the string would stop after
  // four bytes.
  const FindAsset find = table({
      {"/index.html", Asset{"<!doctype html>", "text/html", {"'sha256-P'"}, {}}},
      {"/assets/a.js", Asset{"export {}", "text/javascript", {}, {}}},
      {"/logo.png", Asset{std::string("\x89PNG\0", 5), "image/png", {}, {}}},
      {"/blob", Asset{"x", "", {}, {}}},
  });
  const AppResponse page = answer_app_request(find, kPolicy, "/index.html");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  ASSERT_TRUE(page.security_policy);
  EXPECT_NE(page.security_policy->find("script-src 'self' 'sha256-P';"), std::string::npos);

  const AppResponse script = answer_app_request(find, kPolicy, "/assets/a.js");
  EXPECT_EQ(script.body, "export {}");
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_FALSE(script.security_policy);

  const AppResponse image = answer_app_request(find, kPolicy, "/logo.png");
  EXPECT_EQ(image.body, std::string("\x89PNG\0", 5));
  EXPECT_EQ(image.content_type, "image/png");

  EXPECT_EQ(answer_app_request(find, kPolicy, "/blob").content_type, "application/octet-stream");
}

TEST(AnswerAppRequest, UnknownPathsGetTheEntryPage) {
  const FindAsset find = table({{"/index.html", Asset{"entry", "text/html", {}, {}}}});
  // None of these is a key of the table. The match is exact, so a missing leading slash or an
  // extra segment also leads to the entry page, with status 200 and not 404.
  for (std::string_view path : {"/", "/settings", "/assets/gone.js", "index.html", "/index.html/x"}) {
    const AppResponse answer = answer_app_request(find, kPolicy, path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.body, "entry") << path;
    EXPECT_TRUE(answer.security_policy) << path;
  }
}

TEST(AnswerAppRequest, AFileThatCannotBeReadFailsForItsOwnPath) {
  // The entry page is readable here, so a fallback would answer 200; the 500 shows that a read
  // error is not treated like an absent file.
  const FindAsset find = table({{"/index.html", Asset{"entry", "text/html", {}, {}}}}, {"/assets/a.js"});
  const AppResponse answer = answer_app_request(find, kPolicy, "/assets/a.js");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "The embedded file /assets/a.js is damaged.");
  EXPECT_FALSE(answer.security_policy);
  // A damaged entry page fails the paths that would fall back to it as well.
  const FindAsset no_entry = table({}, {"/index.html"});
  EXPECT_EQ(answer_app_request(no_entry, kPolicy, "/settings").status, 500);
  EXPECT_EQ(answer_app_request(find, kPolicy, "/settings").body, "entry");
}

TEST(AnswerAppRequest, WithoutAnEntryPageTheAnswerIsNotFound) {
  // A default-constructed lookup and one without files must end alike, even when the entry page
  // itself is asked for.
  for (const FindAsset& find : {FindAsset{}, table({})}) {
    const AppResponse answer = answer_app_request(find, kPolicy, "/index.html");
    EXPECT_EQ(answer.status, 404);
    EXPECT_FALSE(answer.security_policy);
  }
}

}  // namespace
}  // namespace zorvane::shell::gtk
