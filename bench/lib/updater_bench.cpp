// The updater's costs: verifying a 50 MiB package, downloading one over
// loopback TLS with its progress call-backs (and the memory that takes), and
// one feed check.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "lib/updates/minisign.hpp"
#include "lib/updates/update_server.hpp"
#include "lib/updates/updater.hpp"
#include "platform/posix/curl_https_client.hpp"

namespace zorvane::lib {
namespace {

constexpr std::size_t kPackageBytes = 50u * 1024 * 1024;

// Members are built in the order they stand and the constructor body runs last, so it signs and
// writes out a finished package. The bytes in memory, the signature and the file served for
// download therefore agree.
struct Setup {
  testing::TestAuthority authority;
  testing::MinisignKey key{"bench"};
  testing::TempDir dir;
  // The two bytes of "MZ" and 52,428,798 of filler make exactly kPackageBytes, the length a
  // download is checked against.
  std::string package = std::string("MZ") + std::string(kPackageBytes - 2, 'z');
  std::string signature;
  Setup() {
    signature = key.sign(package);
    testing::write_file_text(dir.path() / "package.exe", package);
  }
};

// Built on the first call and kept until the program ends. Each benchmark calls it before its
// loop, so the signing and the 50 MiB write are not timed.
Setup& setup() {
  static Setup made;
  return made;
}

UpdaterConfig config() {
  UpdaterConfig config;
  config.product_name = "Zorvane";
  config.current_version = "0.4.2";
  config.pubkey = setup().key.public_base64();
  config.authority_file = setup().authority.file("ca.pem");
  return config;
}

void BM_VerifyPackage(benchmark::State& state) {
  const std::string signature = testing::base64(setup().signature);
  const std::string key = setup().key.public_base64();
  for (auto _ : state) {
    auto verified = verify_minisign_base64(setup().package, signature, key);
    if (!verified) state.SkipWithError(verified.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_VerifyPackage)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps a field from matching a longer name that begins the same way. For "VmRSS:
    // 51200 kB" stol gets what follows the colon, skips the blanks and stops at the unit: 51200.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  // Also reached when the file cannot be opened, as getline then fails at once.
  return 0;
}

// Lowers the peak to the present size, so that the peak read next is this
// benchmark's own and not the set-up's.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_DownloadOverLoopbackTls(benchmark::State& state) {
  testing::UpdateServer server(
      setup().authority,
      {{"/package.exe",
        {{"body_file", (setup().dir.path() / "package.exe").string()}, {"chunk_size", 65536}}}},
      "server", 120);
  if (!server.ok()) return state.SkipWithError("the server did not start");
  auto updater =
      Updater::build(config(), {server.url("/")}, std::make_shared<platform::posix::CurlHttpsClient>());
  UpdateRecord record;
  record.download_url = server.url("/package.exe");
  std::uint64_t events = 0;
  // The reset and the starting size come after the server and the updater are made, so what those
  // hold in this process belongs to the baseline and not to the growth.
  reset_peak_rss();
  const long before = status_kib("VmRSS");
  for (auto _ : state) {
    DownloadProgress progress{[&](std::uint64_t, std::optional<std::uint64_t>) { ++events; },
                              [&] { ++events; }};
    auto package = updater->download(record, progress);
    // A body of the wrong length counts as a failure, not as a fast run. The package is released
    // at the end of each pass, so the peak does not add up over the three.
    if (!package || package->size() != kPackageBytes) state.SkipWithError("the download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
  // The package's own copy is 50 MiB: about that much above the start is one copy.
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(status_kib("VmHWM") - before) / 1024.0;
}
BENCHMARK(BM_DownloadOverLoopbackTls)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneCheck(benchmark::State& state) {
  const std::string feed = R"({"version":"0.4.3","url":"https://127.0.0.1/p.exe","signature":"c2ln"})";
  testing::UpdateServer server(setup().authority, {{"/feed.json", {{"body", feed}}}}, "server", 60);
  if (!server.ok()) return state.SkipWithError("the server did not start");
  auto updater = Updater::build(config(), {server.url("/feed.json")},
                                std::make_shared<platform::posix::CurlHttpsClient>());
  for (auto _ : state) {
    auto found = updater->check();
    // An error and a check that finds nothing both fail the run, since the feed's 0.4.3 is newer
    // than the 0.4.2 in config().
    if (!found || !found->has_value()) state.SkipWithError("the check failed");
  }
}
BENCHMARK(BM_OneCheck)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace zorvane::lib
