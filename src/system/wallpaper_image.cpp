#include "system/wallpaper_image.hpp"

#include <unicode/uchar.h>

#include "platform/unicode_units.hpp"
#include "platform/win_error.hpp"
#include "system/image_header.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {

namespace {

bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Strips every White_Space character (not only ASCII blanks) from both ends.
std::u16string trim_white_space(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size() && !is_high(text[start]) && !is_low(text[start]) &&
         u_isUWhiteSpace(static_cast<UChar32>(text[start])))
    ++start;
  std::size_t end = text.size();
  // White space lies in the basic plane, so a surrogate ends the trim.
  while (end > start && !is_high(text[end - 1]) && !is_low(text[end - 1]) &&
         u_isUWhiteSpace(static_cast<UChar32>(text[end - 1])))
    --end;
  return std::u16string(text.substr(start, end - start));
}

bool valid_unicode(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high(text[i])) {
      if (i + 1 >= text.size() || !is_low(text[i + 1])) return false;
      ++i;
    } else if (is_low(text[i])) {
      return false;
    }
  }
  return true;
}

// The text after the final component's last dot; none without a dot or when
// the only dot opens the name.
std::optional<std::u16string_view> extension_of(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

std::optional<ImageFormat> image_format_of(std::u16string_view path) {
  const auto extension = extension_of(path);
  if (!extension || !valid_unicode(*extension)) return std::nullopt;
  std::u16string lowered(*extension);
  for (auto& unit : lowered)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
  if (lowered == u"png") return ImageFormat::png;
  if (lowered == u"jpg" || lowered == u"jpeg") return ImageFormat::jpeg;
  if (lowered == u"bmp") return ImageFormat::bmp;
  return std::nullopt;
}

Result<std::u16string> validate_wallpaper_image(platform::WindowsFiles& files, std::string_view path_text) {
  const std::u16string path = trim_white_space(platform::units_from_utf8(path_text));
  // The system would read the path only up to a NUL, so the file it opened
  // would not be the one whose type was checked.
  if (path.empty() || path.find(u'\0') != std::u16string::npos)
    return make_error(std::string(kChooseImageText));
  const auto exists = files.file_info(path);
  if (!exists || exists->kind != platform::WindowsFileKind::file)
    return make_error(std::string(kChooseImageText));
  if (!image_format_of(path)) return make_error(std::string(kImageTypeText));
  // Read again: the file may have gone or changed since it was found.
  const auto metadata = files.file_info(path);
  if (!metadata) return make_error(std::string(kInspectImagePrefix) + metadata.error().message);
  if (metadata->size > kLargestImageBytes) return make_error(std::string(kImageTooLargeText));
  // A header that claims an enormous picture, or a file cut short, is refused
  // before any decoder allocates for it or fills in the missing rows.
  auto bytes = files.read_file(path, static_cast<std::size_t>(kLargestImageBytes));
  if (!bytes) return make_error(std::string(kInspectImagePrefix) + bytes.error().message);
  if (auto refusal = image_header_refusal(bytes.value(), *image_format_of(path)))
    return make_error(std::string(kInspectImagePrefix) + *refusal);
  bytes = std::string();
  auto canonical = files.canonical_path(path);
  if (!canonical) return make_error(std::string(kResolveImagePrefix) + canonical.error().message);
  return std::move(canonical).value();
}

Result<std::string> set_desktop_wallpaper(platform::WindowsFiles& files, platform::DesktopSession& session,
                                          std::string_view path_text) {
  auto canonical = validate_wallpaper_image(files, path_text);
  if (!canonical) return std::move(canonical).take_error();
  std::u16string with_nul = canonical.value();
  with_nul.push_back(u'\0');
  const auto answer = session.set_desktop_wallpaper(with_nul, platform::kStoreAndBroadcast);
  if (!answer.succeeded) {
    return make_error(std::string(kApplyDesktopPrefix) +
                      platform::describe_hresult(platform::hresult_from_win32(answer.last_error)));
  }
  return platform::utf8_from_units(canonical.value());
}

}  // namespace zorvane::system
