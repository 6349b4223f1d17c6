// The resources the Windows build links into its executables, read back from
// the built file and held against the application configuration.

#include "windows_resources/executable_resources.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>

#include "manifest/generate_context.hpp"

namespace zorvane::testing {
namespace {

const std::filesystem::path kExecutable = ZORVANE_RESOURCE_EXECUTABLE;

// Supplies the expected values, parsed from the built-in manifest data on each call.
manifest::AppConfig configuration() {
  auto config = manifest::parse_app_config(manifest::builtin_manifest_data().app_config);
  EXPECT_TRUE(config) << config.error();
  return config.value();
}

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
};

// The image's size and pixel form from its header chunk; nothing when the
// bytes are not a PNG.
std::optional<PngHeader> png_header(const std::string& data) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 33 bytes cover the signature (8), the chunk's length and type (4 + 4), its data (13) and its
  // checksum (4). Testing the size first keeps the later fixed offsets in bounds.
  if (data.size() < 33 || data.compare(0, 8, kSignature, 8) != 0 || data.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  const auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
    // higher bits. The bytes 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
  };
  // The chunk's data starts at 16, after the signature, length and type: width, height, then one
  // byte each for bit depth and colour type.
  return PngHeader{big_endian(16), big_endian(20), static_cast<unsigned char>(data[24]),
                   static_cast<unsigned char>(data[25])};
}

// "0.4.2" as the four numbers 0, 4, 2, 0.
std::array<std::uint16_t, 4> fixed_version(const std::string& text) {
  // Starting from zeros is what fills the places a short version leaves out.
  std::array<std::uint16_t, 4> numbers{};
  std::size_t index = 0;
  // For "0.4.2" start goes 0, 2, 4 and then 6, past the size of 5, which ends the loop with the
  // fourth number still 0. Parts after the fourth are ignored, and a part that does not start with
  // a number makes std::stoi throw.
  for (std::size_t start = 0; start <= text.size() && index < numbers.size(); ++index) {
    // With no further dot, find returns npos, and the minimum turns that into the end of the text.
    const std::size_t end = std::min(text.find('.', start), text.size());
    numbers[index] = static_cast<std::uint16_t>(std::stoi(text.substr(start, end - start)));
    start = end + 1;
  }
  return numbers;
}

// Checks each size twice, in the group's directory and in the PNG's own header, because the two
// are stored separately and could disagree.
TEST(ExecutableResources, TheIconGroupHoldsTheBundlesPngImagesInItsOrder) {
  const auto config = configuration();
  const auto resources = read_executable_resources(kExecutable, config.bundle.icon_group_id);
  // The assertion has to stop the test here, since the lines below read through the result.
  ASSERT_TRUE(resources) << resources.error();
  std::vector<std::string> sizes;
  for (const IconImage& icon : resources->icons) {
    sizes.push_back(std::to_string(icon.width) + "x" + std::to_string(icon.height));
    const auto header = png_header(icon.data);
    ASSERT_TRUE(header) << sizes.back() << " is not a PNG";
    EXPECT_EQ(header->width, static_cast<std::uint32_t>(icon.width)) << sizes.back();
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(icon.height)) << sizes.back();
    EXPECT_EQ(header->bit_depth, 8) << sizes.back();
    EXPECT_EQ(header->colour_type, 6) << sizes.back() << ": not red, green, blue and alpha";
    // Four channels of 8 bits each make the 32 bits per pixel that the directory states.
    EXPECT_EQ(icon.bit_count, 32) << sizes.back();
  }
  // Comparing whole vectors also catches a missing, extra or reordered image.
  EXPECT_EQ(sizes, config.bundle.icon_images);
}

TEST(ExecutableResources, TheVersionRecordCarriesTheIdentity) {
  const auto config = configuration();
  const auto resources = read_executable_resources(kExecutable, config.bundle.icon_group_id);
  ASSERT_TRUE(resources) << resources.error();
  const VersionRecord& version = resources->version;
  EXPECT_EQ(version.file_version, fixed_version(config.bundle.file_version));
  // The numeric fields hold four parts, so the configured text goes through fixed_version before
  // the comparison.
  EXPECT_EQ(version.product_version, fixed_version(config.bundle.product_version));
  EXPECT_EQ(version.file_type, static_cast<std::uint32_t>(VFT_APP));
  EXPECT_EQ(version.file_flags, 0u);
  // The FileVersion text is held against the application's version, while the numeric file version
  // above is held against the bundle's own setting.
  const std::map<std::string, std::string> strings{{"CompanyName", config.bundle.company_name},
                                                   {"FileDescription", config.bundle.file_description},
                                                   {"FileVersion", config.version},
                                                   {"ProductName", config.bundle.product_name},
                                                   {"ProductVersion", config.bundle.product_version}};
  // The reader leaves out strings it does not find, so a missing one shows up here as a difference
  // between the maps.
  EXPECT_EQ(version.strings, strings);
}

TEST(ExecutableResources, TheManifestAsksForCommonControlsSixAndPerMonitorAwareness) {
  const auto resources = read_executable_resources(kExecutable, configuration().bundle.icon_group_id);
  ASSERT_TRUE(resources) << resources.error();
  for (const char* expected :
       {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
        "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"",
        ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>"}) {
    // Each fragment is searched for on its own, so the order of attributes does not matter, but
    // quotes and spacing must match exactly. A missing one does not stop the loop, so one run
    // reports them all.
    EXPECT_NE(resources->manifest.find(expected), std::string::npos) << expected;
  }
}

// This suite's own process runs under the manifest it carries, so the common
// controls come from the side-by-side store's version 6, not the system
// folder's version 5. (Wine reports the same version number for both, and
// treats every process as per-monitor aware, so the folder is what tells.)
TEST(ExecutableResources, TheSystemLoadsTheCommonControlsTheManifestAsksFor) {
  // The name has no folder, which leaves the choice of copy to the system and the process's
  // manifest.
  HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(controls, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring folder(path, length);
  // The file system ignores case and the reported path may use either, so the folder is lowered to
  // match the lower-case patterns.
  std::transform(folder.begin(), folder.end(), folder.begin(), [](wchar_t c) { return ::towlower(c); });
  EXPECT_NE(folder.find(L"\\winsxs\\"), std::wstring::npos);
  // The pattern ends after the major version, so any 6.x build matches.
  EXPECT_NE(folder.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos);
}

// The two cases fail at different stages: the system library opens but lacks the icon group, while
// the missing file cannot be opened at all.
TEST(ExecutableResources, AFileWithoutThemIsNamedInTheError) {
  struct Case {
    std::filesystem::path file;
    std::string error_start;
  };
  wchar_t system[MAX_PATH];
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  for (const Case& c : {Case{std::filesystem::path(system) / L"kernel32.dll", "no icon group 32512"},
                        Case{kExecutable.parent_path() / L"missing.exe", "cannot open "}}) {
    const auto resources = read_executable_resources(c.file, 32512);
    ASSERT_FALSE(resources) << c.file;
    // rfind from position 0 can match only at the start, which makes this a prefix test. The rest
    // of the opening error holds a path and an error number, which are not compared.
    EXPECT_EQ(resources.error().rfind(c.error_start, 0), 0u) << resources.error();
  }
}

}  // namespace
}  // namespace zorvane::testing
