/*
 * Joins a known Windows folder and a fixed relative part into a full program path. The path is
 * only put together, not looked up on disk, so starting the program can still fail.
 */
#include "quick_access/windows_programs.hpp"

namespace zorvane::quick_access {

namespace {

std::optional<std::u16string> under(platform::ShellExecute& shell, platform::KnownFolder folder,
                                    std::u16string_view relative) {
  auto base = shell.known_folder(folder);
  // An empty base must stop here: back() needs a character to read, and the relative part alone
  // would depend on the working folder.
  if (!base || base->empty()) return std::nullopt;
  std::u16string path = base.value();
  if (path.back() != u'\\') path.push_back(u'\\');
  path.append(relative);
  return path;
}

}  // namespace

std::optional<std::u16string> explorer_path(platform::ShellExecute& shell) {
  return under(shell, platform::KnownFolder::windows, u"explorer.exe");
}

std::optional<std::u16string> windows_powershell_path(platform::ShellExecute& shell) {
  return under(shell, platform::KnownFolder::system, u"WindowsPowerShell\\v1.0\\powershell.exe");
}

}  // namespace zorvane::quick_access
