// Managed states, services and the setup hook.

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace zorvane::shell {
namespace {

// The default of 1 differs from the registered 5, so reading 5 proves that the registered object
// was handed out and not a fresh one.
struct SettingsStore {
  int value = 1;
};
struct HotkeyState {
  std::string text;
};
struct NeverRegistered {};

// Appends its name to a log owned by the test, which has to outlive the service because only a
// reference is kept. The name is written before the failure is returned, so a failing service
// shows in the log too. A test using it must manage a SettingsStore holding 5, or the lookup in
// initialize fails.
class RecordingService final : public Service {
 public:
  RecordingService(std::string name, std::vector<std::string>& log, bool fail = false)
      : name_(std::move(name)), log_(log), fail_(fail) {}
  std::string_view name() const override { return name_; }
  Status initialize(App& app) override {
    log_.push_back(name_);
    EXPECT_EQ(app.state<SettingsStore>().value, 5);  // states exist before services
    if (fail_) return make_error("the guard socket is taken");
    return {};
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool fail_;
};

TEST(ManagedStates, KeepRegistrationOrderAndTheFirstOfEachType) {
  Builder builder(std::make_unique<headless::HeadlessBackend>());
  EXPECT_TRUE(builder.manage(SettingsStore{5}));
  EXPECT_TRUE(builder.manage(HotkeyState{"Ctrl+Alt+Space"}));
  EXPECT_FALSE(builder.manage(SettingsStore{9}));
  auto app = builder.build(testing::real_context());
  ASSERT_TRUE(app);
  // The full names are compared, with the unnamed namespace spelled out, so moving or renaming
  // either type changes this list. The refused second SettingsStore leaves no entry.
  EXPECT_EQ(app->state_registration_order(),
            (std::vector<std::string>{"zorvane::shell::(anonymous namespace)::SettingsStore",
                                      "zorvane::shell::(anonymous namespace)::HotkeyState"}));
  EXPECT_EQ(app->state<SettingsStore>().value, 5);
  // Writes through the returned reference; the next lookup sees the new text only because both
  // reach the same object.
  app->state<HotkeyState>().text = "Ctrl+Shift+K";
  EXPECT_EQ(app->state<HotkeyState>().text, "Ctrl+Shift+K");
}

TEST(ManagedStates, AnUnregisteredLookupIsAClearProgrammingError) {
  Builder builder(std::make_unique<headless::HeadlessBackend>());
  auto app = builder.build(testing::real_context());
  ASSERT_TRUE(app);
  // The two lookups differ for a missing type: try_state answers with a null pointer, state
  // throws.
  EXPECT_EQ(app->try_state<NeverRegistered>(), nullptr);
  try {
    (void)app->state<NeverRegistered>();
    FAIL() << "no error";
  } catch (const UnmanagedStateError& error) {
    // The message has to name the type, since the caller has nothing else that says which
    // registration is missing.
    EXPECT_NE(std::string(error.what()).find("NeverRegistered"), std::string::npos) << error.what();
  }
}

TEST(Build, InitialisesServicesInOrderAndStopsAtAFailure) {
  std::vector<std::string> log;
  Builder builder(std::make_unique<headless::HeadlessBackend>());
  builder.manage(SettingsStore{5});
  builder.add_service(std::make_unique<RecordingService>("single-instance", log))
      .add_service(std::make_unique<RecordingService>("dialog", log, true))
      .add_service(std::make_unique<RecordingService>("process", log));
  auto app = builder.build(testing::real_context());
  ASSERT_FALSE(app);
  // The error is the service's name, a colon and its own message. "process" stays out of the log
  // because the build ends at the failing "dialog".
  EXPECT_EQ(app.error(), "dialog: the guard socket is taken");
  EXPECT_EQ(log, (std::vector<std::string>{"single-instance", "dialog"}));
}

TEST(Build, SetupRunsOnceTheWindowExistsAndItsFailureEndsTheRun) {
  bool saw_window = false;
  Builder builder(std::make_unique<headless::HeadlessBackend>());
  builder.setup([&](App& app) -> Status {
    saw_window = app.get_webview_window("main").has_value();
    return make_error("Failed to start the controller thread.");
  });
  // The build succeeds even though setup is going to fail: setup runs inside run(), and its error
  // comes back from there.
  auto app = builder.build(testing::real_context());
  ASSERT_TRUE(app);
  const auto ran = app->run();
  EXPECT_TRUE(saw_window);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "Failed to start the controller thread.");
}

TEST(Build, AnExitDuringBuildSkipsTheLoop) {
  // A second start hands over and ends while services initialise.
  class EndsAtOnce final : public Service {
   public:
    std::string_view name() const override { return "single-instance"; }
    Status initialize(App& app) override {
      // Asks for the exit and then reports success, so build() still yields an app. run() then
      // returns the requested code 0 without calling setup.
      app.exit(0);
      return {};
    }
  };
  bool setup_ran = false;
  Builder builder(std::make_unique<headless::HeadlessBackend>());
  builder.add_service(std::make_unique<EndsAtOnce>());
  builder.setup([&](App&) -> Status {
    setup_ran = true;
    return {};
  });
  auto app = builder.build(testing::real_context());
  ASSERT_TRUE(app);
  const auto ran = app->run();
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran.value(), 0);
  // Setup would otherwise start the application's work in a process that is already ending.
  EXPECT_FALSE(setup_ran);
}

}  // namespace
}  // namespace zorvane::shell
