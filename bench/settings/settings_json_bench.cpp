// Cost of taking a settings document in and writing it out again: parse,
// migrate, read, validate and write the indented layout, for the default
// document and for a large one near the collection limits.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "json/json_value.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_validation.hpp"

namespace {

using namespace zorvane::settings;
using zorvane::json::parse_json_value;

std::string pretty_or_die(const AppSettings& settings) {
  auto text = app_settings_to_pretty_json(settings);
  if (!text.ok()) std::abort();
  return std::move(text).value();
}

// Hundreds of favourites and shortcuts, and as many workspaces (with apps and
// arguments) as a valid record may hold.
AppSettings large_record() {
  AppSettings s = default_settings();
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    s.favorite_apps.push_back("C:\\Program Files\\Vendor " + n + "\\Application " + n + ".exe");
    s.favorite_files.push_back("C:\\Users\\someone\\Documents\\Reports\\report-" + n + ".docx");
    s.favorite_folders.push_back("D:\\Projects\\project-" + n + "\\src");
    s.hidden_apps.push_back("C:\\Windows\\System32\\helper" + n + ".exe");
  }
  for (int i = 0; i < 300; ++i) {
    s.favorite_shortcuts["C:\\Program Files\\Vendor " + std::to_string(i) + "\\Application.exe"] =
        std::string(i % 2 ? "Ctrl+Alt+" : "Ctrl+Shift+") +
        letters[static_cast<std::size_t>(i) % letters.size()];
  }
  for (int w = 0; w < 64; ++w) {
    Workspace workspace{"6f1c2d3e-0000-4000-8000-" + std::to_string(100000000000 + w),
                        "Workspace " + std::to_string(w),
                        {},
                        std::nullopt};
    for (int a = 0; a < 16; ++a) {
      workspace.apps.push_back(WorkspaceApp{"C:\\Tools\\tool" + std::to_string(a) + ".exe",
                                            {"--profile", "work", "--window", std::to_string(a)}});
    }
    s.workspaces.push_back(std::move(workspace));
  }
  return s;
}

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

// The stages on their own, to show where the round trip spends its time.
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
    } else if (stage == 2) {
      auto record = validate_settings(source);
      benchmark::DoNotOptimize(record);
    } else {
      auto text = app_settings_to_pretty_json(source);
      benchmark::DoNotOptimize(text);
    }
  }
  static const char* const kStageNames[] = {"parse", "read", "validate", "write"};
  state.SetLabel(std::string(state.range(0) == 0 ? "default " : "large ") + kStageNames[stage]);
}
BENCHMARK(BM_Stages)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

void BM_LargeRecordCompactWrite(benchmark::State& state) {
  const AppSettings record = large_record();
  for (auto _ : state) {
    auto text = app_settings_to_json(record);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LargeRecordCompactWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
