// Arbitrary bytes as the settings file, through the whole start-up load. After
// every load the folder must hold a settings file that parses and validates,
// plus, when the input was unusable, the input's exact bytes under the backup
// name; a usable input must be written back as the record that was read.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/posix_filesystem.hpp"
#include "platform/posix/posix_random_names.hpp"
#include "platform/testing/manual_clock.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_store.hpp"

namespace {

using namespace zorvane;

constexpr long long kNow = 1'700'000'000;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Never destroyed, so that the clean-up at exit can still reach it.
const std::filesystem::path& work_folder() {
  static const std::filesystem::path* const folder = [] {
    // tmpfs keeps the flushes of every run cheap.
    std::filesystem::path base = ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                 : std::filesystem::temp_directory_path();
    std::string pattern = (base / "zorvane-fuzz-load-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::filesystem::path(pattern);
  }();
  static const bool cleaned_at_exit = std::atexit([] {
                                        std::error_code ec;
                                        std::filesystem::remove_all(*folder, ec);
                                      }) == 0;
  (void)cleaned_at_exit;
  return *folder;
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::posix::PosixFileSystem files;
  static platform::posix::PosixRandomNames names;
  static platform::testing::ManualClock clock{
      std::chrono::system_clock::time_point(std::chrono::seconds(kNow))};
  const settings::SettingsFileServices services{files, clock, names};

  const std::filesystem::path& folder = work_folder();
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::remove_all(entry.path());
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path settings_path = folder / "settings.json";
  {
    std::ofstream out(settings_path, std::ios::binary);
    out << input;
  }

  auto store = settings::load_settings(services, folder);
  const settings::AppSettings held = store->read_settings();
  const auto notice = store->take_recovery_notice();

  auto written = settings::parse_settings(read_all(settings_path));
  check(written.ok());
  check(written.value() == held);

  const std::filesystem::path backup = folder / ("settings.corrupt-" + std::to_string(kNow) + ".json");
  std::size_t expected_entries = 1;
  if (notice) {
    check(held == settings::default_settings());
    check(read_all(backup) == input);
    expected_entries = 2;
  } else {
    auto read = settings::parse_settings(input);
    check(read.ok());
    check(read.value() == held);
  }
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  check(count == expected_entries);
  return 0;
}
