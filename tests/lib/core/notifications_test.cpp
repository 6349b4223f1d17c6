/*
 * Runs a whole program on a simulated backend to check how a notice reaches the page and how the
 * main window is found. A notice travels as an event through the backend's pending work to the
 * callbacks of pages that have subscribed, so a subscription has to come before the notice it is
 * meant to catch. The window is looked up by its label, and its native handle is fetched
 * separately and may fail.
 */
#include "lib/core/notifications.hpp"

#include <gtest/gtest.h>

#include "lib/program_fixture.hpp"
#include "lib/tessal/main_window.hpp"

namespace zorvane::lib {
namespace {

using nlohmann::json;
using testing::ProgramFixture;

TEST(Notifications, ANoticeReachesOnlyPagesThatAlreadyListen) {
  ProgramFixture fixture;
  fixture.start();
  auto& backend = fixture.backend();

  // Emitted before the page subscribed: lost, and nothing reports it.
  EXPECT_TRUE(emit_notification(fixture.app(), "The saved hotkey could not be parsed.").ok());
  backend.run_pending();
  EXPECT_TRUE(backend.page_callbacks().empty());

  // The handler number is the callback the page wants called; it comes back as callback_id in the
  // delivery.
  shell::Reply listened =
      fixture.call("event.listen", json{{"event", "zorvane-notification"}, {"handler", 7}});
  ASSERT_TRUE(listened.ok) << listened.body;
  EXPECT_TRUE(
      emit_notification(fixture.app(), "Ctrl+Alt+Space is already in use by another application.").ok());
  backend.run_pending();
  const auto delivered = backend.page_callbacks();
  // Exactly one delivery: the notice sent before the subscription was not queued for later.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].callback_id, 7u);
  EXPECT_EQ(delivered[0].argument.at("event"), "zorvane-notification");
  EXPECT_EQ(delivered[0].argument.at("payload"), "Ctrl+Alt+Space is already in use by another application.");
}

TEST(MainWindow, TheTessalIsTheWindowMainWithItsNativeHandle) {
  ProgramFixture fixture;
  fixture.start();
  auto window = main_webview_window(fixture.app());
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->label(), "main");
  auto handle = tessal_native_window(*window);
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(handle.value(), fixture.backend().window_state("main")->native_handle);

  // The backend's own reason does not reach the caller, who gets the fixed message below.
  fixture.backend().fail_operation("main", "native_handle", "no handle in this backend");
  auto refused = tessal_native_window(*window);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The Tessal's native window is unavailable.");

  // After the window is destroyed the lookup gives an empty result, so callers must check it
  // before use.
  fixture.backend().destroy_window("main");
  EXPECT_FALSE(main_webview_window(fixture.app()).has_value());
}

}  // namespace
}  // namespace zorvane::lib
