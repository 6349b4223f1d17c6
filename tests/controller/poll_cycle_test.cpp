// One poll of the pads, as a table of cases over the pure cycle.

#include "controller/poll_cycle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controller/button_table.hpp"

namespace zorvane::controller {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace button = platform::pad_button;

// An answering pad with only the buttons set; triggers and sticks keep their default values.
platform::PadState held(std::uint16_t buttons) {
  platform::PadState pad;
  pad.buttons = buttons;
  return pad;
}

constexpr std::uint16_t kMenu = button::menu;
const SummonSettings kSummon{true, true, "menu+dpad-up"};

TEST(PadRest, TriggersAndSticksHaveTheirBoundaries) {
  struct Row {
    const char* what;
    platform::PadState pad;
    bool neutral;
  };
  // The largest readings that still count as rest: 23 for a trigger and 7499 either way for an
  // axis. One step further, 24 or 7500, is no longer neutral.
  platform::PadState at_rest;
  at_rest.left_trigger = at_rest.right_trigger = 23;
  at_rest.left_x = 7499;
  at_rest.left_y = -7499;
  at_rest.right_x = -7499;
  at_rest.right_y = 7499;
  // Each row changes one field of a copy of the boundary pad, so a false result can only come from
  // that field.
  const auto with = [&](auto change) {
    platform::PadState pad = at_rest;
    change(pad);
    return pad;
  };
  const std::vector<Row> rows{
      {"at the boundaries", at_rest, true},
      {"left trigger 24", with([](auto& p) { p.left_trigger = 24; }), false},
      {"right trigger 24", with([](auto& p) { p.right_trigger = 24; }), false},
      {"axis 7500", with([](auto& p) { p.left_x = 7500; }), false},
      {"axis -7500", with([](auto& p) { p.right_y = -7500; }), false},
      {"axis -32768", with([](auto& p) { p.right_x = -32768; }), false},
      {"a button without a row", with([](auto& p) { p.buttons = 0x0400; }), false},
  };
  for (const auto& row : rows) EXPECT_EQ(is_neutral(row.pad), row.neutral) << row.what;
}

TEST(ButtonTable, ChordMaskAndCapturedChordFollowTheTable) {
  // The mask holds only the second button of the chord; the menu button is not part of it.
  EXPECT_EQ(chord_button_mask("menu+view"), button::view);
  EXPECT_EQ(chord_button_mask("menu+triangle"), button::y);
  // Exact comparison: anything else is D-pad up.
  for (const char* other : {"", "Menu+View", "menu+cross", "menu+view "})
    EXPECT_EQ(chord_button_mask(other), button::dpad_up) << other;

  struct Row {
    std::uint16_t buttons;
    std::optional<std::string_view> chord;
  };
  // With several chord buttons held beside menu, one wins by a fixed preference: D-pad down over
  // Y, and view over the left bumper. Without menu there is no chord, and A or B with menu makes
  // none.
  const std::vector<Row> rows{
      {kMenu | button::dpad_down | button::y, "menu+dpad-down"},
      {kMenu | button::view | button::left_bumper, "menu+left-bumper"},
      {kMenu | button::view, "menu+view"},
      {kMenu | button::a, std::nullopt},
      {kMenu | button::a | button::b, std::nullopt},
      {kMenu | 0x0400 | 0x0800, std::nullopt},
      {button::dpad_up, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(held_chord(row.buttons), row.chord) << row.buttons;
  // All 16 bits give 14 names, because 0x0400 and 0x0800 have no row in the table. Such bits are
  // left out of the names but still keep a pad from being neutral.
  EXPECT_THAT(
      live_button_names(0xFFFF),
      ElementsAre("D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "Options / Menu", "Share / View",
                  "L3", "R3", "L1 / LB", "R1 / RB", "Cross / A", "Circle / B", "Square / X", "Triangle / Y"));
  EXPECT_THAT(live_button_names(0x0C00), IsEmpty());
}

TEST(PollCycle, NoPadGivesTheRestingStatusWithTheSavedChord) {
  // All four latches go in set and come out clear, because a pad that does not answer cannot keep
  // its latch.
  const auto outcome = poll_cycle(kSummon, false, PadAnswers{}, SummonLatches{true, true, true, true});
  ControllerStatus expected;
  expected.saved_chord = "menu+dpad-up";
  EXPECT_EQ(outcome.status, expected);
  EXPECT_EQ(outcome.latches, (SummonLatches{}));
  EXPECT_THAT(outcome.rising_edges, IsEmpty());
}

TEST(PollCycle, ReportsTheLowestAnsweringPadAndEveryPadFiresItsOwnChord) {
  // Pads 0 and 2 do not answer, so the status describes index 1, whose name counts from one:
  // "XInput Controller 2". Pad 3 still fires, and the edge list holds its zero-based index.
  PadAnswers pads{};
  platform::PadState second = held(button::a | button::dpad_down);
  second.left_trigger = 200;
  pads[1] = second;
  pads[3] = held(kMenu | button::dpad_up);
  const auto outcome = poll_cycle(kSummon, false, pads, SummonLatches{});
  EXPECT_EQ(outcome.status.controller_name, "XInput Controller 2");
  EXPECT_EQ(outcome.status.backend, "XInput");
  EXPECT_TRUE(outcome.status.connected);
  // Names follow the table's order, not the order of the bits: A is
  EXPECT_THAT(outcome.status.live_buttons, ElementsAre("D-Pad Down", "Cross / A"));
  EXPECT_EQ(outcome.status.captured_chord, std::nullopt);
  EXPECT_FALSE(outcome.status.neutral);
  EXPECT_FALSE(outcome.status.latched);  // the reported pad's latch, not pad 3's
  EXPECT_THAT(outcome.rising_edges, ElementsAre(3u));
  EXPECT_EQ(outcome.latches, (SummonLatches{false, false, false, true}));
}

// A sequence of polls of pad 0; each step gives the buttons (none: the pad
// does not answer) and what the poll must fire and latch.
struct Step {
  std::optional<std::uint16_t> buttons;
  bool fires;
  bool latched;
  // Settings and capture belong to a step, so a sequence can switch them while the latch carries
  // over.
  SummonSettings settings = kSummon;
  bool capture = false;
};

void run_steps(const char* what, const std::vector<Step>& steps) {
  SummonLatches latches{};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    PadAnswers pads{};
    if (steps[i].buttons) pads[0] = held(*steps[i].buttons);
    const auto outcome = poll_cycle(steps[i].settings, steps[i].capture, pads, latches);
    EXPECT_EQ(!outcome.rising_edges.empty(), steps[i].fires) << what << ", step " << i;
    EXPECT_EQ(outcome.latches[0], steps[i].latched) << what << ", step " << i;
    // The status describes pad 0 only when it answers; otherwise just the latch array can be
    // checked.
    if (steps[i].buttons) {
      EXPECT_EQ(outcome.status.latched, steps[i].latched) << what << ", step " << i;
    }
    // The cycle keeps no state of its own here: the latches it returns have to be passed into the
    // next poll, or every poll with the chord held would fire again.
    latches = outcome.latches;
  }
}

TEST(PollCycle, TheChordFiresOncePerPressAndLatchesClearOnlyOnFullRelease) {
  const std::uint16_t chord = kMenu | button::dpad_up;
  SummonSettings off = kSummon;
  off.controller_summon = false;
  SummonSettings disabled = kSummon;
  disabled.controller_enabled = false;
  SummonSettings stray = kSummon;
  stray.binding = "Menu+View";
  // The first chord fires and sets the latch. Letting go of the D-pad alone keeps it, so the
  // re-tap is silent; only the poll with no buttons clears it, and the next chord fires.
  run_steps("press, re-tap, release both, press again", {{chord, true, true},
                                                         {kMenu, false, true},
                                                         {chord, false, true},
                                                         {0, false, false},
                                                         {chord, true, true}});
  run_steps("releasing START alone keeps the latch",
            {{chord, true, true}, {button::dpad_up, false, true}, {chord, false, true}});
  // Not answering clears the latch just as a full release does, so a chord still held when the pad
  // returns counts as a new press.
  run_steps("a pad that stops answering loses its latch",
            {{chord, true, true}, {std::nullopt, false, false}, {chord, true, true}});
  // While either switch is off a held chord is not latched, which is why it fires on the first
  // poll with both on.
  run_steps("summon off, then on while held: fires at once",
            {{chord, false, false, off}, {chord, false, false, disabled}, {chord, true, true}});
  // During capture the chord neither fires nor latches, so holding it past the end of capture
  // fires in the last step.
  run_steps("capture suspends the summon but a full release still clears",
            {{chord, true, true},
             {0, false, false, kSummon, true},
             {chord, false, false, kSummon, true},
             {chord, true, true}});
  // "Menu+View" differs in case from the known name, so menu with view does nothing and menu with
  // D-pad up fires.
  run_steps("a binding outside the eleven names is D-pad up",
            {{kMenu | button::view, false, false, stray}, {kMenu | button::dpad_up, true, true, stray}});
  run_steps("the other buttons of the chord do not matter",
            {{chord | button::a | button::y, true, true}, {chord, false, true}});
}

TEST(PollCycle, AnArmedTestIsTakenByTheFirstEdgeAndQuotesTheBindingAsStored) {
  PadAnswers pads{};
  pads[0] = held(kMenu | button::dpad_up);
  pads[2] = held(kMenu | button::dpad_up);
  SummonSettings stray = kSummon;
  // Not an exact chord name, so it falls back to D-pad up and both pads fire; the result text must
  // still quote it as written here.
  stray.binding = "menu+DPAD-UP";
  auto outcome = poll_cycle(stray, false, pads, SummonLatches{});
  ASSERT_THAT(outcome.rising_edges, ElementsAre(0u, 2u));
  std::atomic<bool> armed{true};
  int toggles = 0;
  // Edges are settled in order. The first finds the test armed, disarms it and records the result
  // instead of toggling; the second finds it disarmed and toggles.
  settle_rising_edges(outcome, stray.binding, armed, [&] { ++toggles; });
  EXPECT_FALSE(armed.load());
  EXPECT_EQ(toggles, 1);  // pad 2's edge, after pad 0's took the test
  EXPECT_EQ(outcome.status.last_test_result, "Passed: menu+DPAD-UP was detected globally through XInput.");

  outcome = poll_cycle(kSummon, false, pads, SummonLatches{});
  // Cut to pad 0's edge so that the count rises by exactly one, from 1 to 2. With nothing armed,
  // no test result is written.
  outcome.rising_edges.resize(1);
  settle_rising_edges(outcome, kSummon.binding, armed, [&] { ++toggles; });
  EXPECT_EQ(toggles, 2);
  EXPECT_EQ(outcome.status.last_test_result, std::nullopt);
}

TEST(ControllerStatusJson, KeysRunInTheirOrder) {
  ControllerStatus status;
  status.captured_chord = "menu+view";
  // The text is compared, not a parsed object, so a change in key order fails the test. The unset
  // test result appears as null and is not left out.
  EXPECT_EQ(
      controller_status_to_json(status).dump(),
      R"({"connected":false,"controllerName":"No controller detected","backend":"None","liveButtons":[],)"
      R"("capturedChord":"menu+view","savedChord":"","neutral":true,"latched":false,"lastTestResult":null})");
}

}  // namespace
}  // namespace zorvane::controller
