// The window "main" as the program drives it, from the main loop and from
// other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell_fixture.hpp"

namespace zorvane::shell {
namespace {

using testing::HeadlessApp;

TEST(MainWindow, IsCreatedHiddenFromItsDeclaration) {
  HeadlessApp fixture;
  const auto* state = fixture.backend->window_state("main");
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->visible);
  EXPECT_EQ(state->config.width, 156.0);
  EXPECT_TRUE(state->config.skip_taskbar);
  ASSERT_TRUE(fixture.app->get_webview_window("main"));
  // Labels are matched by exact case.
  EXPECT_FALSE(fixture.app->get_webview_window("Main"));
}

TEST(MainWindow, OperationsAndQueriesOnTheMainThreadRunAtOnce) {
  HeadlessApp fixture;
  const Window window = *fixture.app->get_webview_window("main");
  EXPECT_TRUE(window.show());
  EXPECT_TRUE(window.set_size({120, 120}));
  EXPECT_TRUE(window.set_position({-32000, -32000}));
  EXPECT_TRUE(window.unminimize());
  EXPECT_EQ(window.is_visible().value(), true);
  EXPECT_EQ(window.is_minimized().value(), false);
  EXPECT_TRUE(window.native_handle().ok());

  // Nothing turns the loop between the calls and this list, so they ran inside the calls. Queries
  // are recorded too: show, set_size, set_position, unminimize, is_visible, is_minimized and
  // native_handle make seven.
  const auto ops = fixture.backend->window_operations();
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[1].argument, "120x120");
  EXPECT_EQ(ops[2].argument, "-32000,-32000");
}

TEST(MainWindow, ScriptedFailuresComeBackAsMessages) {
  HeadlessApp fixture;
  const Window window = *fixture.app->get_webview_window("main");
  // A failure is scripted per window and operation, with the text the caller gets back.
  fixture.backend->fail_operation("main", "minimize", "The window cannot be minimised now.");
  fixture.backend->fail_operation("main", "native_handle", "no native handle");
  fixture.backend->fail_operation("main", "scale_factor", "no monitor");
  EXPECT_EQ(window.minimize().error(), "The window cannot be minimised now.");
  EXPECT_EQ(window.native_handle().error(), "no native handle");
  EXPECT_EQ(window.scale_factor().error(), "no monitor");
  // A failed minimise leaves the recorded state as it was.
  EXPECT_FALSE(fixture.backend->window_state("main")->minimized);
}

TEST(MainWindow, CanBeAbsent) {
  // The window is left out from the start here; below it goes away after a handle was taken.
  HeadlessApp absent({.return_after_start = true, .windows_not_created = {"main"}});
  EXPECT_FALSE(absent.app->get_webview_window("main"));
  EXPECT_EQ(absent.call("window.start_dragging").body, "The window \"main\" does not exist.");

  HeadlessApp closed;
  // The handle outlives its window: an operation and a query on it both come back with an error
  // once the window is destroyed.
  const Window window = *closed.app->get_webview_window("main");
  closed.backend->destroy_window("main");
  EXPECT_FALSE(closed.app->get_webview_window("main"));
  EXPECT_EQ(window.show().error(), "The window \"main\" does not exist.");
  EXPECT_EQ(window.is_visible().error(), "The window \"main\" does not exist.");
}

TEST(MainWindow, MovesAreReportedAlsoForTheProgramsOwn) {
  // Filled by the handler through a reference, so it is declared before the app that keeps the
  // handler.
  std::vector<PhysicalPosition> moves;
  auto owned = std::make_unique<headless::HeadlessBackend>();
  // Ownership moves on to the builder; this pointer serves the test while the app lives.
  headless::HeadlessBackend* backend = owned.get();
  Builder builder(std::move(owned));
  builder.on_window_event([&](App&, const Window& window, WindowEvent& event) {
    EXPECT_EQ(window.label(), "main");
    if (event.kind == WindowEventKind::moved) moves.push_back(event.position);
  });
  auto app = builder.build(testing::real_context());
  ASSERT_TRUE(app);
  // With the headless backend run() returns here, and the window can still be used afterwards.
  ASSERT_TRUE(app->run());
  const Window window = *app->get_webview_window("main");
  ASSERT_TRUE(window.set_position({10, 20}));
  ASSERT_TRUE(window.set_position({10, 20}));  // no change, no move
  // A move that does not come from the program arrives through the same event as its own.
  backend->user_moved("main", {30, 40});
  ASSERT_TRUE(window.set_position({-32000, -32000}));
  EXPECT_EQ(moves, (std::vector<PhysicalPosition>{{10, 20}, {30, 40}, {-32000, -32000}}));
}

TEST(MainWindow, ACloseRequestGoesAheadUnlessPrevented) {
  // The handler reads this through a reference at each request, so changing it below changes the
  // next answer.
  bool prevent = true;
  auto owned = std::make_unique<headless::HeadlessBackend>();
  headless::HeadlessBackend* backend = owned.get();
  Builder builder(std::move(owned));
  builder.on_window_event([&](App&, const Window&, WindowEvent& event) {
    if (event.kind == WindowEventKind::close_requested && prevent) event.close->prevent_close();
  });
  auto app = builder.build(testing::real_context());
  ASSERT_TRUE(app && app->run());
  // The result tells whether the window is still there: true after a refusal, false after the
  // close went ahead.
  EXPECT_TRUE(backend->request_close("main"));
  EXPECT_TRUE(app->get_webview_window("main"));
  prevent = false;
  EXPECT_FALSE(backend->request_close("main"));
  EXPECT_FALSE(app->get_webview_window("main"));
}

}  // namespace
}  // namespace zorvane::shell
