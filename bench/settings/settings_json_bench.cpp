// Cost of taking a settings document in and writing it out again: parse,
// migrate, read, validate and write the indented layout, for the default
// document and for a large one near the collection limits.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "json/json_value.hpp"
#include "large_settings.hpp"
#include "settings/settings_json_direct_reader.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_validation.hpp"

namespace {

using namespace zorvane::settings;
using zorvane::bench::large_record;
using zorvane::bench::pretty_or_die;
using zorvane::json::parse_json_value;

void run_round_trip(benchmark::State& state, const std::string& document) {
  for (auto _ : state) {
    auto record = parse_settings(document);
    if (!record.ok()) {
      state.SkipWithError(record.error().c_str());
      return;
    }
    auto text = app_settings_to_pretty_json(record.value());
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
  state.counters["document_bytes"] = static_cast<double>(document.size());
}

void BM_DefaultDocumentRoundTrip(benchmark::State& state) {
  run_round_trip(state, pretty_or_die(default_settings()));
}
BENCHMARK(BM_DefaultDocumentRoundTrip);

void BM_LargeDocumentRoundTrip(benchmark::State& state) {
  run_round_trip(state, pretty_or_die(large_record()));
}
BENCHMARK(BM_LargeDocumentRoundTrip)->Unit(benchmark::kMicrosecond);

// The stages on their own, to show where the round trip spends its time: the
// value model's parse and read (the way of documents the direct reader leaves
// to it), validation, writing, and the direct read that replaces the first two
// for a current document.
void BM_Stages(benchmark::State& state) {
  const AppSettings source = state.range(0) == 0 ? default_settings() : large_record();
  const std::string document = pretty_or_die(source);
  const auto stage = state.range(1);
  for (auto _ : state) {
    if (stage == 0) {
      auto value = parse_json_value(document);
      benchmark::DoNotOptimize(value);
    } else if (stage == 1) {
      state.PauseTiming();
      auto value = parse_json_value(document).value();
      state.ResumeTiming();
      auto record = app_settings_from_json_value(std::move(value));
      benchmark::DoNotOptimize(record);
    } else if (stage == 4) {
      auto record = read_current_settings_directly(document);
      if (!record) {
        state.SkipWithError("the direct reader left the document to the value model");
        return;
      }
      benchmark::DoNotOptimize(record);
    } else if (stage == 2) {
      auto record = validate_settings(source);
      benchmark::DoNotOptimize(record);
    } else {
      auto text = app_settings_to_pretty_json(source);
      benchmark::DoNotOptimize(text);
    }
  }
  static const char* const kStageNames[] = {"parse", "read", "validate", "write", "direct read"};
  state.SetLabel(std::string(state.range(0) == 0 ? "default " : "large ") + kStageNames[stage]);
}
BENCHMARK(BM_Stages)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

void BM_LargeRecordCompactWrite(benchmark::State& state) {
  const AppSettings record = large_record();
  for (auto _ : state) {
    auto text = app_settings_to_json(record);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LargeRecordCompactWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
