#pragma once

// "set_lock_screen_wallpaper": the chosen picture, fitted to 1920 by 1080 and
// staged as a JPEG in the user's local data folder, handed to the lock-screen
// personalisation on a worker thread; under an enforcing machine policy an
// elevated helper installs it and rewrites the policy.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/child_processes.hpp"
#include "platform/clock.hpp"
#include "platform/desktop_session.hpp"
#include "platform/shell_execute.hpp"
#include "platform/windows_files.hpp"

namespace zorvane::system {

inline constexpr std::string_view kNoLocalFolderText =
    "Windows could not resolve the local Zorvane personalization folder.";
inline constexpr std::string_view kPrepareFolderPrefix = "Could not prepare the lock-screen image folder: ";
inline constexpr std::string_view kUniqueNamePrefix = "Could not create a unique lock-screen image name: ";
inline constexpr std::string_view kClockBefore1970Text =
    "the system clock is set before 1970-01-01 00:00:00 UTC.";
inline constexpr std::string_view kOpenImagePrefix = "Could not open that lock-screen image: ";
inline constexpr std::string_view kDecodeImagePrefix = "Could not decode that lock-screen image: ";
inline constexpr std::string_view kStageImagePrefix = "Could not stage the Zorvane lock-screen image: ";
inline constexpr std::string_view kEncodeImagePrefix = "Could not create the 1920x1080 lock-screen image: ";
inline constexpr std::string_view kLockThreadStoppedText =
    "The Windows lock-screen personalization thread stopped unexpectedly.";
inline constexpr std::string_view kLockThreadNotStartedPrefix =
    "The Windows lock-screen personalization thread could not start: ";
inline constexpr std::string_view kPrepareHelperPrefix = "Could not prepare the Zorvane lock-screen helper: ";
inline constexpr std::string_view kApprovalRequestPrefix = "Could not request administrator approval: ";
inline constexpr std::string_view kApprovalCancelledText =
    "Administrator approval was cancelled, so the enforced Zorvane lock-screen policy was not changed.";
inline constexpr std::string_view kPolicyUpdateFailedText =
    "Windows could not update the enforced Zorvane lock-screen policy.";

inline constexpr std::string_view kPolicyKey =
    "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization";

struct LockScreenServices {
  platform::WindowsFiles& files;
  platform::DesktopSession& session;
  platform::ShellExecute& shell;  // the known folders
  platform::ChildProcesses& children;
  platform::Clock& clock;
  // How long the policy probe may take before it counts as no policy.
  std::chrono::milliseconds probe_time_limit{15000};
};

// The staged image's name for a reading of the precise clock (100-ns
// intervals since 1601): "zorvane-lock-screen-" + nanoseconds since 1970 +
// ".jpg"; an error for a reading before 1970.
Result<std::string> staged_image_name(std::uint64_t file_time);

// The worker body: the lock-screen personalisation's stages; none on success,
// else the message.
std::optional<std::string> set_winrt_lock_screen_image(platform::DesktopSession& session,
                                                       std::u16string path);

// The command's whole work; the reply is the chosen picture's canonical path.
Result<std::string> apply_lock_screen_image(const LockScreenServices& services, std::string_view path_text);

}  // namespace zorvane::system
