// Which calls the command bridge lets through: the grant for built-in
// commands, the page's origin and the calling window for every call.

#include <gtest/gtest.h>

#include <set>

#include "shell/context.hpp"
#include "shell_fixture.hpp"

namespace zorvane::shell {
namespace {

using testing::HeadlessApp;

// The leading space belongs to the text, because the command name is put directly in front of it.
const std::string kRefusal = " not allowed by ACL";

// Compares the whole body, so a command that got past the check and then failed for another
// reason, such as missing arguments, does not count as refused.
bool refused_by_acl(const Reply& reply, const std::string& command) {
  return !reply.ok && reply.body == "Command " + command + kRefusal;
}

TEST(PermissionTable, EveryGrantedBuiltinPassesFromTheMainWindowsOwnPage) {
  HeadlessApp fixture;
  const auto& granted = fixture.app->context().command_grant.allowed_commands;
  // The count pins the size of the real grant. Granting or withdrawing a command means changing it
  // here and in the subtraction of the next test.
  ASSERT_EQ(granted.size(), 95u);
  for (const auto& [key, entries] : granted) {
    const Reply reply = fixture.call(key, nlohmann::json::object());
    // Empty arguments do not suit every command, so a reply may well be an error; only the refusal
    // text is ruled out.
    EXPECT_FALSE(refused_by_acl(reply, key)) << key << ": " << reply.body;
  }
  EXPECT_TRUE(fixture.program_calls.empty()) << "a built-in command reached the program's handler";
}

TEST(PermissionTable, CatalogueCommandsLeftOutOfTheGrantAreRefusedWithTheirKey) {
  HeadlessApp fixture;
  const auto& context = fixture.app->context();
  // Counting guards against a loop that passes because it had nothing to check: 181 less 95 leaves
  // 86 refusals.
  int refused = 0;
  for (const std::string& key : manifest::catalogue_command_keys(context.permission_manifests)) {
    if (context.command_grant.allowed_commands.contains(key)) continue;
    const Reply reply = fixture.call(key);
    EXPECT_TRUE(refused_by_acl(reply, key)) << key << ": " << reply.body;
    ++refused;
  }
  // 181 catalogue commands (183 allow/deny pairs, the dialog's ask and
  // confirm share the message box), of which 95 are granted.
  EXPECT_EQ(refused, 181 - 95);
  // These keys are written out by hand, so granting one of them fails here by name even if the
  // totals are adjusted to match.
  for (const char* key :
       {"window.set_position", "window.show", "webview.set_webview_size", "dialog.message", "updater.check",
        "process.restart", "autostart.enable", "global_shortcut.register", "log.log"}) {
    EXPECT_TRUE(refused_by_acl(fixture.call(key), key)) << key;
  }
  EXPECT_TRUE(fixture.program_calls.empty());
}

// The two flags are separate because a call can pass the check without reaching the program: a
// built-in called from the local page has both false. No row sets both.
struct CallerCase {
  const char* name;
  const char* command;
  const char* label;
  const char* url;
  bool reaches_program;
  bool refused;
};

class CallerTable : public ::testing::TestWithParam<CallerCase> {};

TEST_P(CallerTable, DecidesByOriginAndWindow) {
  const CallerCase& c = GetParam();
  // A new application for each row, so program_calls starts out empty and shows this call alone.
  HeadlessApp fixture;
  const Reply reply = fixture.call(c.command, nlohmann::json::object(), c.label, c.url);
  EXPECT_EQ(!fixture.program_calls.empty(), c.reaches_program) << reply.body;
  if (c.refused) {
    EXPECT_EQ(reply.body, std::string("Command ") + c.command + kRefusal);
  } else {
    EXPECT_FALSE(refused_by_acl(reply, c.command)) << reply.body;
  }
}

// Most rows change one thing about a call that would pass. The lookalike host begins with the
// right text and the user-info form has "evil" as its real host, so comparing only the start of
// the address would let both in. The label "Main" shows that window labels are matched with their
// letter case.
INSTANTIATE_TEST_SUITE_P(
    Bridge, CallerTable,
    ::testing::Values(
        CallerCase{"OwnCommandLocal", "get_settings", "main", "zorvane://localhost/index.html", true, false},
        CallerCase{"OwnCommandRemote", "get_settings", "main", "https://example.com/index.html", false, true},
        CallerCase{"OwnCommandLoopbackHttp", "get_settings", "main", "http://localhost:1420/", false, true},
        CallerCase{"OwnCommandLookalikeHost", "get_settings", "main", "zorvane://localhost.evil/index.html",
                   false, true},
        CallerCase{"OwnCommandUserInfo", "get_settings", "main", "zorvane://localhost@evil/index.html", false,
                   true},
        CallerCase{"OwnCommandNoPage", "get_settings", "main", "", false, true},
        CallerCase{"OwnCommandOtherWindow", "get_settings", "second", "zorvane://localhost/index.html", false,
                   true},
        CallerCase{"BuiltinRemote", "window.start_dragging", "main", "https://example.com/", false, true},
        CallerCase{"BuiltinOtherWindow", "window.start_dragging", "second", "zorvane://localhost/index.html",
                   false, true},
        CallerCase{"BuiltinCapitalisedLabel", "dialog.open", "Main", "zorvane://localhost/index.html", false,
                   true},
        CallerCase{"BuiltinLocal", "dialog.open", "main", "zorvane://localhost/index.html", false, false}),
    [](const ::testing::TestParamInfo<CallerCase>& param_info) {
      // The name becomes part of the test's name, where GoogleTest accepts only letters, digits
      // and underscores and needs each to be unique.
      return std::string(param_info.param.name);
    });

TEST(PermissionTable, LetterCaseVariantsOfGrantedKeysDoNotRunTheBuiltin) {
  HeadlessApp fixture;
  for (const char* variant :
       {"Window.start_dragging", "window.Start_Dragging", "DIALOG.OPEN", "event.Listen"}) {
    const Reply reply = fixture.call(variant);
    EXPECT_FALSE(reply.ok) << variant;
    // A variant is a different, unknown name and not a refused one, so the answer is "not found"
    // and carries the spelling as it was sent.
    EXPECT_EQ(reply.body, std::string("Command ") + variant + " not found") << variant;
  }
  EXPECT_TRUE(fixture.backend->window_operations().empty());
}

TEST(PermissionTable, UnknownNamesAreNotFoundAndReachNothing) {
  HeadlessApp fixture;
  // The trailing space in the second name is deliberate: names are not trimmed before the lookup,
  // and the answer repeats the space.
  for (const char* name : {"list", "get_settings ", "Get_settings", "window.no_such_command"}) {
    const Reply reply = fixture.call(name);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, std::string("Command ") + name + " not found");
  }
}

TEST(PermissionTable, GrantedButUnimplementedBuiltinsAnswerAsUnknown) {
  HeadlessApp fixture;
  // The developer tools are never opened, although their toggle is granted.
  for (const char* key :
       {"webview.internal_toggle_devtools", "window.is_visible", "menu.new", "path.join", "event.emit_to"}) {
    const Reply reply = fixture.call(key);
    // These keys pass the permission check, so the text differs from a refusal and equals the one
    // for a name that does not exist.
    EXPECT_EQ(reply.body, std::string("Command ") + key + " not found");
  }
}

struct OriginCase {
  const char* url;
  OriginKind kind;
};

// The scheme is matched without regard to letter case, but the host must be exactly "localhost"
// and be followed by a path, a query or the end. A port makes the page remote, and so does an
// empty address.
TEST(PageOrigin, OnlyTheShellsOwnOriginIsLocal) {
  const OriginCase cases[] = {
      {"zorvane://localhost/index.html", OriginKind::local},
      {"zorvane://localhost", OriginKind::local},
      {"ZORVANE://localhost/assets/app.js", OriginKind::local},
      {"zorvane://localhost?x=1", OriginKind::local},
      {"zorvane://LOCALHOST/index.html", OriginKind::remote},
      {"zorvane://localhost:80/index.html", OriginKind::remote},
      {"zorvane://other/index.html", OriginKind::remote},
      {"zorvane:localhost/index.html", OriginKind::remote},
      {"http://localhost/index.html", OriginKind::remote},
      {"about:blank", OriginKind::remote},
      {"", OriginKind::remote},
  };
  for (const auto& c : cases) {
    const Origin origin = origin_of_page(c.url);
    EXPECT_EQ(origin.kind, c.kind) << c.url;
    EXPECT_EQ(origin.url, c.url);
  }
  EXPECT_EQ(app_url("index.html"), "zorvane://localhost/index.html");
  // The address the shell builds for its own page must be one it recognises as local, or that
  // page's calls would be refused.
  EXPECT_EQ(origin_of_page(app_url("index.html")).kind, OriginKind::local);
}

}  // namespace
}  // namespace zorvane::shell
