#pragma once

// What a downloaded update package holds and how its installer is started:
// the kind told by the first bytes, the installer read out of a ZIP, and the
// passive-mode command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zorvane::lib {

// Larger packages, and installers inside a ZIP that would pass it, are refused.
inline constexpr std::uint64_t kMaxUpdatePackageBytes = 512ull * 1024 * 1024;
inline constexpr std::string_view kInvalidUpdaterBinary = "invalid updater binary format";

enum class PackageKind { executable, windows_installer, zip, unknown };

PackageKind package_kind(std::string_view bytes);

struct InstallerFile {
  PackageKind kind = PackageKind::unknown;  // executable or windows_installer
  std::string bytes;
};

// The package itself when it is an installer, else the first entry of a ZIP
// that is one; "invalid updater binary format" when there is none.
Result<InstallerFile> installer_from_package(std::string package,
                                             std::uint64_t max_bytes = kMaxUpdatePackageBytes);

// The Content-Length value as a plain decimal: an optional "+", digits only,
// within 64 bits; anything else announces no total.
std::optional<std::uint64_t> announced_total(std::string_view content_length);

struct InstallerCommand {
  std::string program;
  std::vector<std::string> arguments;
  // The arguments as one command-line text, each quoted where it must be.
  std::string parameters;
};

// Passive mode: the executable gets "/P /R /UPDATE /ARGS" and the program's
// arguments; a Windows Installer package goes to msiexec.exe in the system
// folder with the arguments in LAUNCHAPPARGS.
InstallerCommand installer_command(PackageKind kind, const std::string& installer_path,
                                   const std::string& system_folder,
                                   const std::vector<std::string>& program_arguments);

}  // namespace zorvane::lib
