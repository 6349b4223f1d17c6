// The entry of a fuzz target in a build without libFuzzer (GCC's sanitizer
// build): it runs the target once on every input it is given, files or folders
// of files, as libFuzzer's -runs=0 does, so that what fuzzing kept is replayed
// under AddressSanitizer and UndefinedBehaviorSanitizer without a clang build
// of its own. libFuzzer's "-name=value" options are accepted; -timeout=<seconds>
// bounds each input, the others change nothing here.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void on_timeout(int) {
  static constexpr char text[] = "ERROR: libFuzzer: timeout (replay)\n";
  [[maybe_unused]] auto written = write(STDERR_FILENO, text, sizeof text - 1);
  _exit(70);
}

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeout_seconds = 0;
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with('-')) {
      constexpr std::string_view timeout = "-timeout=";
      if (arg.starts_with(timeout)) {
        const auto digits = arg.substr(timeout.size());
        if (std::from_chars(digits.data(), digits.data() + digits.size(), timeout_seconds).ec !=
            std::errc{}) {
          std::fprintf(stderr, "replay: %s is not a number of seconds\n", argv[i]);
          return 2;
        }
      }
      continue;
    }
    std::error_code error;
    if (std::filesystem::is_directory(arg, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], error.message().c_str());
        return 2;
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(arg, error)) {
      inputs.emplace_back(arg);
    } else {
      std::fprintf(stderr, "replay: no such input: %s\n", argv[i]);
      return 2;
    }
  }

  if (timeout_seconds > 0) std::signal(SIGALRM, on_timeout);
  std::vector<std::uint8_t> bytes;
  for (const auto& input : inputs) {
    if (!read_file(input, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
      return 2;
    }
    // Named before it runs, so that a sanitizer's report is followed back to it.
    std::fprintf(stderr, "Running: %s\n", input.c_str());
    std::fflush(stderr);
    // An empty input still comes with a valid pointer, as libFuzzer gives it.
    static constexpr std::uint8_t nothing = 0;
    if (timeout_seconds > 0) alarm(timeout_seconds);
    LLVMFuzzerTestOneInput(bytes.empty() ? &nothing : bytes.data(), bytes.size());
    alarm(0);
  }
  std::fprintf(stderr, "Executed %zu inputs\n", inputs.size());
  return 0;
}
