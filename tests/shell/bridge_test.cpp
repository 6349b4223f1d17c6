// Replies of the command bridge: their form, that each call is answered
// exactly once, and the built-in commands the shell itself implements.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "shell_fixture.hpp"

namespace zorvane::shell {
namespace {

using testing::HeadlessApp;

TEST(Replies, ArriveAsCompactJsonAndHandlerMessagesUnchanged) {
  HeadlessApp fixture;
  const Reply ok = fixture.call("get_settings");
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.body, R"({"list":[1,2],"ok":true})");

  const Reply failed = fixture.call("fail");
  EXPECT_FALSE(failed.ok);
  // The failure text arrives as it is, without JSON quotes, whereas a successful string result is
  // quoted.
  EXPECT_EQ(failed.body, "Settings are temporarily unavailable.");
}

TEST(Replies, EveryInvocationIsAnsweredExactlyOnce) {
  // Declared before the fixture so that it is destroyed after it: the handler stored in the
  // fixture refers to this pointer.
  std::unique_ptr<std::thread> worker;
  // Returning true claims the command, and false leaves it to others. Claiming does not count as
  // answering, which the "forgets" case relies on.
  HeadlessApp fixture({}, [&](App&, Invocation& invocation) {
    if (invocation.command == "twice") {
      // The first answer wins. Later ones return false and change nothing, so the page sees 1 and
      // neither 2 nor "late".
      EXPECT_TRUE(invocation.responder.resolve(1));
      EXPECT_FALSE(invocation.responder.resolve(2));
      EXPECT_FALSE(invocation.responder.reject("late"));
      return true;
    }
    if (invocation.command == "forgets") return true;
    if (invocation.command == "throws") throw std::runtime_error("The handler broke.");
    if (invocation.command == "later") {
      // The responder moves into the thread, which lets the answer outlive the handler call. The
      // lambda is mutable because resolve is called on its captured responder.
      worker = std::make_unique<std::thread>(
          [responder = std::move(invocation.responder)]() mutable { responder.resolve("from a worker"); });
      return true;
    }
    return false;
  });

  EXPECT_EQ(fixture.call("twice").body, "1");
  const Reply forgotten = fixture.call("forgets");
  EXPECT_FALSE(forgotten.ok);
  EXPECT_EQ(forgotten.body, kUnansweredCommandText);
  const Reply thrown = fixture.call("throws");
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.body, "The handler broke.");

  // Uses invoke instead of call, because the reply has to be observed both before and after the
  // main loop runs.
  const auto id = fixture.backend->invoke("main", "later");
  // Joining first makes the zero below certain: the worker has already resolved, so only the
  // pending main loop can be holding the reply back.
  worker->join();
  // The worker's answer waits for the main loop, where the page lives.
  EXPECT_EQ(fixture.backend->reply_count(id), 0);
  fixture.backend->run_pending();
  ASSERT_EQ(fixture.backend->reply_count(id), 1);
  EXPECT_EQ(fixture.backend->reply(id)->body, R"("from a worker")");
}

TEST(Replies, InvalidUtf8InAReplyIsReplacedNotLost) {
  HeadlessApp fixture({}, [](App&, Invocation& invocation) {
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. The byte 0xFF cannot occur in UTF-8, so the reply carries U+FFFD, the bytes EF BF BD,
    // in its place and keeps both letters.
    invocation.responder.resolve(
        std::string("a\xff"
                    "b"));
    return true;
  });
  const Reply reply = fixture.call("anything");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body,
            "\"a\xEF\xBF\xBD"
            "b\"");
}

TEST(BuiltinCommands, ApplicationQueriesAnswerTheManifestIdentity) {
  HeadlessApp fixture;
  EXPECT_EQ(fixture.call("application.name").body, R"("Zorvane")");
  EXPECT_EQ(fixture.call("application.version").body, R"("0.4.2")");
  EXPECT_EQ(fixture.call("application.identifier").body, R"("com.halvorn.zorvane")");
  const Reply shell = fixture.call("application.shell_version");
  EXPECT_TRUE(shell.ok);
  // Only the opening quote is checked: the answer must be a JSON string, while the version itself
  // may change without touching this test.
  EXPECT_EQ(shell.body.front(), '"');
}

TEST(BuiltinCommands, FileDialogsPassTheirOptionsAndAnswerThePick) {
  HeadlessApp fixture;
  // A queued answer serves one dialog. The save further down finds the queue empty and so reports
  // null, which is a success and not an error.
  fixture.backend->queue_file_dialog_answer(nlohmann::json("/home/user/settings.json"));
  const Reply opened =
      fixture.call("dialog.open", {{"options",
                                    {{"title", "Import settings"},
                                     {"filters", {{{"name", "JSON"}, {"extensions", {"json"}}}}},
                                     {"directory", false},
                                     {"multiple", false}}}});
  EXPECT_EQ(opened.body, R"("/home/user/settings.json")");

  const Reply saved = fixture.call("dialog.save", {{"options", {{"defaultPath", "zorvane-settings.json"}}}});
  EXPECT_EQ(saved.body, "null");  // nothing chosen

  // A dialog that fails to open rejects the call with the error's own text, which keeps it
  // distinct from a user who chose nothing.
  fixture.backend->queue_file_dialog_answer(Error{"No display for the dialog."});
  EXPECT_EQ(fixture.call("dialog.open", {{"options", nlohmann::json::object()}}).body,
            "No display for the dialog.");

  const auto requests = fixture.backend->file_dialog_requests();
  // The failed dialog counts as well, since requests are recorded whatever their outcome. The
  // check also guards the indexing below.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, FileDialogKind::open);
  EXPECT_EQ(requests[0].options.title, "Import settings");
  ASSERT_EQ(requests[0].options.filters.size(), 1u);
  EXPECT_EQ(requests[0].options.filters[0].name, "JSON");
  EXPECT_EQ(requests[0].options.filters[0].extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(requests[1].kind, FileDialogKind::save);
  EXPECT_EQ(requests[1].options.default_path, "zorvane-settings.json");
}

TEST(BuiltinCommands, BadArgumentsAreRejectedBeforeAnythingRuns) {
  HeadlessApp fixture;
  struct Case {
    const char* command;
    Payload payload;
    const char* text;
  };
  // Each text names the argument, the command and the reason. The payloads cover a wrong type, an
  // incomplete filter, a missing key, a negative handler, raw bytes that have no keys at all, and
  // an array where an object is needed.
  const Case cases[] = {
      {"dialog.open", nlohmann::json{{"options", {{"multiple", "yes"}}}},
       "invalid args `options` for command `dialog.open`: invalid type: string \"yes\", expected a boolean "
       "for "
       "multiple"},
      {"dialog.save", nlohmann::json{{"options", {{"filters", {{{"name", "JSON"}}}}}}},
       "invalid args `options` for command `dialog.save`: invalid type: object, expected a filter with a "
       "name and a "
       "list of extensions"},
      {"event.listen", nlohmann::json{{"handler", 3}},
       "invalid args `event` for command `event.listen`: command event.listen missing required key event"},
      {"event.listen", nlohmann::json{{"event", "zorvane-notification"}, {"handler", -1}},
       "invalid args `handler` for command `event.listen`: invalid type: integer `-1`, expected a "
       "non-negative "
       "integer"},
      {"event.listen", Bytes{1, 2, 3},
       "invalid args `event` for command `event.listen`: command event.listen expected a value for key event "
       "but "
       "the IPC call used a bytes payload"},
      {"event.unlisten", nlohmann::json::array(),
       "invalid args `event` for command `event.unlisten`: command event.unlisten missing required key "
       "event"},
  };
  for (const Case& c : cases) {
    const auto id = fixture.backend->invoke("main", c.command, c.payload);
    fixture.backend->run_pending();
    // Ends the test if a reply is missing, before the next line dereferences it, and also catches
    // a command that is rejected and then answered again.
    ASSERT_EQ(fixture.backend->reply_count(id), 1);
    EXPECT_EQ(fixture.backend->reply(id)->body, c.text);
  }
  // Two of the cases are dialog commands, so an empty list shows that their options were checked
  // before the backend was asked to open anything.
  EXPECT_TRUE(fixture.backend->file_dialog_requests().empty());
}

TEST(BuiltinCommands, DraggingAndTheMaximiseToggleActOnTheCallingWindow) {
  HeadlessApp fixture;
  EXPECT_EQ(fixture.call("window.start_dragging").body, "null");
  EXPECT_EQ(fixture.call("window.internal_toggle_maximize").body, "null");
  // From here on the same command fails for this window, and the backend's text becomes the reply
  // unchanged.
  fixture.backend->fail_operation("main", "start_dragging", "No pointer grab is possible.");
  EXPECT_EQ(fixture.call("window.start_dragging").body, "No pointer grab is possible.");
  const auto ops = fixture.backend->window_operations();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].operation, "start_dragging");
  EXPECT_EQ(ops[1].operation, "internal_toggle_maximize");
  // The failed attempt is recorded too, marked as not succeeded, which is why three operations are
  // expected and not two.
  EXPECT_FALSE(ops[2].succeeded);
}

}  // namespace
}  // namespace zorvane::shell
