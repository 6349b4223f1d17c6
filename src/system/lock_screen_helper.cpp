/*
 * Builds as plain strings the nested PowerShell texts that install a lock-screen image with
 * administrator rights; no process is started and no file is written here. elevated_command places
 * paths and digests into a command, and lock_screen_bootstrap wraps that command in Base64 for a
 * second, elevated PowerShell. The caller passes the bootstrap through the same encoder again, so
 * the innermost text is encoded twice. The digests must come from sha256_hex over exactly the
 * bytes that were staged, because the elevated text stops on a mismatch. The helper script itself
 * is fixed text and receives the image only through its Source parameter.
 */
#include "system/lock_screen_helper.hpp"

#include <sodium.h>

#include "platform/base64.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {

namespace {

// Lines joined with CR LF, each ended by one.
std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (auto line : lines) {
    // The lines "a" and "b" give "a\r\nb\r\n": the last line is ended too.
    out += line;
    out += "\r\n";
  }
  return out;
}

// Widens byte by byte, which is right for ASCII only; here it gets a file name, hexadecimal digits
// and Base64 text.
std::u16string u16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// Built on the first call and kept for the life of the program, so a caller can write and hash the
// same bytes through one reference. Neighbouring literals with no comma between them form one
// script line, so a lost comma would join two statements. The script compares the installed copy
// with its source before it touches the registry, and at the end reads two of the values back,
// throwing if either differs from the target path.
const std::string& lock_screen_helper_script() {
  static const std::string script = crlf_lines({
      "param(",
      "    [Parameter(Mandatory = $true)]",
      "    [string]$Source",
      ")",
      "",
      "$ErrorActionPreference = 'Stop'",
      "",
      "if (-not (Test-Path -LiteralPath $Source -PathType Leaf)) {",
      "    throw 'The staged Zorvane lock-screen image is unavailable.'",
      "}",
      "",
      "$identity = [Security.Principal.WindowsIdentity]::GetCurrent()",
      "$principal = New-Object Security.Principal.WindowsPrincipal($identity)",
      "if (-not $principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)) {",
      "    throw 'Administrator approval is required to update the enforced Zorvane lock-screen policy.'",
      "}",
      "",
      "$windowsFolder = [Environment]::GetFolderPath([Environment+SpecialFolder]::Windows)",
      "$folder = Join-Path $windowsFolder 'Web\\Screen\\ZORVANE'",
      "New-Item -ItemType Directory -Path $folder -Force | Out-Null",
      "",
      "$target = Join-Path $folder ([IO.Path]::GetFileName($Source))",
      "Copy-Item -LiteralPath $Source -Destination $target -Force",
      "",
      "$icacls = Join-Path ([Environment]::SystemDirectory) 'icacls.exe'",
      "& $icacls $target /inheritance:e /grant '*S-1-1-0:RX' '*S-1-5-18:F' '*S-1-5-32-544:F' "
      "'*S-1-15-2-1:RX' "
      "'*S-1-15-2-2:RX' | Out-Null",
      "if ($LASTEXITCODE -ne 0) {",
      "    throw 'Windows could not grant LockApp read access to the selected image.'",
      "}",
      "",
      "$sourceHash = (Get-FileHash -LiteralPath $Source -Algorithm SHA256).Hash",
      "$targetHash = (Get-FileHash -LiteralPath $target -Algorithm SHA256).Hash",
      "if ($sourceHash -ne $targetHash) {",
      "    throw 'The staged and installed lock-screen images do not match.'",
      "}",
      "",
      "function Set-ZorvaneValue([string]$Key, [string]$Name, [string]$Type, $Value) {",
      "    if (-not (Test-Path -LiteralPath $Key)) {",
      "        New-Item -Path $Key -Force | Out-Null",
      "    }",
      "    New-ItemProperty -LiteralPath $Key -Name $Name -PropertyType $Type -Value $Value -Force | "
      "Out-Null",
      "}",
      "",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization' 'LockScreenImage' "
      "'String' "
      "$target",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization' 'NoLockScreen' "
      "'DWord' 0",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PersonalizationCSP' "
      "'LockScreenImagePath' 'String' $target",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PersonalizationCSP' "
      "'LockScreenImageUrl' 'String' $target",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PersonalizationCSP' "
      "'LockScreenImageStatus' 'DWord' 1",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\CloudContent' "
      "'DisableWindowsSpotlightFeatures' 'DWord' 1",
      "Set-ZorvaneValue 'HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\CloudContent' "
      "'DisableWindowsSpotlightOnLockScreen' 'DWord' 1",
      "Set-ZorvaneValue 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager' "
      "'RotatingLockScreenEnabled' 'DWord' 0",
      "Set-ZorvaneValue 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager' "
      "'RotatingLockScreenOverlayEnabled' 'DWord' 0",
      "",
      "Get-Process -Name 'LockApp' -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction "
      "SilentlyContinue",
      "",
      "$keptPolicy = (Get-ItemProperty -LiteralPath "
      "'HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization' "
      "-Name 'LockScreenImage').LockScreenImage",
      "$keptCsp = (Get-ItemProperty -LiteralPath 'HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
      "PersonalizationCSP' -Name 'LockScreenImagePath').LockScreenImagePath",
      "if ($keptPolicy -ne $target -or $keptCsp -ne $target) {",
      "    throw 'Windows did not retain the updated Zorvane lock-screen path.'",
      "}",
      "",
      "exit 0",
  });
  return script;
}

// Between single quotes PowerShell expands neither $ nor backticks, so a path arrives as written:
// O'Neil becomes 'O''Neil'.
std::u16string powershell_literal(std::u16string_view text) {
  std::u16string out = u"'";
  for (char16_t unit : text) {
    out.push_back(unit);
    // The same unit is repeated, not replaced by a plain quote, so a typographic quote in a folder
    // name survives; left single, it would end the literal early.
    if (unit == u'\'' || unit == u'\u2018' || unit == u'\u2019' || unit == u'\u201A' || unit == u'\u201B')
      out.push_back(unit);
  }
  out.push_back(u'\'');
  return out;
}

// The order of the generated steps matters: the folder is closed to others first, then filled,
// then the copies are checked, and only those copies are run. Checking the staged originals
// instead would say nothing about a file changed between check and copy.
std::u16string elevated_command(const ElevatedCommandInputs& in) {
  const std::u16string helper_copy = in.admin_folder + u"\\" + u16(kHelperFileName);
  // Takes the part after the last separator of either kind: C:\s\a.jpg gives a.jpg, and a name
  // without a separator is used whole.
  const std::size_t slash = in.staged_image.find_last_of(u"\\/");
  const std::u16string image_copy =
      in.admin_folder + u"\\" +
      (slash == std::u16string::npos ? in.staged_image : in.staged_image.substr(slash + 1));
  std::u16string out;
  auto line = [&out](std::u16string_view text) {
    out += text;
    out += u"\n";
  };
  // Turns cmdlet errors into exceptions, so that a failed copy or hash reaches the catch block and
  // exits with 1.
  line(u"$ErrorActionPreference = 'Stop'");
  line(u"try {");
  line(u"    $folder = " + powershell_literal(in.admin_folder));
  line(u"    $helperCopy = " + powershell_literal(helper_copy));
  line(u"    $sourceCopy = " + powershell_literal(image_copy));
  // With -Force an existing folder is accepted, so a repeated run gets past this line; its old
  // access list is dealt with by the icacls call.
  line(u"    New-Item -ItemType Directory -Path $folder -Force | Out-Null");
  // Only administrators and the system may write there, whatever was set before.
  line(u"    & " + powershell_literal(in.system_folder + u"\\icacls.exe") +
       u" $folder /inheritance:r /grant:r '*S-1-5-18:(OI)(CI)F' '*S-1-5-32-544:(OI)(CI)F' | Out-Null");
  // icacls is a native program whose failure raises no exception, so the catch block would miss
  // it.
  line(u"    if ($LASTEXITCODE -ne 0) { exit 1 }");
  line(u"    Copy-Item -LiteralPath " + powershell_literal(in.staged_helper) +
       u" -Destination $helperCopy -Force");
  line(u"    Copy-Item -LiteralPath " + powershell_literal(in.staged_image) +
       u" -Destination $sourceCopy -Force");
  // The digest stands between bare quotes without powershell_literal because hexadecimal digits
  // contain nothing to escape.
  line(u"    if ((Get-FileHash -LiteralPath $helperCopy -Algorithm SHA256).Hash -ne '" +
       u16(in.helper_sha256) + u"') { exit 1 }");
  line(u"    if ((Get-FileHash -LiteralPath $sourceCopy -Algorithm SHA256).Hash -ne '" +
       u16(in.image_sha256) + u"') { exit 1 }");
  line(u"    & " + powershell_literal(in.powershell) +
       u" -NoLogo -NoProfile -NonInteractive -ExecutionPolicy Bypass -File $helperCopy -Source $sourceCopy");
  // Hands on the helper's own exit code, which the bootstrap in turn reads from the process it
  // started.
  line(u"    exit $LASTEXITCODE");
  line(u"} catch {");
  line(u"    exit 1");
  line(u"}");
  return out;
}

// The encoded command can sit inside a quoted argument string because Base64 has neither quotes
// nor spaces. The path of PowerShell is looked up in the environment at run time, so the caller
// must set ZORVANE_POWERSHELL for the child.
std::u16string lock_screen_bootstrap(std::u16string_view elevated) {
  const std::u16string encoded = u16(encode_powershell_command(elevated));
  std::u16string out = u"\n";
  out += u"$arguments = '-NoLogo -NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand " +
         encoded + u"'\n";
  out += u"try {\n";
  // -PassThru returns the process object and -Wait holds until it ends, so ExitCode can be read;
  // -ErrorAction Stop sends a declined prompt to the catch block.
  out +=
      u"    $process = Start-Process -FilePath $env:ZORVANE_POWERSHELL -ArgumentList $arguments -Verb RunAs "
      u"-WindowStyle Hidden -Wait -PassThru -ErrorAction Stop\n";
  out += u"    exit $process.ExitCode\n";
  out += u"} catch {\n";
  out += u"    exit 1223\n";
  out += u"}\n";
  return out;
}

// Each UTF-16 unit becomes two bytes and then about 2.7 characters. The elevated command passes
// through here twice and so grows about sevenfold, which counts against the length limit of a
// Windows command line.
std::string encode_powershell_command(std::u16string_view command) {
  std::string bytes;
  bytes.reserve(command.size() * 2);
  for (char16_t unit : command) {
    // Low byte first: "A" is 0x41 0x00, which gives "QQA=".
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return platform::base64_encode(bytes);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : digest) {
    // High half first, so 0x3F is written "3F"; 32 digest bytes make 64 characters.
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

}  // namespace zorvane::system
