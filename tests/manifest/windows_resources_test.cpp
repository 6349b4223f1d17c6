// The Windows resource script is written in every build and compiled only on
// Windows; here we check that it says what the configuration says.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "manifest/generate_context.hpp"

namespace zorvane::manifest {
namespace {

// Reads the whole file in binary mode, so line ends stay as they are on disk. A path that cannot
// be opened gives an empty string, not an error.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowsResources, MatchTheConfiguration) {
  const auto config = parse_app_config(builtin_manifest_data().app_config);
  ASSERT_TRUE(config);
  const BundleConfig& b = config->bundle;
  const std::string rc = read(ZORVANE_WINDOWS_RC);
  // Stops the test when the script is missing or empty; otherwise each of the ten searches below
  // would fail for that one cause.
  ASSERT_FALSE(rc.empty());
  // Each entry is searched for as an exact substring, so its spacing and quotes count. The numeric
  // versions are literals here and do not follow the configured version text.
  for (const std::string& expected : {
           std::string("VALUE \"CompanyName\", \"") + b.company_name + "\"",
           std::string("VALUE \"FileDescription\", \"") + b.file_description + "\"",
           std::string("VALUE \"FileVersion\", \"") + config->version + "\"",
           std::string("VALUE \"ProductName\", \"") + b.product_name + "\"",
           std::string("VALUE \"ProductVersion\", \"") + b.product_version + "\"",
           std::string("FILEVERSION 0,4,2,0"),
           std::string("PRODUCTVERSION 0,4,2,0"),
           std::string("FILETYPE VFT_APP"),
           std::string("FILEFLAGS 0x0L"),
           std::to_string(b.icon_group_id) + " ICON",
       }) {
    EXPECT_NE(rc.find(expected), std::string::npos) << expected;
  }
  const std::string manifest = read(ZORVANE_WINDOWS_MANIFEST);
  // An unreadable manifest leaves the text empty, which makes every one of these searches fail.
  for (const char* expected : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                               "type=\"win32\"", "processorArchitecture=\"*\"", "language=\"*\"",
                               ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>"}) {
    EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace zorvane::manifest
