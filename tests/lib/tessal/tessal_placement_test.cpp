/*
 * Runs one table of cases through compute_tessal_placement and compares the size and position that
 * come back, or their absence. A row starts from a base input, may alter a few fields through a
 * lambda and gives its mode as text. The loop at the end parses that text, cuts a taskbar out of
 * the 1920x1080 primary and reports a mismatch under the row's name. Rows that land on that
 * primary therefore have numbers worked out against a work area 1040 px high, not 1080.
 */
#include "lib/tessal/tessal_placement.hpp"

#include <gtest/gtest.h>

namespace zorvane::lib {
namespace {

MonitorArea monitor(std::string id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    bool primary = false) {
  // Bounds and work area get the same rectangle, so a monitor has no taskbar until the loop below
  // takes one off.
  return {std::move(id), x, y, w, h, x, y, w, h, primary};
}

struct PlacementCase {
  const char* name;
  PlacementInput input;
  std::string mode;
  // Empty when no monitor can be chosen, as with kRight alone, which is not marked primary.
  std::optional<Placement> expected;
};

PlacementInput on(std::vector<MonitorArea> monitors) {
  PlacementInput input;
  input.monitors = std::move(monitors);
  input.dock_size = "medium";
  input.dock_edge = "bottom";
  input.scale = 1.0;
  return input;
}

// The input is a copy and the lambda must take it by reference; a lambda taking it by value would
// change a second copy and the row would silently test the base input.
template <typename F>
PlacementInput with(PlacementInput input, F change) {
  change(input);
  return input;
}

const auto kPrimary = monitor("A", 0, 0, 1920, 1080, true);
const auto kRight = monitor("B", 1920, 0, 2560, 1400);

TEST(TessalPlacement, ChoosesSizesAndPositionsForEachCase) {
  // Launcher sizes are scaled, held to the work area less 16 px and centred with halves dropped.
  // On 1600x1200 at 1.25 the width is 1600 - 16 = 1584, the height 860 * 1.25 = 1075, and y is
  // 62.5 cut to 62. A 140 px work area would leave 124, but the height stays at 128, giving y =
  // (140 - 128) / 2 = 6.
  const std::vector<PlacementCase> cases{
      {"orbit centred on the primary", on({kPrimary}), "orbit", Placement{{520, 520}, {700, 260}}},
      {"panel", on({kPrimary}), "panel", Placement{{1220, 820}, {350, 110}}},
      {"tessal at 1.25 cut by the work area",
       with(on({monitor("A", 0, 0, 1600, 1200, true)}), [](auto& i) { i.scale = 1.25; }), "tessal",
       Placement{{1584, 1075}, {8, 62}}},
      {"an unknown mode is 760 square", on({kPrimary}), "unknown", Placement{{760, 760}, {580, 140}}},
      {"mode names are exact", on({kPrimary}), "Orbit", Placement{{760, 760}, {580, 140}}},
      {"scale above 3 is 3", with(on({kPrimary}), [](auto& i) { i.scale = 3.5; }), "orbit",
       Placement{{1560, 1024}, {180, 8}}},
      {"scale below 1 is 1", with(on({kPrimary}), [](auto& i) { i.scale = 0.8; }), "orbit",
       Placement{{520, 520}, {700, 260}}},
      {"a failed scale query is 1", with(on({kPrimary}), [](auto& i) { i.scale.reset(); }), "orbit",
       Placement{{520, 520}, {700, 260}}},
      {"a low work area limits heights to 128", on({monitor("A", 0, 0, 1920, 140, true)}), "orbit",
       Placement{{520, 128}, {700, 6}}},
      {"cursor monitor wins over the configured one",
       with(on({kPrimary, kRight}),
            [](auto& i) {
              i.open_on_cursor_monitor = true;
              // x 2000 lies on B, which starts at 1920, so the orbit is centred there: 1920 +
              // (2560 - 520) / 2 = 2940.
              i.cursor = CursorPoint{2000, 10};
              i.tessal_monitor = "A";
            }),
       "orbit", Placement{{520, 520}, {2940, 440}}},
      {"cursor outside every monitor falls back to the primary",
       with(on({kPrimary, kRight}),
            [](auto& i) {
              i.open_on_cursor_monitor = true;
              i.cursor = CursorPoint{-5, 10};
            }),
       "orbit", Placement{{520, 520}, {700, 260}}},
      {"a failed cursor read falls back to the primary",
       with(on({kRight, kPrimary}), [](auto& i) { i.open_on_cursor_monitor = true; }), "orbit",
       Placement{{520, 520}, {700, 260}}},
      {"configured monitor", with(on({kPrimary, kRight}), [](auto& i) { i.tessal_monitor = "B"; }), "orbit",
       Placement{{520, 520}, {2940, 440}}},
      {"a detached configured monitor means the primary",
       with(on({kPrimary, kRight}), [](auto& i) { i.tessal_monitor = "b"; }), "orbit",
       Placement{{520, 520}, {700, 260}}},
      {"no primary: nothing", on({kRight}), "orbit", std::nullopt},
      {"no monitors: nothing", on({}), "orbit", std::nullopt},
      {"trigger small at the bottom", with(on({kPrimary}), [](auto& i) { i.dock_size = "small"; }), "compact",
       Placement{{48, 48}, {936, 980}}},
      {"trigger medium at the top", with(on({kPrimary}), [](auto& i) { i.dock_edge = "top"; }), "compact",
       Placement{{56, 56}, {932, 12}}},
      {"trigger at the left", with(on({kPrimary}), [](auto& i) { i.dock_edge = "left"; }), "compact",
       Placement{{56, 56}, {12, 492}}},
      {"trigger large at the right at 1.5",
       with(on({kPrimary, kRight}),
            [](auto& i) {
              i.tessal_monitor = "B";
              i.dock_edge = "right";
              i.dock_size = "large";
              // Size 72 and margin 12 both scale, to 108 and 18, so x = 1920 + 2560 - 108 - 18 =
              // 4354.
              i.scale = 1.5;
            }),
       "compact", Placement{{108, 108}, {4354, 646}}},
      {"margin 13.5 rounds away from zero to 14",
       with(on({kPrimary}),
            [](auto& i) {
              i.dock_edge = "left";
              // Only the margin rounds up: 12 * 1.125 = 13.5 becomes 14, while the centred y,
              // (1040 - 63) / 2 = 488.5, becomes 488.
              i.scale = 1.125;
            }),
       "compact", Placement{{63, 63}, {14, 488}}},
      {"margin 15 at 1.25",
       with(on({kPrimary}),
            [](auto& i) {
              i.dock_edge = "top";
              i.scale = 1.25;
            }),
       "compact", Placement{{70, 70}, {925, 15}}},
      {"only one saved coordinate uses the edge", with(on({kPrimary}), [](auto& i) { i.trigger_x = 40; }),
       "compact", Placement{{56, 56}, {932, 972}}},
      {"saved position kept",
       with(on({kPrimary}),
            [](auto& i) {
              i.trigger_x = 40;
              i.trigger_y = 50;
            }),
       "compact", Placement{{56, 56}, {40, 50}}},
      {"saved position just left of a monitor selects it and moves onto its edge",
       with(on({kPrimary, monitor("C", 4000, 0, 1000, 1000)}),
            [](auto& i) {
              // The 56 px trigger would span 3960 to 4016, so it overlaps C although its corner
              // lies in the gap before it.
              i.trigger_x = 3960;
              i.trigger_y = 100;
            }),
       "compact", Placement{{56, 56}, {4000, 100}}},
      {"saved position nowhere is clamped into the chosen work area",
       with(on({kPrimary, kRight}),
            [](auto& i) {
              i.tessal_monitor = "B";
              i.trigger_x = -32000;
              i.trigger_y = -32000;
            }),
       "compact", Placement{{56, 56}, {1920, 0}}},
      {"saved position past the right end is held inside",
       with(on({kPrimary}),
            [](auto& i) {
              // The limits are 1920 - 56 = 1864 and 1040 - 56 = 984; the edge margin plays no part
              // for a saved position.
              i.trigger_x = 1910;
              i.trigger_y = 1030;
            }),
       "compact", Placement{{56, 56}, {1864, 984}}},
  };
  for (const auto& c : cases) {
    auto input = c.input;
    // Both monitor lists above share their bounds and work areas unless the
    // case says otherwise; the primary's work area leaves a 40 px taskbar.
    for (auto& m : input.monitors) {
      // The size is tested along with the id so that rows with a 1600x1200 or 1920x140 monitor A
      // keep their whole work area.
      if (m.id == "A" && m.work_width == 1920 && m.work_height == 1080) m.work_height = 1040;
    }
    EXPECT_EQ(compute_tessal_placement(input, tessal_mode_from_text(c.mode).value_or(TessalMode::unknown)),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace zorvane::lib
