#include "system/wallpaper_image.hpp"

#include <gtest/gtest.h>

#include "platform/sim/simulated_desktop.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {
namespace {

using platform::sim::Fault;
using platform::sim::SimFile;
using platform::sim::SimFileKind;
using platform::sim::SimulatedDesktop;

SimFile file(std::u16string path, std::uint64_t size = 4096) {
  SimFile f;
  f.path = std::move(path);
  f.size = size;
  return f;
}

SimFile folder(std::u16string path) {
  SimFile f = file(std::move(path));
  f.kind = SimFileKind::folder;
  return f;
}

SimFile link(std::u16string path, std::u16string target) {
  SimFile f = file(std::move(path));
  f.kind = SimFileKind::link;
  f.link_target = std::move(target);
  return f;
}

std::unique_ptr<SimulatedDesktop> pictures_desktop() {
  platform::sim::Scenario scenario;
  scenario.files = {
      file(u"C:\\Users\\Ada\\Pictures\\Beach.PNG"),
      folder(u"C:\\Users\\Ada\\Pictures\\Album.jpg"),
      file(u"C:\\Users\\Ada\\Pictures\\notes.txt"),
      file(u"C:\\Users\\Ada\\Pictures\\photo.webp"),
      file(u"C:\\Users\\Ada\\Pictures\\.png"),
      file(u"C:\\Users\\Ada\\Pictures\\photo."),
      file(u"C:\\Users\\Ada\\Pictures\\Hills.JPEG"),
      file(u"C:\\Users\\Ada\\Pictures\\backup.tar.jpeg"),
      file(u"C:\\Users\\Ada\\Pictures\\exact.bmp", 104'857'600),
      file(u"C:\\Users\\Ada\\Pictures\\over.bmp", 104'857'601),
      file(u"C:\\Data\\blob.dat"),
      link(u"C:\\Users\\Ada\\Pictures\\linked.png", u"C:\\Data\\blob.dat"),
      link(u"C:\\Users\\Ada\\Pictures\\dangling.png", u"C:\\Data\\gone.png"),
      file(u"\\\\nas\\photos\\Lake.jpg"),
      file(std::u16string(u"C:\\Odd\\a") + char16_t(0xD800) + u"b.png"),
      link(u"C:\\Users\\Ada\\Pictures\\odd.png", std::u16string(u"C:\\Odd\\a") + char16_t(0xD800) + u"b.png"),
  };
  return std::make_unique<SimulatedDesktop>(scenario);
}

TEST(ImageCheck, AcceptsExistingPicturesAndNamesTheirFinalPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"  c:\\users\\ada\\pictures\\beach.PNG \t", "\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG"},
      {"\u3000C:\\Users\\Ada\\Pictures\\Hills.JPEG\u2029", "\\\\?\\C:\\Users\\Ada\\Pictures\\Hills.JPEG"},
      {"C:\\Users\\Ada\\Pictures\\backup.tar.jpeg", "\\\\?\\C:\\Users\\Ada\\Pictures\\backup.tar.jpeg"},
      {"C:\\Users\\Ada\\Pictures\\exact.bmp", "\\\\?\\C:\\Users\\Ada\\Pictures\\exact.bmp"},
      // The extension is judged on the name given, the path is the target's.
      {"C:\\Users\\Ada\\Pictures\\linked.png", "\\\\?\\C:\\Data\\blob.dat"},
      {"\\\\nas\\photos\\Lake.jpg", "\\\\?\\UNC\\nas\\photos\\Lake.jpg"},
  };
  for (const auto& [given, canonical] : cases) {
    SCOPED_TRACE(given);
    auto desktop = pictures_desktop();
    auto checked = validate_wallpaper_image(*desktop, given);
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(windows::utf8_from_utf16(checked.value()), canonical);
  }
}

TEST(ImageCheck, RefusesWhatIsNotAnAcceptablePicture) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"", kChooseImageText},
      {" \t\u00a0 ", kChooseImageText},
      {"C:\\Users\\Ada\\Pictures\\Album.jpg", kChooseImageText},
      {"C:\\Users\\Ada\\Pictures\\missing.txt", kChooseImageText},
      {"C:\\Users\\Ada\\Pictures\\dangling.png", kChooseImageText},
      {"C:\\Users\\Ada\\Pictures\\notes.txt", kImageTypeText},
      {"C:\\Users\\Ada\\Pictures\\photo.webp", kImageTypeText},
      {"C:\\Users\\Ada\\Pictures\\.png", kImageTypeText},
      {"C:\\Users\\Ada\\Pictures\\photo.", kImageTypeText},
      {"C:\\Users\\Ada\\Pictures\\over.bmp", kImageTooLargeText},
  };
  for (const auto& [given, message] : cases) {
    SCOPED_TRACE(given);
    auto desktop = pictures_desktop();
    auto checked = validate_wallpaper_image(*desktop, given);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), message);
  }
}

// Windows files whose picture disappears between the existence test and the
// metadata read.
struct VanishingFiles : platform::WindowsFiles {
  explicit VanishingFiles(platform::WindowsFiles& wrapped) : inner(wrapped) {}
  platform::WindowsFiles& inner;
  int reads = 0;
  platform::WinResult<std::vector<std::u16string>> list_folder(const std::u16string& f) override {
    return inner.list_folder(f);
  }
  platform::WinResult<platform::WindowsFileInfo> file_info(const std::u16string& path) override {
    if (++reads == 2) return platform::win_error(platform::win_code::file_not_found);
    return inner.file_info(path);
  }
  platform::WinResult<std::string> read_file(const std::u16string& path, std::size_t max) override {
    return inner.read_file(path, max);
  }
  platform::WinResult<std::u16string> canonical_path(const std::u16string& path) override {
    return inner.canonical_path(path);
  }
  platform::WinStatus create_folders(const std::u16string& path) override {
    return inner.create_folders(path);
  }
  platform::WinStatus write_file(const std::u16string& path, std::string_view bytes) override {
    return inner.write_file(path, bytes);
  }
};

TEST(ImageCheck, FailuresAfterTheExistenceTestCarryTheSystemText) {
  auto desktop = pictures_desktop();
  VanishingFiles vanishing(*desktop);
  auto gone = validate_wallpaper_image(vanishing, "C:\\Users\\Ada\\Pictures\\Beach.PNG");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(),
            "Could not inspect that image: The system cannot find the file specified. (os error 2)");

  desktop->inject_fault(Fault{"canonical_path", std::nullopt, platform::win_error(5), -1, 0});
  auto unresolved = validate_wallpaper_image(*desktop, "C:\\Users\\Ada\\Pictures\\Beach.PNG");
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), "Could not resolve that image: Access is denied. (os error 5)");
}

TEST(DesktopBackground, HandsWindowsTheFinalPathToStoreAndBroadcast) {
  auto desktop = pictures_desktop();
  auto reply = set_desktop_wallpaper(*desktop, *desktop, " C:\\Users\\Ada\\Pictures\\Beach.PNG ");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), "\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG");
  EXPECT_EQ(desktop->desktop_wallpaper(), u"\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG");
  EXPECT_EQ(desktop->call_count("set_desktop_wallpaper"), 1u);
  EXPECT_EQ(desktop->calls().back(), "set_desktop_wallpaper(\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG,3)");
}

TEST(DesktopBackground, AnUnpairedSurrogateReachesTheReplyAsReplacement) {
  auto desktop = pictures_desktop();
  auto reply = set_desktop_wallpaper(*desktop, *desktop, "C:\\Users\\Ada\\Pictures\\odd.png");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(),
            "\\\\?\\C:\\Odd\\a\xEF\xBF\xBD"
            "b.png");
  // Windows gets the raw units.
  EXPECT_EQ(desktop->desktop_wallpaper(), std::u16string(u"\\\\?\\C:\\Odd\\a") + char16_t(0xD800) + u"b.png");
}

TEST(DesktopBackground, EveryFalseReturnIsAFailureWithItsHresult) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {5, "Windows could not apply that desktop background: Access is denied. (0x80070005)"},
      {0,
       "Windows could not apply that desktop background: The operation completed successfully. (0x00000000)"},
      {0x4242, "Windows could not apply that desktop background: 0x80074242"},
  };
  for (const auto& [last_error, message] : cases) {
    SCOPED_TRACE(last_error);
    auto desktop = pictures_desktop();
    const auto before = desktop->desktop_wallpaper();
    desktop->inject_fault(
        Fault{"set_desktop_wallpaper", std::nullopt, platform::WinError{last_error, {}}, -1, 0});
    auto reply = set_desktop_wallpaper(*desktop, *desktop, "C:\\Users\\Ada\\Pictures\\Beach.PNG");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), message);
    EXPECT_EQ(desktop->desktop_wallpaper(), before);
  }
  // A refused check never reaches Windows.
  auto desktop = pictures_desktop();
  EXPECT_FALSE(set_desktop_wallpaper(*desktop, *desktop, "C:\\Users\\Ada\\Pictures\\notes.txt"));
  EXPECT_EQ(desktop->call_count("set_desktop_wallpaper"), 0u);
}

}  // namespace
}  // namespace zorvane::system
