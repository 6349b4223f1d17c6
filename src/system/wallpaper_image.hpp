#pragma once

// The check every chosen picture passes before it becomes the desktop
// background or the lock-screen image, and the desktop-background command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/desktop_session.hpp"
#include "platform/windows_files.hpp"

namespace zorvane::system {

inline constexpr std::string_view kChooseImageText = "Choose an existing PNG, JPG, JPEG, or BMP image.";
inline constexpr std::string_view kImageTypeText =
    "Desktop backgrounds must be PNG, JPG, JPEG, or BMP images.";
inline constexpr std::string_view kInspectImagePrefix = "Could not inspect that image: ";
inline constexpr std::string_view kImageTooLargeText = "The selected desktop image is larger than 100 MB.";
inline constexpr std::string_view kResolveImagePrefix = "Could not resolve that image: ";
inline constexpr std::string_view kApplyDesktopPrefix = "Windows could not apply that desktop background: ";

inline constexpr std::uint64_t kLargestImageBytes = 104'857'600;

enum class ImageFormat { png, jpeg, bmp };

// Trims the text, checks that it names an existing PNG, JPG, JPEG or BMP file
// of at most 100 MB, and answers the file's canonical path.
Result<std::u16string> validate_wallpaper_image(platform::WindowsFiles& files, std::string_view path_text);

// The format the path's extension names (ASCII case ignored), if any.
std::optional<ImageFormat> image_format_of(std::u16string_view path);

// Makes the picture the desktop background; answers its canonical path as text.
Result<std::string> set_desktop_wallpaper(platform::WindowsFiles& files, platform::DesktopSession& session,
                                          std::string_view path_text);

}  // namespace zorvane::system
