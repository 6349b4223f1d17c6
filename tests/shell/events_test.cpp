// Events from the program to the page's subscriptions.

#include <gtest/gtest.h>

#include <thread>

#include "shell_fixture.hpp"

namespace zorvane::shell {
namespace {

using testing::HeadlessApp;

// Subscribes through the command path the page itself uses. A successful reply carries the
// subscription id as decimal text, which stoull turns into a number. A refused call only records a
// failure here, and stoull then throws if the body does not start with a number.
std::uint64_t listen(HeadlessApp& fixture, const std::string& event, std::uint64_t handler) {
  const Reply reply = fixture.call("event.listen", {{"event", event}, {"handler", handler}});
  EXPECT_TRUE(reply.ok) << reply.body;
  return std::stoull(reply.body);
}

TEST(Events, ReachEverySubscriberAndNoneAfterUnlisten) {
  HeadlessApp fixture;
  // The handler number and the returned id are different things: 7 comes back as callback_id on
  // each delivery, while the id travels inside the argument and is what unlisten needs.
  const auto first = listen(fixture, "zorvane-notification", 7);
  const auto second = listen(fixture, "zorvane-notification", 8);
  listen(fixture, "navigate", 9);
  EXPECT_NE(first, second);

  ASSERT_TRUE(fixture.app->emit("zorvane-notification", "Hotkey state is unavailable."));
  // An emit on this thread has delivered by the time it returns, so the loop is not stepped. The
  // subscriber to "navigate" would make the count 3 if names were not matched.
  auto calls = fixture.backend->page_callbacks();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].label, "main");
  EXPECT_EQ(calls[0].callback_id, 7u);
  EXPECT_EQ(calls[0].argument, (nlohmann::json{{"event", "zorvane-notification"},
                                               {"id", first},
                                               {"payload", "Hotkey state is unavailable."}}));
  EXPECT_EQ(calls[1].callback_id, 8u);

  EXPECT_EQ(fixture.call("event.unlisten", {{"event", "zorvane-notification"}, {"eventId", first}}).body,
            "null");
  // The recorded callbacks add up, so without this the count below would be 3, two old and one
  // new.
  fixture.backend->clear_page_callbacks();
  ASSERT_TRUE(fixture.app->emit("zorvane-notification", nullptr));
  calls = fixture.backend->page_callbacks();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].callback_id, 8u);
  EXPECT_TRUE(calls[0].argument["payload"].is_null());
}

TEST(Events, ANoticeBeforeAnySubscriptionIsLost) {
  HeadlessApp fixture;
  // An emit that nobody hears still succeeds, and nothing is kept for a later subscriber.
  EXPECT_TRUE(fixture.app->emit("zorvane-notification", "The saved hotkey could not be parsed."));
  listen(fixture, "zorvane-notification", 1);
  EXPECT_TRUE(fixture.backend->page_callbacks().empty());
  ASSERT_TRUE(fixture.app->emit("zorvane-notification", "Global shortcut enabled."));
  ASSERT_EQ(fixture.backend->page_callbacks().size(), 1u);
  EXPECT_EQ(fixture.backend->page_callbacks()[0].argument["payload"], "Global shortcut enabled.");
}

TEST(Events, AReloadEndsThePagesSubscriptions) {
  HeadlessApp fixture;
  listen(fixture, "window-mode", 3);
  fixture.backend->reload_page("main");
  ASSERT_TRUE(fixture.app->emit("window-mode", "orbit"));
  EXPECT_TRUE(fixture.backend->page_callbacks().empty());
}

TEST(Events, ThePageCanEmitToItsOwnSubscriptions) {
  HeadlessApp fixture;
  listen(fixture, "tessal-open", 4);
  // An emit without a payload key is delivered with a null payload.
  EXPECT_EQ(fixture.call("event.emit", {{"event", "tessal-open"}}).body, "null");
  ASSERT_EQ(fixture.backend->page_callbacks().size(), 1u);
  EXPECT_TRUE(fixture.backend->page_callbacks()[0].argument["payload"].is_null());
}

TEST(Events, NamesAreChecked) {
  HeadlessApp fixture;
  for (const char* name :
       {"zorvane-notification", "update-progress", "a/b:c_d", "Ereignis-\xC3\xA4nderung", "\xE2\x85\xA0"}) {
    EXPECT_TRUE(validate_event_name(name)) << name;
  }
  // A lone 0xFF byte is not valid UTF-8, so it is refused along with the punctuation. The error
  // has to repeat the name byte for byte.
  for (const char* name : {"bad name", "semi;colon", "dot.ted", "quote\"", "\xFF"}) {
    const Status status = fixture.app->emit(name, nullptr);
    ASSERT_FALSE(status) << name;
    EXPECT_NE(status.error().find(name), std::string::npos) << status.error();
  }
  const Reply reply = fixture.call("event.listen", {{"event", "no spaces"}, {"handler", 1}});
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.body.find("no spaces"), std::string::npos);
}

TEST(Events, EmittedFromAWorkerThreadArriveOnTheMainLoop) {
  HeadlessApp fixture;
  listen(fixture, "update-progress", 5);
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fixture.app->emit("update-progress", {{"downloaded", i}}));
  });
  // Joining first means all three emits have returned, so the empty list shows that they are
  // waiting for the loop and not merely late. Stepping the loop then delivers 0, 1 and 2 in the
  // order emitted.
  worker.join();
  EXPECT_TRUE(fixture.backend->page_callbacks().empty());
  fixture.backend->run_pending();
  const auto calls = fixture.backend->page_callbacks();
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].argument["payload"]["downloaded"], i);
}

}  // namespace
}  // namespace zorvane::shell
