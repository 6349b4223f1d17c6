#pragma once

// The PowerShell texts the lock-screen command runs when a machine policy
// enforces the lock-screen image. The program builds every text that runs
// with administrator rights: the bootstrap only asks Windows to start an
// elevated PowerShell with the program's own encoded command, which copies the
// helper script and the staged image into a folder only administrators can
// write, checks both copies against the digests of the bytes the program
// wrote, and only then runs the copied helper on the copied image.

#include <string>
#include <string_view>

namespace zorvane::system {

inline constexpr std::string_view kHelperFileName = "apply-lock-screen.ps1";

// The helper script: ASCII, CR LF line ends.
const std::string& lock_screen_helper_script();

// What the elevated command needs, every path as Windows names it.
struct ElevatedCommandInputs {
  std::u16string staged_helper;  // the helper script in the staging folder
  std::u16string staged_image;   // the staged JPEG
  std::u16string admin_folder;   // under the Windows folder, made administrators-only
  std::u16string system_folder;  // for icacls.exe
  std::u16string powershell;     // the full path of powershell.exe
  std::string helper_sha256;     // upper-case hexadecimal digests of the bytes written
  std::string image_sha256;
};

// The command the elevated PowerShell runs (LF line ends).
std::u16string elevated_command(const ElevatedCommandInputs& inputs);

// The bootstrap the non-elevated PowerShell runs: it starts ZORVANE_POWERSHELL
// elevated with the encoded elevated command and exits with its exit code, or
// 1223 when the start or the wait failed. LF line ends, an empty first line.
std::u16string lock_screen_bootstrap(std::u16string_view elevated);

// UTF-16LE without a byte-order mark, then Base64: "-EncodedCommand" text.
std::string encode_powershell_command(std::u16string_view command);

// A PowerShell single-quoted literal: every quote character PowerShell reads
// as a single quote (also the typographic ones) is doubled.
std::u16string powershell_literal(std::u16string_view text);

// Upper-case hexadecimal SHA-256, as Get-FileHash writes it.
std::string sha256_hex(std::string_view bytes);

}  // namespace zorvane::system
