/*
 * Gets from the bytes of an update package to one installer and the command line that starts it.
 * installer_from_package judges the package by its leading bytes, returns an executable or Windows
 * Installer file as it came, and searches a ZIP archive for the first entry of either kind. The
 * kind it reports selects the form of command that installer_command builds around the path of the
 * stored installer. announced_total is independent of both and reads a declared content length.
 * Nothing here writes a file or starts a process.
 */
#include "lib/updates/update_package.hpp"

#include <zip.h>

#include <array>
#include <charconv>
#include <memory>

#include "platform/unicode_units.hpp"
#include "platform/windows_command_line.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::lib {

// Only the leading bytes count, not a file name. Input shorter than a signature cannot match it,
// so empty input is unknown.
PackageKind package_kind(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("MZ"sv)) return PackageKind::executable;
  if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageKind::windows_installer;
  for (std::string_view zip : {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv, "PK00PK\x03\x04"sv}) {
    if (bytes.starts_with(zip)) return PackageKind::zip;
  }
  return PackageKind::unknown;
}

namespace {

// Has three outcomes: an installer, no value for an entry to pass over, and an error that ends the
// search in installer_from_zip.
Result<std::optional<InstallerFile>> read_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
  if (!file) return std::optional<InstallerFile>();  // an entry that cannot be opened is not the installer
  std::string bytes;
  std::array<char, 64 * 1024> buffer{};
  while (true) {
    const zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
    if (read < 0)
      return make_error(std::string("the ZIP entry could not be read: ") + zip_file_strerror(file.get()));
    if (read == 0) break;
    // Counts unpacked bytes and tests before appending, so a small archive that expands enormously
    // stops at the limit. Exactly max_bytes is still allowed.
    if (bytes.size() + static_cast<std::uint64_t>(read) > max_bytes) {
      return make_error("the installer in the ZIP package is larger than the update limit");
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(read));
    // The kind is known from the first bytes; other entries are skipped early.
    if (bytes.size() >= 8 && bytes.size() == static_cast<std::size_t>(read)) {
      auto kind = package_kind(bytes);
      if (kind != PackageKind::executable && kind != PackageKind::windows_installer) {
        return std::optional<InstallerFile>();
      }
    }
  }
  auto kind = package_kind(bytes);
  if (kind != PackageKind::executable && kind != PackageKind::windows_installer) {
    return std::optional<InstallerFile>();
  }
  return std::optional<InstallerFile>(InstallerFile{kind, std::move(bytes)});
}

Result<InstallerFile> installer_from_zip(const std::string& package, std::uint64_t max_bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from `package`, which must stay
  // alive and unchanged until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return make_error(std::string(kInvalidUpdaterBinary));
  }
  zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (opened == nullptr) {
    // A successful open hands the source to the archive; after a failed one it still belongs to
    // this function and must be freed here.
    zip_source_free(source);
    return make_error(std::string(kInvalidUpdaterBinary));
  }
  // Discarding closes the archive without writing anything back, and releases the source with it.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, zip_discard);
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < entries; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Skips folders, whose names end in a slash. An entry whose name cannot be had is still tried,
    // since its content decides.
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_NAME) && stat.name != nullptr && std::string_view(stat.name).ends_with("/")) {
      continue;
    }
    auto entry = read_entry(archive.get(), static_cast<zip_uint64_t>(index), max_bytes);
    // A read error or an installer over the limit ends the search, even if a later entry would do.
    if (!entry) return std::move(entry).take_error();
    if (*entry) return std::move(**entry);
  }
  return make_error(std::string(kInvalidUpdaterBinary));
}

}  // namespace

// Takes the package by value so that a plain installer can be moved out without copying. max_bytes
// applies only to what is unpacked from a ZIP.
Result<InstallerFile> installer_from_package(std::string package, std::uint64_t max_bytes) {
  switch (package_kind(package)) {
    case PackageKind::executable:
      return InstallerFile{PackageKind::executable, std::move(package)};
    case PackageKind::windows_installer:
      return InstallerFile{PackageKind::windows_installer, std::move(package)};
    case PackageKind::zip:
      return installer_from_zip(package, max_bytes);
    case PackageKind::unknown:
      break;
  }
  return make_error(std::string(kInvalidUpdaterBinary));
}

// Gives nothing for text that is not a plain number, such as "", "12 " or "-5", and for a value
// beyond 64 bits.
std::optional<std::uint64_t> announced_total(std::string_view content_length) {
  for (char c : content_length) {
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return std::nullopt;
  }
  std::string_view digits = content_length;
  // std::from_chars does not take a leading plus, so it is removed first: "+42" gives 42, while
  // "++42" fails the digit check.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

namespace {

std::string quote_windows_argument(std::string_view argument) {
  return platform::utf8_from_units(platform::quote_windows_argument(platform::units_from_utf8(argument)));
}

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) {
    if (!text.empty()) text.push_back(' ');
    text += quote_windows_argument(argument);
  }
  return text;
}

}  // namespace

// Fills in the same command twice: `arguments` as separate items and `parameters` as one line with
// the quoting already applied.
InstallerCommand installer_command(PackageKind kind, const std::string& installer_path,
                                   const std::string& system_folder,
                                   const std::vector<std::string>& program_arguments) {
  InstallerCommand command;
  if (kind == PackageKind::windows_installer) {
    command.program = system_folder + "\\msiexec.exe";
    // A quote inside a property value is written twice, so the program's own
    // arguments cannot end the value and add properties of their own.
    std::string launch_arguments;
    // An argument with a space, quoted as "a b", becomes ""a b"" here and """a b""" once the
    // property's own quotes surround it.
    for (char c : joined(program_arguments)) {
      if (c == '"') launch_arguments.push_back('"');
      launch_arguments.push_back(c);
    }
    command.arguments = {"/i",
                         installer_path,
                         "/passive",
                         "/promptrestart",
                         "AUTOLAUNCHAPP=True",
                         "LAUNCHAPPARGS=\"" + launch_arguments + "\""};
    // The last item already carries its quotes and goes in as it is; quoting it again would escape
    // them and change the property's value.
    command.parameters = "/i " + quote_windows_argument(installer_path) +
                         " /passive /promptrestart AUTOLAUNCHAPP=True " + command.arguments.back();
    return command;
  }
  command.program = installer_path;
  command.arguments = {"/P", "/R", "/UPDATE", "/ARGS"};
  // The program's arguments must stay behind /ARGS, at the end, so that they are not mixed with
  // the installer's own switches.
  command.arguments.insert(command.arguments.end(), program_arguments.begin(), program_arguments.end());
  command.parameters = joined(command.arguments);
  return command;
}

}  // namespace zorvane::lib
