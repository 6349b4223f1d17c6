// The native cost of opening the Tessal: every window operation, trace entry
// and event of show_tessal through the headless shell, from the trigger and
// from an already open launcher.

#include <benchmark/benchmark.h>

#include "lib/program_fixture.hpp"
#include "lib/tessal/tessal_window.hpp"

namespace zorvane::lib {
namespace {

// Placement then reads the simulated desktop's monitors and cursor.
void start_on_simulated_desktop(testing::ProgramFixture& fixture) {
  auto options = fixture.options();
  options.make_desktop = app::simulated_desktops();
  fixture.start(std::move(options));
}

void BM_ShowTessalFromCompact(benchmark::State& state) {
  testing::ProgramFixture fixture;
  start_on_simulated_desktop(fixture);
  auto& app = fixture.app();
  for (auto _ : state) {
    show_tessal(app);
    state.PauseTiming();
    hide_tessal(app, false);
    fixture.backend().run_pending();
    fixture.backend().clear_window_operations();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowTessalFromCompact)->Unit(benchmark::kMicrosecond);

void BM_ShowTessalWhileOpen(benchmark::State& state) {
  testing::ProgramFixture fixture;
  start_on_simulated_desktop(fixture);
  auto& app = fixture.app();
  show_tessal(app);
  for (auto _ : state) {
    show_tessal(app);
    state.PauseTiming();
    fixture.backend().run_pending();
    fixture.backend().clear_window_operations();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowTessalWhileOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorvane::lib
