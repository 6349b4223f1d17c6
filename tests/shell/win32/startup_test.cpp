/*
 * Takes the Win32 backend through its start and a page's life with a fake web view in place of the
 * real one. Each test passes a function that receives the running application; there page_sends
 * plays the page, and view.messages collects what the program sends back. The result of run is the
 * exit code, and run.shown and run.logged hold the texts that went to the user and to the log. The
 * last test alone uses the backend that make_win32_backend returns.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "assets/embedded_assets.hpp"
#include "shell/app_protocol.hpp"
#include "shell/win32/win32_backend.hpp"
#include "win32_fixture.hpp"

namespace zorvane::shell::win32 {
namespace {

using testing::Win32App;

std::string header(const WebResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return "<none>";
}

nlohmann::json last_message(const FakeWebView& view) {
  // With no message yet this gives null, so a comparison fails cleanly where back() on an empty
  // vector would be undefined.
  return view.messages.empty() ? nlohmann::json() : nlohmann::json::parse(view.messages.back());
}

TEST(Win32Startup, ThePageLoadsWithTheBridgeAndItsPolicyAndReachesFrontendReady) {
  Win32App run;
  const int code = run.run([](Win32App& app) {
    FakeWebView& view = app.view();
    ASSERT_EQ(view.url(), "zorvane://localhost/index.html");
    ASSERT_EQ(view.scripts.size(), 1u);
    EXPECT_EQ(view.scripts[0], assets::page_bridge_script());
    // The page as the web view loaded it: the entry page with its policy.
    const AppResponse expected =
        answer_app_request(app.context.find_asset, app.context.config.content_security_policy, "/index.html");
    // The policy is optional and is dereferenced below, so the test must stop here if there is
    // none.
    ASSERT_TRUE(expected.security_policy);
    EXPECT_EQ(view.page().status, 200);
    EXPECT_EQ(header(view.page(), "Content-Security-Policy"), *expected.security_policy);
    EXPECT_EQ(header(view.page(), "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(view.page().body, expected.body);
    // The same answer when the page asks again, and none for another host.
    EXPECT_EQ(header(view.request("zorvane://localhost/index.html?x=1"), "Content-Security-Policy"),
              *expected.security_policy);
    EXPECT_EQ(view.request("zorvane://elsewhere/index.html").status, 404);

    view.page_sends(R"(1 {"command":"frontend_ready","args":{}})");
    // The program has been called and the answer sent by the time page_sends returns, so the loop
    // needs no pumping.
    EXPECT_EQ(app.program_calls, std::vector<std::string>{"frontend_ready"});
    EXPECT_EQ(last_message(view), (nlohmann::json{{"settle", 1}, {"ok", true}, {"payload", nullptr}}));
  });
  EXPECT_EQ(code, 0);
}

TEST(Win32Startup, CommandsPassThePermissionCheckAndEventsReachThePage) {
  Win32App run;
  run.run([](Win32App& app) {
    FakeWebView& view = app.view();
    // Another page's call never reaches the program.
    view.page_sends_from("https://elsewhere.example/", R"(2 {"command":"frontend_ready","args":{}})");
    EXPECT_TRUE(app.program_calls.empty());
    // The refused call is still answered under its id, 2, so it does not stay open on the page.
    EXPECT_EQ(last_message(view),
              (nlohmann::json{
                  {"settle", 2}, {"ok", false}, {"payload", "Command frontend_ready not allowed by ACL"}}));
    // The id can be read although the JSON cannot, which is enough to settle call 3 with the fixed
    // text.
    view.page_sends("3 {not json");
    EXPECT_EQ(last_message(view),
              (nlohmann::json{{"settle", 3}, {"ok", false}, {"payload", kUnreadableCallText}}));

    view.page_sends(R"(4 {"command":"event.listen","args":{"event":"navigate","handler":9}})");
    // Kept as a copy because the emit below adds a newer message. Its payload is the subscription
    // id, which the delivery must carry as "id".
    const nlohmann::json listened = last_message(view);
    ASSERT_EQ(listened["ok"], true) << listened.dump();
    ASSERT_TRUE(app.app->emit("navigate", "settings"));
    EXPECT_EQ(
        last_message(view),
        (nlohmann::json{
            {"deliver", 9},
            {"payload", {{"event", "navigate"}, {"id", listened["payload"]}, {"payload", "settings"}}}}));

    app.app->release_memory();
    // The release reaches the web view later, through the loop. The exact count below then shows
    // that one request caused one release.
    testing::pump([&] { return view.memory_releases > 0; });
    EXPECT_EQ(view.memory_releases, 1);
  });
}

TEST(Win32Startup, ThePageStaysOnTheOriginAndALateReplyFindsNoReplacedPage) {
  Win32App run;
  run.run([](Win32App& app) {
    FakeWebView& view = app.view();
    // The call returns true even though the page does not move; the unchanged address and the
    // refused list show the outcome.
    ASSERT_TRUE(view.navigate("https://elsewhere.example/"));
    EXPECT_EQ(view.url(), "zorvane://localhost/index.html");
    EXPECT_EQ(view.refused, std::vector<std::string>{"https://elsewhere.example/"});

    // Leaves the call open with its responder in app.held, so the test can answer it after the
    // page has been replaced.
    view.page_sends(R"(5 {"command":"hold","args":{}})");
    ASSERT_TRUE(app.held);
    const std::size_t before = view.messages.size();
    ASSERT_TRUE(view.navigate("zorvane://localhost/index.html"));  // the page reloads
    ASSERT_TRUE(app.held->resolve("late"));
    // The condition is never true, so this pumps for the full 100 ms and gives a stray reply time
    // to arrive.
    testing::pump([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(view.messages.size(), before) << "the new page's call 5 is not the old one";
  });
}

TEST(Win32Startup, AWebViewThatCannotBeMadeEndsTheStartWithItsReasonShownAndLogged) {
  Win32App run;
  // The failure is reported during the start, so run ends with 101, and the same text is shown
  // once and logged once.
  const int code = run.run([](Win32App& app) { app.view().creation_fails("the runtime refused"); });
  EXPECT_EQ(code, 101);
  const std::string text =
      "Zorvane failed to start: the web view of window main could not be made: the runtime refused";
  EXPECT_EQ(run.shown, std::vector<std::string>{text});
  EXPECT_EQ(run.logged, std::vector<std::string>{text});
}

TEST(Win32Startup, FailuresThatLeaveThePageGoToTheLogAndTheProgramRuns) {
  Win32App run;
  const int code = run.run([](Win32App& app) {
    app.view().reports_error("the answer to a page request: out of memory");
    // With true the page is loaded again, with false its web view is gone. Both are only logged,
    // in the order they happened, and the program still ends with 0.
    app.view().process_fails(true);
    app.view().process_fails(false);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(run.shown.empty());
  EXPECT_EQ(run.logged,
            (std::vector<std::string>{
                "the web view of window main: the answer to a page request: out of memory",
                "the page of window main failed (the fake's process ended); it is loaded again",
                "the page of window main failed (the fake's process ended); its web view is gone"}));
}

// Without the SDK the build has no web view; with it, this test's own folder
// has no loader and Wine no runtime. Either way the start names what is missing.
TEST(Win32Startup, WithoutAWebViewTheStartStopsNamingIt) {
  // The missing web view already shows in build, so no application exists and run is never
  // reached.
  Builder builder(make_win32_backend());
  auto built = builder.build(testing::real_context());
  ASSERT_FALSE(built);
  EXPECT_NE(built.error().find("WebView2"), std::string::npos) << built.error();
}

}  // namespace
}  // namespace zorvane::shell::win32
