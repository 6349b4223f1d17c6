// The WinHTTP client's download speed over loopback TLS, printed for the
// reader: a 50 MiB body from the tests' Python server, whole, through the
// client's chunks. bench/platform/win32/https_download.sh starts the server
// and runs it under Wine.
//
//   win32_https_download_figures <address> <authority file>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/winhttp_https_client.hpp"

int main(int argc, char** argv) {
  using namespace zorvane;
  if (argc != 3) {
    std::fprintf(stderr, "usage: win32_https_download_figures <address> <authority file>\n");
    return 2;
  }
  constexpr std::uint64_t kExpected = 50ull * 1024 * 1024;
  constexpr int kRounds = 5;
  platform::HttpsRequest request;
  request.url = argv[1];
  request.accept = "application/octet-stream";
  request.user_agent = "Zorvane/figures";
  request.authority_file = argv[2];
  platform::win32::WinHttpHttpsClient client;
  std::vector<double> rates;
  for (int round = 0; round < kRounds; ++round) {
    std::uint64_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    const Status got = client.get(
        request, [](const platform::HttpsHead&) -> Status { return {}; },
        [&](std::string_view chunk) -> Status {
          received += chunk.size();
          return {};
        });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!got.ok() || received != kExpected) {
      std::fprintf(stderr, "round %d: %s (%llu bytes)\n", round, got.ok() ? "short" : got.error().c_str(),
                   static_cast<unsigned long long>(received));
      return 1;
    }
    rates.push_back(static_cast<double>(received) / 1e6 / seconds);
  }
  std::sort(rates.begin(), rates.end());
  std::printf(
      "50 MiB download over loopback TLS (WinHTTP)  median %7.1f MB/s  best %7.1f MB/s  (%d rounds)\n",
      rates[rates.size() / 2], rates.back(), kRounds);
  return 0;
}
