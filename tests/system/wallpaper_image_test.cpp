/*
 * Runs the wallpaper image check and the background setter against a simulated desktop, so no real
 * file or setting is touched. A UTF-8 path goes into `validate_wallpaper_image`, which answers
 * with the final path in UTF-16 or with a message for the user. `set_desktop_wallpaper` refuses
 * what that check refuses and otherwise hands the final path on. The helpers at the top build the
 * simulated files; those in the middle forge PNG, JPEG and BMP headers whose declared sizes differ
 * from the bytes present.
 */
#include "system/wallpaper_image.hpp"

#include <gtest/gtest.h>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/unicode_units.hpp"
#include "system/picture.hpp"
#include "system/picture_fixture.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {
namespace {

using platform::sim::Fault;
using platform::sim::SimFile;
using platform::sim::SimFileKind;
using platform::sim::SimulatedDesktop;

// The size is only what the metadata reports. No content is set here, so a test that cares about
// the bytes has to fill `content` itself and keep the two in agreement.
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

// The target is stored as plain text and need not be among the scenario's files, which is how
// dangling.png is made. The size of 4096 from `file` belongs to the link entry.
SimFile link(std::u16string path, std::u16string target) {
  SimFile f = file(std::move(path));
  f.kind = SimFileKind::link;
  f.link_target = std::move(target);
  return f;
}

// Each call builds a new desktop, so injected faults, recorded calls and a changed wallpaper do
// not carry over from one case to the next.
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
  // Surrounding blanks are dropped, including the ideographic space U+3000 and the paragraph
  // separator U+2029, so trimming only ASCII blanks would fail the second row. In backup.tar.jpeg
  // only the part after the last dot counts as the extension.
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
    // The check answers in UTF-16 units; they are turned into UTF-8 here to compare with the
    // narrow literals and to print readably on a mismatch.
    EXPECT_EQ(platform::utf8_from_units(checked.value()), canonical);
  }
}

TEST(ImageCheck, RefusesWhatIsNotAnAcceptablePicture) {
  // The rows also fix the order of the checks. missing.txt has a wrong extension and does not
  // exist, and gets the message for a missing picture, so existence is tested before type.
  // Album.jpg has a good extension but is a folder. In .png the only dot starts the name, so there
  // is no extension, and in photo. the extension is empty; both count as a wrong type.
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
  // Holds a reference, so the wrapped files must outlive this object. Apart from `file_info`, each
  // method forwards its call unchanged.
  explicit VanishingFiles(platform::WindowsFiles& wrapped) : inner(wrapped) {}
  platform::WindowsFiles& inner;
  int reads = 0;
  platform::WinResult<std::vector<std::u16string>> list_folder(const std::u16string& f) override {
    return inner.list_folder(f);
  }
  platform::WinResult<platform::WindowsFileInfo> file_info(const std::u16string& path) override {
    // The count goes up before the comparison, so the first read succeeds, the second reports a
    // missing file and later ones succeed again. This depends on the check reading the metadata
    // exactly once before the read that should fail; another earlier read would move the failure
    // to a different step.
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

// Once a picture has been found to exist, a failure is no longer answered with the request to
// choose an image. The message names the step that failed and adds the system's text with its
// error code.
TEST(ImageCheck, FailuresAfterTheExistenceTestCarryTheSystemText) {
  auto desktop = pictures_desktop();
  VanishingFiles vanishing(*desktop);
  auto gone = validate_wallpaper_image(vanishing, "C:\\Users\\Ada\\Pictures\\Beach.PNG");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(),
            "Could not inspect that image: The system cannot find the file specified. (os error 2)");

  // This half passes the desktop itself instead of the wrapper, so the metadata reads work and
  // resolving the final path is the step that fails.
  desktop->inject_fault(Fault{"canonical_path", std::nullopt, platform::win_error(5), -1, 0});
  auto unresolved = validate_wallpaper_image(*desktop, "C:\\Users\\Ada\\Pictures\\Beach.PNG");
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), "Could not resolve that image: Access is denied. (os error 5)");
}

// Overwrites `count` bytes from `at`, highest byte first: 16000 is 0x3E80, so four bytes become 00
// 00 3E 80. The string must already reach to `at + count`, and `count` must be at most 4, since a
// larger one would shift a 32-bit value by 32 bits or more.
void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    bytes[at + i] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xFF);
}

// The same with the lowest byte first, as BMP fields are stored: 54 in four bytes becomes 36 00 00
// 00. The same limits on `at` and `count` apply.
void put_little_endian(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An uncompressed BMP header (file header, 40-byte bitmap header, palette)
// declaring width by height at the bit depth, followed by `pixel_bytes` bytes.
std::string bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::size_t pixel_bytes) {
  // Up to 8 bits per pixel a palette follows the headers with 4 bytes per colour: 8 bits give 256
  // * 4 = 1024 bytes. At 24 bits the pixels hold their colours directly and there is none.
  const std::size_t palette = bits <= 8 ? (std::size_t{1} << bits) * 4 : 0;
  // 54 is the 14-byte file header plus the 40-byte bitmap header. Fields not written below stay
  // zero, among them the compression field, where zero means uncompressed.
  std::string bytes(54 + palette + pixel_bytes, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  // The length field holds the real length of the string, so a BMP that lacks pixels can only be
  // told by working out the need from width, height and depth.
  put_little_endian(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  put_little_endian(bytes, 10, static_cast<std::uint32_t>(54 + palette), 4);
  put_little_endian(bytes, 14, 40, 4);
  put_little_endian(bytes, 18, static_cast<std::uint32_t>(width), 4);
  // The cast keeps the two's complement bits, so -2 is stored as FE FF FF FF. A negative height
  // marks a bitmap whose first row is the top one.
  put_little_endian(bytes, 22, static_cast<std::uint32_t>(height), 4);
  put_little_endian(bytes, 26, 1, 2);
  put_little_endian(bytes, 28, bits, 2);
  return bytes;
}

// The frame header's height and width in a baseline JPEG.
std::string with_jpeg_size(std::string jpeg, std::uint32_t width, std::uint32_t height) {
  // FF C0 starts the baseline frame header, which the JPEG passed in must contain. Two marker
  // bytes, two length bytes and one precision byte come before the sizes, hence the offset of 5,
  // and the height is stored ahead of the width.
  const std::size_t frame = jpeg.find("\xFF\xC0");
  put_big_endian(jpeg, frame + 5, height, 2);
  put_big_endian(jpeg, frame + 7, width, 2);
  return jpeg;
}

// A header that claims an enormous picture, or a file cut short, is refused
// before a decoder sees it; a whole picture of exactly 100 million pixels and
// bytes of another format pass to the decoder.
TEST(ImageCheck, RefusesImageBombsAndCutFilesBeforeDecoding) {
  const std::string png = testing::encode_png(testing::pattern_picture(4, 3, 3, 8));
  // In a PNG the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type put the width
  // at offset 16 and the height at 20. 16000 * 11000 is 176 million pixels. The chunk's checksum
  // is not recomputed, yet the case expects the refusal for size.
  std::string png_bomb = png;
  put_big_endian(png_bomb, 16, 16000, 4);
  put_big_endian(png_bomb, 20, 11000, 4);
  const auto rgb = testing::pattern_picture(16, 16, 3, 8).narrow;
  const std::string jpeg = encode_jpeg(rgb, 16, 16, 90).value();
  const std::string many = "The image's header declares ";
  const std::string cut = "The file ends before the image its header declares.";
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: passes
  };
  // The cuts fall at telling places: the last 12 bytes of a PNG are its whole end chunk, and the
  // last 2 of a JPEG its end marker. 10000 by 10000 is exactly 100 million and passes, 10001 by
  // 10000 does not. A BMP row of 3 pixels at 24 bits takes 9 bytes, padded to 12, so two rows need
  // 24 and m.bmp has 23. n.bmp has no pixels either, but the pixel count is reported before the
  // missing bytes.
  const std::vector<Case> cases = {
      {"a.png", png, ""},
      {"b.png", png_bomb, many + "16000 by 11000 pixels, more than 100 million."},
      {"c.png", png.substr(0, png.size() - 12), cut},
      {"d.png", png.substr(0, 20), cut},
      {"e.jpg", jpeg, ""},
      {"f.jpg", with_jpeg_size(jpeg, 10000, 10000), ""},
      {"g.jpg", with_jpeg_size(jpeg, 10001, 10000), many + "10001 by 10000 pixels, more than 100 million."},
      {"h.jpeg", jpeg.substr(0, jpeg.size() - 2), cut},
      {"i.jpeg", jpeg.substr(0, 200), cut},
      {"j.bmp", bmp(3, 2, 24, 2 * 12), ""},
      {"k.bmp", bmp(3, -2, 24, 2 * 12), ""},
      {"l.bmp", bmp(8000, 8000, 8, 0), cut},
      {"m.bmp", bmp(3, 2, 24, 2 * 12 - 1), cut},
      {"n.bmp", bmp(20000, -10000, 24, 0), many + "20000 by 10000 pixels, more than 100 million."},
      {"o.bmp", bmp(3, 2, 24, 0).substr(0, 30), cut},
      // Named as another format: the decoder of the named one reports it.
      {"p.jpg", png_bomb, ""},
  };
  // Row 11 is l.bmp: 54 header bytes, 1024 palette bytes and no pixels. The index is positional,
  // so a row inserted above it has to move this number too.
  ASSERT_EQ(cases[11].bytes.size(), 1078u);
  platform::sim::Scenario scenario;
  for (const Case& c : cases) {
    // The reported size is taken from the bytes themselves, so metadata and content agree and only
    // the header can contradict them.
    SimFile picture = file(u"C:\\Pictures\\" + platform::units_from_utf8(c.name), c.bytes.size());
    picture.content = c.bytes;
    scenario.files.push_back(picture);
  }
  SimulatedDesktop desktop(scenario);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = validate_wallpaper_image(desktop, std::string("C:\\Pictures\\") + c.name);
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), std::string(kInspectImagePrefix) + c.refusal);
    }
  }
}

// The same object is passed twice because it plays both the file system and the desktop. The
// reply, the stored wallpaper and the recorded call must all show the final path, not the padded
// text given.
TEST(DesktopBackground, HandsWindowsTheFinalPathToStoreAndBroadcast) {
  auto desktop = pictures_desktop();
  auto reply = set_desktop_wallpaper(*desktop, *desktop, " C:\\Users\\Ada\\Pictures\\Beach.PNG ");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), "\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG");
  EXPECT_EQ(desktop->desktop_wallpaper(), u"\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG");
  EXPECT_EQ(desktop->call_count("set_desktop_wallpaper"), 1u);
  EXPECT_EQ(desktop->calls().back(), "set_desktop_wallpaper(\\\\?\\C:\\Users\\Ada\\Pictures\\Beach.PNG,3)");
}

// odd.png has an ordinary name and links to a file whose name holds a lone surrogate, so the
// broken unit enters only when the link is resolved.
TEST(DesktopBackground, AnUnpairedSurrogateReachesTheReplyAsReplacement) {
  auto desktop = pictures_desktop();
  auto reply = set_desktop_wallpaper(*desktop, *desktop, "C:\\Users\\Ada\\Pictures\\odd.png");
  ASSERT_TRUE(reply) << reply.error();
  // EF BF BD is U+FFFD in UTF-8. The literal is split because b is a hexadecimal digit and would
  // otherwise be read as part of the \xBD escape.
  EXPECT_EQ(reply.value(),
            "\\\\?\\C:\\Odd\\a\xEF\xBF\xBD"
            "b.png");
  // Windows gets the raw units.
  EXPECT_EQ(desktop->desktop_wallpaper(), std::u16string(u"\\\\?\\C:\\Odd\\a") + char16_t(0xD800) + u"b.png");
}

// A Windows error code is placed in the low 16 bits of 0x80070000: 5 gives 0x80070005 and 0x4242
// gives 0x80074242. Code 0 stays 0x00000000 and still counts as a failure. A code without a system
// text shows the bare number, with no parentheses.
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
    // Read before the fault goes in, to show that a refused call leaves the earlier background in
    // place.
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
  // notes.txt exists but has a wrong type, so the setter must stop at the image check; the call
  // count of zero proves that it does.
  EXPECT_FALSE(set_desktop_wallpaper(*desktop, *desktop, "C:\\Users\\Ada\\Pictures\\notes.txt"));
  EXPECT_EQ(desktop->call_count("set_desktop_wallpaper"), 0u);
}

}  // namespace
}  // namespace zorvane::system
