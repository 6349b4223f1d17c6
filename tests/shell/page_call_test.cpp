/*
 * Pins the text exchanged between page and program in both directions. An incoming call is a
 * decimal id, a space and a JSON object; reading it can fail at two levels, since text without an
 * id leaves nobody to answer, while an id with unusable JSON can still be settled as unreadable.
 * Outgoing text is parsed back before it is compared, so key order and spacing do not matter.
 */
#include "shell/page_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorvane::shell {
namespace {

TEST(PageCall, ReadsTheBridgesWireForm) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> id;     // none: no call to answer
    std::optional<std::string> command;  // none: answered as unreadable
    nlohmann::json args = nlohmann::json::object();
    // JSON pointers to the keys given twice inside args. In call 9 the last value wins, so x is 2
    // and "/x" is listed, while the doubled command becomes "b" without an entry.
    std::vector<std::string> repeated = {};
  };
  const std::vector<Case> cases{
      {R"(7 {"command":"get_settings","args":{"full":true}})", 7, "get_settings", {{"full", true}}},
      {R"(8 {"command":"frontend_ready"})", 8, "frontend_ready"},
      // Repeats inside the arguments are the command's; the call's own are not.
      {R"(9 {"command":"a","command":"b","args":{"x":1,"x":2}})", 9, "b", {{"x", 2}}, {"/x"}},
      {"10 {not json", 10, std::nullopt},
      {R"(11 {"command":5})", 11, std::nullopt},
      {R"(12 ["command"])", 12, std::nullopt},
      {R"(13 {"command":"bad \ud800 text"})", 13, std::nullopt},
      {R"({"command":"no id"})", std::nullopt, std::nullopt},
      {R"(x1 {"command":"a"})", std::nullopt, std::nullopt},
      {R"(-1 {"command":"a"})", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PageCall> call = read_page_call(c.text);
    ASSERT_EQ(call.has_value(), c.id.has_value()) << c.text;
    // Each level is compared only if the one above it exists: "10 {not json" passes the id check
    // with 10 and stops at the missing request.
    if (!call) continue;
    EXPECT_EQ(call->id, *c.id) << c.text;
    ASSERT_EQ(call->request.has_value(), c.command.has_value()) << c.text;
    if (!call->request) continue;
    EXPECT_EQ(call->request->command, *c.command) << c.text;
    EXPECT_EQ(std::get<nlohmann::json>(call->request->payload), c.args) << c.text;
    EXPECT_EQ(call->request->repeated_keys, c.repeated) << c.text;
  }
}

TEST(PageCall, AnswersAndDeliveriesAreJsonForThePage) {
  EXPECT_EQ(nlohmann::json::parse(settle_message(3, Reply{true, R"({"a":[1,2]})"})),
            (nlohmann::json{{"settle", 3}, {"ok", true}, {"payload", {{"a", {1, 2}}}}}));
  // An empty body is not JSON by itself, so it has to be sent as null.
  EXPECT_EQ(nlohmann::json::parse(settle_message(4, Reply{true, ""})),
            (nlohmann::json{{"settle", 4}, {"ok", true}, {"payload", nullptr}}));
  // An error text is quoted, whatever it holds.
  EXPECT_EQ(nlohmann::json::parse(settle_message(5, Reply{false, "a \"quoted\"\n} text"})),
            (nlohmann::json{{"settle", 5}, {"ok", false}, {"payload", "a \"quoted\"\n} text"}}));
  EXPECT_EQ(
      nlohmann::json::parse(delivery_message(6, nlohmann::json{{"event", "navigate"}, {"payload", "\xff"}})),
      (nlohmann::json{{"deliver", 6}, {"payload", {{"event", "navigate"}, {"payload", "\xEF\xBF\xBD"}}}}));
}

}  // namespace
}  // namespace zorvane::shell
