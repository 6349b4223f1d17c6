// The settings codec against its RapidJSON floor, in one run: for each round,
// the default document then the large one, Zorvane's path (parse, migrate,
// read, validate, write indented) and then the peer's (parse, typed read,
// write indented). Rounds alternate the two sides so that a noisy moment
// touches both; bench/ratios/settings_codec.py takes the medians.
//
//   ZORVANE_CODEC_ROUNDS  rounds (default 5)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "large_settings.hpp"
#include "rapidjson_codec.hpp"
#include "settings/settings_parsing.hpp"

namespace {

using namespace zorvane;

void zorvane_round_trip(benchmark::State& state, const std::string* document) {
  for (auto _ : state) {
    auto record = settings::parse_settings(*document);
    if (!record.ok()) {
      state.SkipWithError(record.error().c_str());
      return;
    }
    auto text = settings::app_settings_to_pretty_json(record.value());
    benchmark::DoNotOptimize(text);
  }
}

void peer_round_trip(benchmark::State& state, const std::string* document) {
  std::string out;
  for (auto _ : state) {
    if (!peers::rapidjson_settings_round_trip(*document, out)) {
      state.SkipWithError("the peer refused the document");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const std::string default_document = bench::pretty_or_die(settings::default_settings());
  static const std::string large_document = bench::pretty_or_die(bench::large_record());
  int rounds = 5;
  if (const char* text = std::getenv("ZORVANE_CODEC_ROUNDS")) rounds = std::max(1, std::atoi(text));
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [name, document] :
         {std::pair{"default", &default_document}, {"large", &large_document}}) {
      const std::string suffix = std::string(name) + "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark(("zorvane/" + suffix).c_str(), zorvane_round_trip, document)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("peer/" + suffix).c_str(), peer_round_trip, document)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
