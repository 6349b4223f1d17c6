/*
 * Opens an item through the shell, shows one in File Explorer, and starts a workspace's
 * applications in turn. Texts come in as UTF-8 and are converted to UTF-16 for the Windows calls.
 * An application without arguments takes the shell route of open_shell_target; one with arguments
 * is checked as a file and spawned directly. Failures are turned into texts for the user, and in a
 * workspace one failed application does not keep the next from its turn.
 */
#include "quick_access/launching.hpp"

#include "model/text_case.hpp"
#include "platform/unicode_units.hpp"
#include "platform/windows_command_line.hpp"
#include "quick_access/windows_programs.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::quick_access {

namespace {

constexpr std::string_view kAppsFolderPrefix = "shell:AppsFolder\\";

// Too long, blank, or holding a NUL (which Windows would read as the end of
// the text, opening something other than what was asked).
bool is_unusable_item_text(std::string_view text) {
  // The limit counts UTF-8 bytes, not characters, and is inclusive: 32767 bytes pass, 32768 do
  // not.
  return text.size() > kLongestItemTextBytes || model::trim_unicode_white_space(text).empty() ||
         text.find('\0') != std::string_view::npos;
}

// Comparing single bytes is enough in UTF-8, where the bytes of a longer character are never equal
// to an ASCII one.
bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

Result<void> open_shell_target(platform::ShellExecute& shell, std::string_view target) {
  if (is_unusable_item_text(target)) return make_error(std::string(kInvalidPathText));
  platform::ShellExecuteCall call;
  call.operation = u"open";
  call.show = platform::ShellShow::normal;
  // The prefix matches in any ASCII case. Explorer then becomes the file to run and receives the
  // whole target, prefix included, as its parameters.
  if (target.size() >= kAppsFolderPrefix.size() &&
      model::equals_ignoring_ascii_case(target.substr(0, kAppsFolderPrefix.size()), kAppsFolderPrefix)) {
    auto explorer = explorer_path(shell);
    if (!explorer) return make_error(std::string(kCouldNotOpenText));
    call.file = *explorer;
    call.parameters = platform::units_from_utf8(target);
  } else {
    call.file = platform::units_from_utf8(target);
  }
  // The shell reports success by a number above the threshold; the threshold itself still counts
  // as a failure.
  if (shell.execute(call) <= platform::kShellExecuteSuccessAbove)
    return make_error(std::string(kCouldNotOpenText));
  return {};
}

std::optional<std::string> reveal_quick_path(const QuickAccessServices& services, std::string_view path) {
  if (is_unusable_item_text(path)) return std::string(kInvalidPathText);
  const std::u16string item = platform::units_from_utf8(path);
  // Needed for the file or folder choice below, and it also stops items the file system cannot
  // find before Explorer is started.
  auto info = services.files.file_info(item);
  if (!info) return std::string(kNoLocalLocationText);
  // The folder D:\Work is passed as it is and opened; the file D:\Work\a.txt becomes the single
  // argument /select,D:\Work\a.txt.
  const std::u16string argument =
      info->kind == platform::WindowsFileKind::directory ? item : u"/select," + item;
  auto explorer = explorer_path(services.shell);
  if (!explorer)
    return std::string(kCouldNotRevealPrefix) +
           platform::describe_win_error(platform::win_code::file_not_found);
  platform::SpawnOptions options;
  options.no_window = true;
  auto started = services.children.spawn(*explorer, {argument}, options);
  if (!started) return std::string(kCouldNotRevealPrefix) + started.error().message;
  return std::nullopt;
}

// "C:\Apps\Editor.exe" gives "Editor.exe", and "C:\Apps\" gives "Apps" because trailing separators
// go first. "C:\" shrinks to "C:" and gets the general name.
std::string launch_name(std::string_view executable) {
  while (!executable.empty() && is_separator(executable.back())) executable.remove_suffix(1);
  std::size_t start = executable.size();
  while (start > 0 && !is_separator(executable[start - 1])) --start;
  const std::string_view name = executable.substr(start);
  // A drive ("C:") or a step up is no file name.
  const bool is_drive = name.size() == 2 && name[1] == ':';
  if (name.empty() || is_drive || name == "..") return "An application";
  return std::string(name);
}

std::vector<std::string> launch_workspace_apps(const QuickAccessServices& services,
                                               const std::vector<settings::WorkspaceApp>& apps) {
  // Each pass of the loop adds at most one message and goes on, so an empty list means that no
  // failure was met.
  std::vector<std::string> messages;
  for (const auto& app : apps) {
    const std::string name = launch_name(app.executable);
    // The shell route also takes targets that are no program file, such as a "shell:AppsFolder\"
    // item, which the file check below would turn away.
    if (app.arguments.empty()) {
      auto opened = open_shell_target(services.shell, app.executable);
      if (!opened) messages.push_back(name + " could not be launched: " + opened.error());
      continue;
    }
    const std::u16string executable = platform::units_from_utf8(app.executable);
    // Spawning needs a real file at the path, so a folder gets the same message as a missing
    // program.
    auto info = services.files.file_info(executable);
    // A NUL ends the path where the system reads it: no file has that name.
    if (!info || info->kind != platform::WindowsFileKind::file ||
        executable.find(u'\0') != std::u16string::npos) {
      messages.push_back(name + " is not installed at its saved path.");
      continue;
    }
    std::vector<std::u16string> arguments;
    arguments.reserve(app.arguments.size());
    for (const auto& argument : app.arguments) arguments.push_back(platform::units_from_utf8(argument));
    // The start would refuse them too; this says why.
    if (platform::batch_file_refuses_arguments(executable, arguments)) {
      // A ".cmd" file with the argument a&b ends here; the same argument for an ".exe" goes on to
      // the start.
      messages.push_back(name + " " + std::string(kUnsafeBatchArgumentsText));
      continue;
    }
    platform::SpawnOptions options;
    options.no_window = true;
    if (!services.children.spawn(executable, arguments, options))
      messages.push_back(name + " could not be launched.");
  }
  return messages;
}

}  // namespace zorvane::quick_access
