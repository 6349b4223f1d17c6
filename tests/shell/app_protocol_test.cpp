/*
 * Exercises how a request from the page becomes a response: a lookup finds the file, the answer
 * gets its content type, and the entry page also carries the security policy with its hashes
 * added. Lookups come from one in-memory table that tells a file, an absent path and a damaged
 * file apart, and that three-way result decides between serving, falling back to the entry page
 * and failing. The last tests read file names out of the entry page's HTML and compare answers
 * prepared ahead of time with those the live path gives for the same lookup and policy.
 */
#include "shell/app_protocol.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zorvane::shell {
namespace {

// Both hash-taking directives stand in the middle with others around them, so a hash added at the
// end of the policy or to a neighbour changes the expected text.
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
  // The third case has a blank before the semicolon and none after it. Both survive in the
  // expected text, so hashes are inserted into the policy without the rest being split up and
  // reformatted.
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
  // The lambda owns both containers through its init captures, so the lookup stays valid after
  // this function returns, also when it is used from another thread.
  return [files = std::move(files),
          broken = std::move(broken)](std::string_view path) -> Result<std::optional<Asset>> {
    // Tested before the files, so a path listed in both fails. The message carries the path, and
    // the tests below compare the whole text.
    if (broken.contains(path)) return make_error("The embedded file " + std::string(path) + " is damaged.");
    auto it = files.find(path);
    // Absent is a success holding an empty optional, not an error. Merging the two would turn a
    // fallback to the entry page into a 500, or hide damage behind that page.
    if (it == files.end()) return std::optional<Asset>();
    return std::optional<Asset>(it->second);
  };
}

TEST(AnswerAppRequest, ServesFilesWithTypeAndPagesWithTheirPolicy) {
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
  // The semicolon is part of the searched text: it proves that the hash closes the script-src list
  // and did not land in a later directive.
  EXPECT_NE(page.security_policy->find("script-src 'self' 'sha256-P';"), std::string::npos);

  const AppResponse script = answer_app_request(find, kPolicy, "/assets/a.js");
  EXPECT_EQ(script.body, "export {}");
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_FALSE(script.security_policy);

  const AppResponse image = answer_app_request(find, kPolicy, "/logo.png");
  // The explicit length keeps the trailing NUL. Built from the bare literal, the string would stop
  // after four bytes and a body cut at the NUL would pass.
  EXPECT_EQ(image.body, std::string("\x89PNG\0", 5));
  EXPECT_EQ(image.content_type, "image/png");

  // An asset stored with an empty type still gets a usable one, the generic binary type.
  EXPECT_EQ(answer_app_request(find, kPolicy, "/blob").content_type, "application/octet-stream");
}

TEST(AnswerAppRequest, UnknownPathsGetTheEntryPage) {
  const FindAsset find = table({{"/index.html", Asset{"entry", "text/html", {}, {}}}});
  // Matching is exact: "index.html" lacks the leading slash and "/index.html/x" only starts like a
  // stored name, so both count as unknown. Even a missing script is answered with status 200 and
  // the entry page, policy included.
  for (std::string_view path : {"/", "/settings", "/assets/gone.js", "index.html", "/index.html/x"}) {
    const AppResponse answer = answer_app_request(find, kPolicy, path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.body, "entry") << path;
    EXPECT_TRUE(answer.security_policy) << path;
  }
}

TEST(AnswerAppRequest, AFileThatCannotBeReadFailsForItsOwnPath) {
  // The entry page is present here, so a fallback would be possible; the 500 shows that an
  // unreadable file does not take it.
  const FindAsset find = table({{"/index.html", Asset{"entry", "text/html", {}, {}}}}, {"/assets/a.js"});
  const AppResponse answer = answer_app_request(find, kPolicy, "/assets/a.js");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "The embedded file /assets/a.js is damaged.");
  EXPECT_FALSE(answer.security_policy);
  // A damaged entry page fails the paths that would fall back to it as well.
  const FindAsset no_entry = table({}, {"/index.html"});
  // "/settings" itself is merely absent. The error comes from the second lookup, the one for the
  // entry page.
  EXPECT_EQ(answer_app_request(no_entry, kPolicy, "/settings").status, 500);
  EXPECT_EQ(answer_app_request(find, kPolicy, "/settings").body, "entry");
}

TEST(AnswerAppRequest, WithoutAnEntryPageTheAnswerIsNotFound) {
  // The two cases differ: FindAsset{} holds no lookup at all, while table({}) holds one that finds
  // nothing. Both have to end in 404.
  for (const FindAsset& find : {FindAsset{}, table({})}) {
    const AppResponse answer = answer_app_request(find, kPolicy, "/index.html");
    EXPECT_EQ(answer.status, 404);
    EXPECT_FALSE(answer.security_policy);
  }
}

TEST(EntryPageFiles, NamesTheSameOriginFilesOnce) {
  struct Case {
    std::string_view html;
    std::vector<std::string> expected;
  };
  // The lists are compared in order, and that is not plain document order: in the first case the
  // script is expected ahead of the icon, although the icon's link comes first in the HTML. The
  // last case ends inside an attribute value, and the cut-off name is dropped.
  const Case cases[] = {
      {R"(<link rel="icon" href="/branding/logo.png" /><script type="module" crossorigin )"
       R"(src="/assets/index-A.js"></script><link rel="stylesheet" crossorigin href="/assets/index-B.css">)",
       {"/assets/index-A.js", "/branding/logo.png", "/assets/index-B.css"}},
      // Other origins, relative names and empty values are not this page's files.
      {R"(<script src="https://cdn.example/x.js"></script><script src="//cdn/y.js"></script>)"
       R"(<img src="local.png"><a href="">)",
       {}},
      // A query or fragment names the same file; a repeat is listed once.
      {R"(<script src="/a.js?v=1"></script><link href="/a.js#x"><img src="/b.png">)", {"/a.js", "/b.png"}},
      {R"(<script src="/cut.js)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_page_files(c.html), c.expected) << c.html;
}

// ASSERT_TRUE returns from this helper only, so the caller's loop goes on with its next path; the
// path in each message tells which one failed.
void expect_same_answer(const std::optional<AppResponse>& prepared, const AppResponse& live,
                        std::string_view path) {
  ASSERT_TRUE(prepared) << path;
  EXPECT_EQ(prepared->status, live.status) << path;
  EXPECT_EQ(prepared->content_type, live.content_type) << path;
  EXPECT_EQ(prepared->security_policy, live.security_policy) << path;
  EXPECT_EQ(prepared->body, live.body) << path;
}

TEST(PreparedAnswers, HandsOutTheEntryPageAndItsFilesOnceEach) {
  const FindAsset find = table(
      {
          {"/index.html",
           Asset{R"(<script src="/assets/a.js"></script><link href="/assets/gone.css"><img src="/bad.png">)",
                 "text/html",
                 {"'sha256-P'"},
                 {}}},
          {"/assets/a.js", Asset{"export {}", "text/javascript", {}, {}}},
          {"/other.js", Asset{"other", "text/javascript", {}, {}}},
      },
      {"/bad.png"});
  // Made on a thread of its own; the first take waits for it.
  auto prepared = PreparedAnswers::start(find, std::string(kPolicy), "/index.html");
  // A named file that is not embedded gets the entry page, a damaged one its
  // failure: the answers the live path gives.
  for (std::string_view path : {"/index.html", "/assets/a.js", "/assets/gone.css", "/bad.png"})
    expect_same_answer(prepared->take(path), answer_app_request(find, kPolicy, path), path);
  // Each once (a reload is served live), and nothing the page does not name.
  EXPECT_FALSE(prepared->take("/assets/a.js"));
  EXPECT_FALSE(prepared->take("/index.html"));
  // This file is in the table, so the empty result comes from the page not naming it, not from a
  // failed lookup.
  EXPECT_FALSE(prepared->take("/other.js"));
}

TEST(PreparedAnswers, ADamagedEntryPageIsPreparedAsItsFailureAlone) {
  // The script is readable, yet nothing can name it: the list of files comes from the HTML of the
  // entry page, which cannot be read here.
  const FindAsset find =
      table({{"/assets/a.js", Asset{"export {}", "text/javascript", {}, {}}}}, {"/index.html"});
  // Calls prepare directly, so the work is finished before the first take and no thread is
  // involved.
  PreparedAnswers prepared;
  prepared.prepare(find, kPolicy, "/index.html");
  const auto entry = prepared.take("/index.html");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->status, 500);
  EXPECT_EQ(entry->body, "The embedded file /index.html is damaged.");
  EXPECT_FALSE(prepared.take("/assets/a.js"));
}

}  // namespace
}  // namespace zorvane::shell
