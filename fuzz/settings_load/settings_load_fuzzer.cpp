// Arbitrary bytes as the settings file, through the whole start-up load. After
// every load the folder must hold a settings file that parses and validates,
// plus, when the input was unusable, the input's exact bytes under the backup
// name; a usable input must be written back as the record that was read.
//
// The folder lives in an in-memory file system, so a run costs the parsing and
// writing rather than the disk's flushes. The file written back is compared by
// its bytes with the record's own layout (the settings_roundtrip fuzzer checks
// that this layout reads back), so most runs, whose input is unusable, parse
// only once.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/manual_clock.hpp"
#include "platform/testing/memory_filesystem.hpp"
#include "platform/testing/scripted_random_names.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_store.hpp"

namespace {

using namespace zorvane;

constexpr long long kNow = 1'700'000'000;
constexpr std::size_t kReadLimit = 2 * settings::kSettingsFileSizeLimit;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string read_all(platform::FileSystem& files, const std::filesystem::path& path) {
  auto bytes = files.read_file(path, kReadLimit);
  check(bytes.ok());
  return std::move(bytes).value();
}

std::string layout_of(const settings::AppSettings& record) {
  auto text = settings::app_settings_to_pretty_json(record);
  check(text.ok());
  return std::move(text).value();
}

// The defaults and their file, made once: an unusable input always ends in them.
struct Defaults {
  settings::AppSettings record = settings::default_settings();
  std::string text = layout_of(record);
  Defaults() {
    auto read = settings::parse_settings(text);
    check(read.ok() && read.value() == record);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::testing::ScriptedRandomNames names({"fuzzAAAA", "fuzzBBBB"});
  static const Defaults defaults;
  static platform::testing::ManualClock clock{
      std::chrono::system_clock::time_point(std::chrono::seconds(kNow))};
  platform::testing::MemoryFileSystem files;
  const settings::SettingsFileServices services{files, clock, names};

  const std::filesystem::path folder = "/config/Zorvane";
  check(files.create_directories(folder).ok());
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path settings_path = folder / "settings.json";
  {
    auto file = files.create_file(settings_path);
    check(file.ok());
    check(file.value()->write(input).ok() && file.value()->close().ok());
  }

  auto store = settings::load_settings(services, folder);
  const settings::AppSettings held = store->read_settings().value();
  const auto notice = store->take_recovery_notice();

  const std::string written = read_all(files, settings_path);

  const std::filesystem::path backup = folder / ("settings.corrupt-" + std::to_string(kNow) + ".json");
  std::size_t expected_entries = 1;
  if (notice) {
    check(held == defaults.record);
    check(written == defaults.text);
    check(read_all(files, backup) == input);
    expected_entries = 2;
  } else {
    auto read = settings::parse_settings(input);
    check(read.ok());
    check(read.value() == held);
    check(written == layout_of(held));
  }
  auto entries = files.list_directory(folder);
  check(entries.ok() && entries.value().size() == expected_entries);
  return 0;
}
