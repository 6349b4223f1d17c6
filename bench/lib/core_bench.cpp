// Figures for the application core: the start-up sequence up to the built
// application (settings load, states, services, context thread, build), and one
// command's trip through the dispatcher on the headless shell.

#include <benchmark/benchmark.h>

#include "lib/program_fixture.hpp"

namespace zorvane::lib {
namespace {

void BM_StartUpToTheBuiltApplication(benchmark::State& state) {
  for (auto _ : state) {
    testing::ProgramFixture fixture;
    StartOutcome outcome = start_program(fixture.options());
    if (!outcome.program) state.SkipWithError("start-up failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_StartUpToTheBuiltApplication)->Unit(benchmark::kMillisecond);

void BM_CommandRoundTrip(benchmark::State& state, const char* command, nlohmann::json payload) {
  testing::ProgramFixture fixture;
  fixture.start();
  for (auto _ : state) benchmark::DoNotOptimize(fixture.call(command, payload));
}
BENCHMARK_CAPTURE(BM_CommandRoundTrip, get_updater_status, "get_updater_status", nlohmann::json::object())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommandRoundTrip, get_settings, "get_settings", nlohmann::json::object())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommandRoundTrip, invalid_args, "set_update_channel", nlohmann::json{{"channel", 5}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommandRoundTrip, not_found, "get_updater_statu", nlohmann::json::object())
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorvane::lib
