/*
 * Runs the master-audio commands against a simulated desktop and checks both the reply and the
 * state left in the simulated endpoint. A test builds a desktop from a starting audio state, may
 * inject a fault, runs a command through run() or directly, and then reads the desktop's call log
 * and count of live objects. The log is what proves order: the cleanup after a failing step and
 * the full sequence of a successful change. The case of a throwing worker uses an endpoint of its
 * own in place of the desktop.
 */
#include "system/master_audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::system {
namespace {

using platform::sim::Fault;
using platform::sim::SimAudio;
using platform::sim::SimulatedDesktop;

// The caller owns the result. Building a new desktop for each case keeps the log, the faults and
// the changed state of one case out of the next. Apart from the audio state, the scenario keeps
// its defaults.
std::unique_ptr<SimulatedDesktop> desktop_with(SimAudio audio) {
  platform::sim::Scenario scenario;
  scenario.audio = audio;
  return std::make_unique<SimulatedDesktop>(scenario);
}

// Lets a table row or a loop carry the operation as data; run() turns it into the matching call.
enum class Command { get, volume, mute };

// The meaning of argument depends on the command: a level for volume, zero or non-zero for mute,
// and ignored for get. The cast to eight bits wraps, so 256 would arrive as 0; a level in a table
// has to stay within 0 to 255.
AudioResult run(SimulatedDesktop& desktop, Command command, int argument) {
  switch (command) {
    case Command::get:
      return run_audio_read(desktop);
    case Command::volume:
      return set_system_volume(desktop, static_cast<std::uint8_t>(argument));
    case Command::mute:
      return set_system_muted(desktop, argument != 0);
  }
  // Reached when command holds none of the three enumerators. The error result makes the caller's
  // assertion fail with this text.
  return make_error("unreachable");
}

TEST(MasterAudio, CommandsAnswerWhatTheEndpointHoldsAfterTheChange) {
  // In the SimAudio values the first field says whether a playback device exists, followed by the
  // scalar and the mute flag. Each row has to fill reply, because the loop dereferences it without
  // a check.
  struct Case {
    const char* name;
    SimAudio before;
    Command command;
    int argument;
    std::optional<SystemAudioState> reply;
    SimAudio after;
  };
  // A level of 0 leaves the mute flag as it was, while a level above 0 clears it: 50 on a muted
  // endpoint stores 0.5 and unmutes. Mute commands leave the scalar alone, so 0.3 is still
  // answered as 30.
  const Case cases[] = {
      {"0 on an unmuted endpoint",
       {true, 0.4f, false},
       Command::volume,
       0,
       SystemAudioState{0, false},
       {true, 0.0f, false}},
      {"0 on a muted endpoint keeps the mute",
       {true, 0.4f, true},
       Command::volume,
       0,
       SystemAudioState{0, true},
       {true, 0.0f, true}},
      {"50 on a muted endpoint unmutes",
       {true, 0.2f, true},
       Command::volume,
       50,
       SystemAudioState{50, false},
       {true, 0.5f, false}},
      {"100", {true, 0.2f, false}, Command::volume, 100, SystemAudioState{100, false}, {true, 1.0f, false}},
      {"mute keeps the volume",
       {true, 0.3f, false},
       Command::mute,
       1,
       SystemAudioState{30, true},
       {true, 0.3f, true}},
      {"unmute", {true, 0.3f, true}, Command::mute, 0, SystemAudioState{30, false}, {true, 0.3f, false}},
      {"get", {true, 0.77f, true}, Command::get, 0, SystemAudioState{77, true}, {true, 0.77f, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto desktop = desktop_with(c.before);
    auto reply = run(*desktop, c.command, c.argument);
    // Has to stop the test here, since value() on the next line needs a successful reply.
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply.value(), *c.reply);
    EXPECT_FLOAT_EQ(desktop->audio_state().scalar, c.after.scalar);
    EXPECT_EQ(desktop->audio_state().muted, c.after.muted);
    // The success path must release what it obtained too, not just the failure paths tested
    // further down.
    EXPECT_EQ(desktop->live_objects(), 0u);
  }
}

TEST(MasterAudio, AVolumeAbove100NeverReachesTheEndpoint) {
  auto desktop = desktop_with({true, 0.3f, true});
  // 101 is the first level out of range and still fits in eight bits, so it reaches the check
  // unchanged.
  auto reply = set_system_volume(*desktop, 101);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kVolumeRangeText);
  // An empty log means the range check comes before the audio system is initialised, so there is
  // nothing to undo on this path.
  EXPECT_TRUE(desktop->calls().empty());
  EXPECT_FLOAT_EQ(desktop->audio_state().scalar, 0.3f);
}

TEST(MasterAudio, TheScalarIsRoundedAsA32BitProduct) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.145f is slightly below 0.145. Its exact product with 100 is about 14.4999996, which the
  // nearest 32-bit float turns into 14.5, and that rounds to 15. Values outside 0 to 1 are
  // clamped, and NaN needs a rule of its own because it compares false with both limits.
  const std::pair<float, int> cases[] = {{0.505f, 51}, {0.504f, 50}, {0.005f, 1}, {0.145f, 15}, {nan, 0},
                                         {1.5f, 100},  {-0.2f, 0},   {0.0f, 0},   {1.0f, 100}};
  for (const auto& [scalar, level] : cases) {
    SCOPED_TRACE(scalar);
    EXPECT_EQ(level_from_scalar(scalar), level);
    // The reply comes from the endpoint's reading.
    auto desktop = desktop_with({true, scalar, false});
    auto reply = run_audio_read(*desktop);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->level, level);
  }
  // A product in double precision would round these the other way.
  EXPECT_EQ(std::lround(static_cast<double>(0.145f) * 100.0), 14);
}

TEST(MasterAudio, NoPlaybackDeviceFailsEveryCommand) {
  for (Command command : {Command::get, Command::volume, Command::mute}) {
    auto desktop = desktop_with({false, 0.5f, false});
    // 40 is a valid level and also counts as true for mute, so the argument is acceptable to each
    // command and the missing device is what fails.
    auto reply = run(*desktop, command, 40);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "No default Windows playback device was found: Element not found. (0x80070490)");
    EXPECT_EQ(desktop->live_objects(), 0u);
  }
}

// Each step failing: its message, what the log shows was released, and that
// the apartment was left only after a successful initialisation.
TEST(MasterAudio, AFailingStepReleasesWhatWasObtainedInOrder) {
  // The call is the name as it stands in the log before the opening parenthesis, which is how the
  // loop finds the failing entry.
  struct Case {
    const char* call;
    std::uint32_t hresult;
    std::string message;
    std::vector<std::string> releases;  // after the failing call, in order
  };
  const std::string denied = "Access is denied. (0x80070005)";
  // Releases run in the reverse order of acquisition, and the list grows as the failing step moves
  // later. A failed co_initialize has nothing to undo, so its list is empty. Rows with code 0
  // describe a call that reports success but yields no object; that still counts as a failure of
  // the step.
  const Case cases[] = {
      {"co_initialize",
       0x80010106u,
       "Windows audio could not initialize: Cannot change thread mode after it is set. (0x80010106)",
       {}},
      {"create_device_enumerator",
       0x80040154u,
       "Windows audio devices are unavailable: Class not registered (0x80040154)",
       {"co_uninitialize()"}},
      {"create_device_enumerator",
       0,
       "Windows audio devices are unavailable: The operation completed successfully. (0x00000000)",
       {"co_uninitialize()"}},
      {"default_render_endpoint",
       0x80070005u,
       "No default Windows playback device was found: " + denied,
       {"release(device_enumerator)", "co_uninitialize()"}},
      {"activate_endpoint_volume",
       0,
       "The Windows volume endpoint is unavailable: The operation completed successfully. (0x00000000)",
       {"release(device)", "release(device_enumerator)", "co_uninitialize()"}},
      {"set_master_volume_scalar",
       0x88890004u,
       "Could not set master volume: The audio device has been invalidated. (0x88890004)",
       {"release(endpoint_volume)", "release(device)", "release(device_enumerator)", "co_uninitialize()"}},
      {"set_mute",
       0x80070005u,
       "Could not unmute master audio: " + denied,
       {"release(endpoint_volume)", "release(device)", "release(device_enumerator)", "co_uninitialize()"}},
      {"master_volume_scalar",
       0x8000FFFFu,
       "Could not read master volume: 0x8000FFFF",
       {"release(endpoint_volume)", "release(device)", "release(device_enumerator)", "co_uninitialize()"}},
      {"mute",
       0x80070005u,
       "Could not read mute state: " + denied,
       {"release(endpoint_volume)", "release(device)", "release(device_enumerator)", "co_uninitialize()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.hresult));
    // Starting muted and asking for 60 makes one command pass through each step in the table,
    // including the unmute. From an unmuted start the set_mute row might have nothing to hit.
    auto desktop = desktop_with({true, 0.5f, true});
    desktop->inject_fault(Fault{c.call, std::nullopt, platform::WinError{c.hresult, {}}, 1, 0});
    auto reply = set_system_volume(*desktop, 60);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
    const auto calls = desktop->calls();
    auto failed = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
      return call.starts_with(std::string(c.call) + "(");
    });
    ASSERT_NE(failed, calls.end());
    // Comparing the whole remainder of the log shows two things at once: no further step was tried
    // after the failure, and the cleanup came in the expected order.
    EXPECT_EQ(std::vector<std::string>(failed + 1, calls.end()), c.releases);
    EXPECT_EQ(desktop->live_objects(), 0u);
  }
  // Muting after a volume change names its own step.
  auto desktop = desktop_with({true, 0.5f, false});
  desktop->inject_fault(Fault{"set_mute", std::string("true"), platform::WinError{0x80070005u, {}}, 1, 0});
  auto reply = set_system_muted(*desktop, true);
  ASSERT_FALSE(reply);
  // The same endpoint call has two messages: a volume change that clears the mute says "unmute",
  // while the mute command says "change mute state".
  EXPECT_EQ(reply.error(), "Could not change mute state: " + denied);
}

TEST(MasterAudio, EveryStepRunsOnOneWorkerThread) {
  auto desktop = desktop_with({true, 0.5f, true});
  ASSERT_TRUE(set_system_volume(*desktop, 20));
  // Both writes come before both reads, so the reply reflects what the endpoint accepted and not
  // what was asked for. The endpoint starts muted, which is why set_mute(false) appears.
  EXPECT_EQ(desktop->calls(),
            (std::vector<std::string>{"co_initialize()", "create_device_enumerator()",
                                      "default_render_endpoint()", "activate_endpoint_volume()",
                                      "set_master_volume_scalar(0.200000)", "set_mute(false)",
                                      "master_volume_scalar()", "mute()", "release(endpoint_volume)",
                                      "release(device)", "release(device_enumerator)", "co_uninitialize()"}));
  const auto threads = desktop->call_threads();
  ASSERT_FALSE(threads.empty());
  // COM initialisation belongs to a thread, so entering, using and leaving it have to happen on
  // the same one. The check below adds that this is not the caller's thread.
  for (const auto& id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(MasterAudio, AWorkerThatThrowsGivesTheStoppedSentence) {
  // An endpoint whose first step throws stands for a worker that ends abnormally.
  struct Throwing : platform::AudioEndpoint {
    std::uint32_t initialize() override { throw std::runtime_error("broken"); }
    platform::ComAnswer<platform::ComObject> create_device_enumerator() override { return {}; }
    platform::ComAnswer<platform::ComObject> default_render_endpoint(platform::ComObject) override {
      return {};
    }
    platform::ComAnswer<platform::ComObject> activate_endpoint_volume(platform::ComObject) override {
      return {};
    }
    std::uint32_t set_master_volume_scalar(platform::ComObject, float) override { return 0; }
    std::uint32_t set_mute(platform::ComObject, bool) override { return 0; }
    platform::ComAnswer<float> master_volume_scalar(platform::ComObject) override { return {}; }
    platform::ComAnswer<std::int32_t> mute(platform::ComObject) override { return {}; }
    void release(platform::ComObject) override {}
    void uninitialize() override {}
  } endpoint;
  // An exception that escapes the entry function of a std::thread ends the process, so getting a
  // reply here is itself part of the test.
  auto reply = run_audio_read(endpoint);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kAudioThreadStoppedText);
}

TEST(MasterAudio, TheReplyIsCompactJsonInKeyOrder) {
  // Compared as text and not parsed, so added whitespace or swapped keys would fail.
  EXPECT_EQ(serialize_system_audio({7, true}), "{\"level\":7,\"muted\":true}");
}

}  // namespace
}  // namespace zorvane::system
