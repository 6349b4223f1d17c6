// The simulated desktop's shell calls and known folders, program starts and Windows files.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/base64.hpp"
#include "platform/sim/scenario.hpp"
#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"
#include "platform/unicode_units.hpp"
#include "platform/windows_command_line.hpp"

namespace zorvane::platform::sim {

namespace {

// A Linux run hands the dialogs' real files over as POSIX paths.
bool is_real_disk_path(std::u16string_view path) { return !path.empty() && path[0] == u'/'; }

// The paths arrive as UTF-16 units, while POSIX file names are bytes, so they are turned into
// UTF-8 first.
std::filesystem::path real_path(std::u16string_view path) {
  return std::filesystem::path(platform::utf8_from_units(path));
}

// Gives real-disk failures the Windows codes that the simulated files' callers expect. Comparing
// with std::errc tests the portable meaning, not the platform's raw number. A failure without a
// case of its own becomes invalid_parameter.
WinError from_errc(const std::error_code& error) {
  if (error == std::errc::no_such_file_or_directory) return win_error(win_code::file_not_found);
  if (error == std::errc::permission_denied) return win_error(win_code::access_denied);
  if (error == std::errc::not_a_directory) return win_error(win_code::directory_invalid);
  return win_error(win_code::invalid_parameter);
}

}  // namespace

std::vector<ShellExecuteCall> SimulatedDesktop::shell_calls() const {
  std::lock_guard lock(mutex_);
  return shell_calls_;
}

std::vector<SimStart> SimulatedDesktop::starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

// Matches without regard to ASCII case, and the first match wins. The pointer leads into
// scenario_.programs, so it stays good only while that list is unchanged; start_process alters the
// processes and windows but not the programs.
const SimProgram* SimulatedDesktop::program(const std::u16string& path) const {
  for (const auto& candidate : scenario_.programs)
    if (same_path(candidate.path, path)) return &candidate;
  return nullptr;
}

// Adds a process and, for a known program with a window, brings that window to the front. The
// callers here hold mutex_. A null known means that no window opens and the process is listed
// under the path as the caller spelled it.
std::uint32_t SimulatedDesktop::start_process(const std::u16string& executable, const SimProgram* known) {
  const std::uint32_t id = ++next_process_id_;
  scenario_.processes.push_back(SimProcess{id, known != nullptr ? known->path : executable});
  // The new id may repeat one the scenario gave: the slots are taken again on the next look-up.
  process_slots_ = {};
  if (known != nullptr && known->window) {
    // A copy, so the handle and process id set below do not change the scenario's program, which
    // may be started again.
    SimWindow window = *known->window;
    if (window.handle == no_window) {
      // Skips handles already in use: if the counter stands at 100 and window 101 exists, the new
      // window gets 102.
      while (find(++next_started_window_) != nullptr) {
      }
      window.handle = next_started_window_;
    }
    // A program with a fixed handle opens its window only once. Starting it again while that
    // window exists adds a process but no second window.
    if (find(window.handle) == nullptr) {
      window.process_id = id;
      scenario_.windows.insert(scenario_.windows.begin(), window);
      // A program the user just started comes up in front.
      scenario_.foreground = window.handle;
    }
  }
  return id;
}

// ----- Shell execute, known folders and the environment -----

namespace {

// Appends one JSON object per line, with the keys in the order set here. Missing parameters are
// written as null, which keeps them apart from an empty string. The stream is a temporary, so the
// line is flushed and the file closed before the function returns.
void append_shell_log(const std::string& path, const ShellExecuteCall& call) {
  nlohmann::ordered_json line;
  line["operation"] = platform::utf8_from_units(call.operation);
  line["file"] = platform::utf8_from_units(call.file);
  line["parameters"] =
      call.parameters ? nlohmann::ordered_json(platform::utf8_from_units(*call.parameters)) : nullptr;
  line["show"] = static_cast<std::int32_t>(call.show);  // SW_ values: 1 is a normal window
  std::ofstream(path, std::ios::app) << line.dump() << '\n';
}

}  // namespace

// Answers with one number, as ShellExecute does: above kShellExecuteSuccessAbove means success,
// anything else is an error code.
std::intptr_t SimulatedDesktop::execute(const ShellExecuteCall& call) {
  std::lock_guard lock(mutex_);
  // Recorded and logged before the fault check, so a call that is made to fail still shows up in
  // shell_calls().
  shell_calls_.push_back(call);
  if (scenario_.shell_log) append_shell_log(*scenario_.shell_log, call);
  if (auto fault = enter("shell_execute", log_text(call.file)))
    return static_cast<std::intptr_t>(fault->code);
  // A drive or network path that names nothing cannot be opened, as the
  // shell answers; web addresses and other URIs go to their handlers.
  const bool names_a_path = (call.file.size() >= 3 && call.file[1] == u':' && call.file[2] == u'\\') ||
                            call.file.starts_with(u"\\\\") || is_real_disk_path(call.file);
  // A program the scenario lists counts as present even without a file behind it. Otherwise a path
  // starting with '/' is looked up on the real disk and any other in the simulated files.
  const bool exists = program(call.file) != nullptr ||
                      (is_real_disk_path(call.file) ? std::filesystem::exists(real_path(call.file))
                                                    : files_.info(call.file).ok());
  std::intptr_t result = names_a_path && !exists ? static_cast<std::intptr_t>(win_code::file_not_found) : 42;
  // The scenario's own results override the computed one, in both directions. With several entries
  // for the same file, the last one wins.
  for (const auto& [file, value] : scenario_.shell_results)
    if (same_path(file, call.file)) result = value;
  // Only a known program becomes a process. Opening a document or a web address succeeds without
  // adding one.
  if (result > kShellExecuteSuccessAbove) {
    if (const SimProgram* known = program(call.file)) start_process(call.file, known);
  }
  return result;
}

std::optional<std::u16string> SimulatedDesktop::environment_variable(const std::u16string& name) {
  std::lock_guard lock(mutex_);
  // A fault looks the same to the caller as a variable that is not set.
  if (enter("environment_variable", log_text(name))) return std::nullopt;
  // Names are compared without regard to ASCII case, as Windows does, so Path finds PATH.
  for (const auto& [key, value] : scenario_.environment)
    if (same_path(key, name)) return value;
  return std::nullopt;
}

// ----- Child processes -----

WinResult<std::uint32_t> SimulatedDesktop::spawn(const std::u16string& executable,
                                                 const std::vector<std::u16string>& arguments,
                                                 const SpawnOptions& options) {
  std::lock_guard lock(mutex_);
  // Built before the log entry so that the log can show the full command line. If building fails,
  // the log gets the executable alone, and a scenario fault is reported ahead of that error.
  auto line = windows_command_line(executable, arguments);
  if (auto fault = enter("spawn", log_text(line ? line.value() : executable))) return *fault;
  if (!line) return std::move(line).take_error();
  // Kept before the checks below, so starts() also lists attempts that failed.
  starts_.push_back(SimStart{executable, line.value(), options.no_window, false, {}, std::nullopt});
  const SimProgram* known = program(executable);
  // A start error set in the scenario comes before the check that the file exists.
  if (known != nullptr && known->start_error) return win_error(*known->start_error);
  // Only regular files count here, so a folder's path answers file_not_found.
  const bool exists =
      known != nullptr || files_.is_file(executable) ||
      (is_real_disk_path(executable) && std::filesystem::is_regular_file(real_path(executable)));
  if (!exists) return win_error(win_code::file_not_found);
  return start_process(executable, known);
}

// "reg.exe query HKLM\KEY /v NAME": exit code 0 when the value exists, 1 when
// it does not, as the real tool answers.
std::optional<RunOutcome> SimulatedDesktop::registry_query(const std::vector<std::u16string>& arguments) {
  // Exactly four arguments are accepted, in this order: query, the key, /v and the value's name.
  if (arguments.size() != 4 || !same_path(arguments[0], u"query") || !same_path(arguments[2], u"/v"))
    return RunOutcome{1, {}, "ERROR: Invalid syntax.\r\n"};
  std::u16string_view key = arguments[1];
  RegistryRoot root = RegistryRoot::current_user;
  // A key shorter than five characters gives a shorter piece here, which matches neither prefix
  // and ends as an invalid key name. Past this check, substr(5) is therefore within range:
  // HKLM\Software leaves Software.
  if (same_path(key.substr(0, 5), u"HKLM\\")) {
    root = RegistryRoot::local_machine;
  } else if (!same_path(key.substr(0, 5), u"HKCU\\")) {
    return RunOutcome{1, {}, "ERROR: Invalid key name.\r\n"};
  }
  // Present whatever its type, as the real tool answers.
  const auto value = registry_value(root, std::u16string(key.substr(5)), arguments[3]);
  if (!value)
    return RunOutcome{1, {}, "ERROR: The system was unable to find the specified registry key or value.\r\n"};
  // Echoes the key and the value's name without type or data; the exit code carries the answer.
  return RunOutcome{0, "\r\n" + log_text(key) + "\r\n    " + log_text(arguments[3]) + "\r\n\r\n", {}};
}

// Answers with the outcome the scenario prepared instead of running anything. The checks run in
// order: a fault, a bad command line, the built-in registry query, a missing file, and then what
// the scenario says of the program.
RunResult SimulatedDesktop::run_and_wait(const RunRequest& request) {
  // A unique_lock, because the registry query below has to let go of it before the function ends.
  std::unique_lock lock(mutex_);
  auto line = windows_command_line(request.executable, request.arguments);
  if (auto fault = enter("run_and_wait", log_text(line ? line.value() : request.executable))) return *fault;
  if (!line) return std::move(line).take_error();
  SimStart start{request.executable, line.value(), true, true, request.extra_environment, std::nullopt};
  // Writing the bound as i + 1 keeps the argument after the switch in range and avoids wrapping
  // below zero when there are no arguments.
  for (std::size_t i = 0; i + 1 < request.arguments.size(); ++i) {
    if (!same_path(request.arguments[i], u"-EncodedCommand")) continue;
    // Text that is not Base64, or that decodes to an odd number of bytes, cannot be UTF-16 and
    // leaves decoded_command empty. The run itself goes on.
    if (auto bytes = base64_decode(platform::utf8_from_units(request.arguments[i + 1]));
        bytes && bytes->size() % 2 == 0) {
      std::u16string text;
      // Each pair of bytes is one UTF-16 unit, low byte first: 41 00 becomes 0x0041, the letter A.
      // The casts to uint8_t stop bytes from 0x80 up from spreading their sign into the high half.
      for (std::size_t k = 0; k < bytes->size(); k += 2)
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>((*bytes)[k]) |
                                             (static_cast<std::uint8_t>((*bytes)[k + 1]) << 8)));
      start.decoded_command = std::move(text);
    }
  }
  starts_.push_back(std::move(start));
  const SimProgram* known = program(request.executable);
  // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so a bare name is
  // taken whole.
  const std::u16string_view name =
      std::u16string_view(request.executable).substr(request.executable.find_last_of(u"\\/") + 1);
  // Applies only when the scenario does not list the program itself; an entry for reg.exe there
  // replaces this built-in answer.
  if (known == nullptr && same_path(name, u"reg.exe") && files_.is_file(request.executable)) {
    start_process(request.executable, nullptr);
    lock.unlock();
    // Every path through registry_query returns an outcome, so the optional can be dereferenced
    // without a check.
    return *registry_query(request.arguments);
  }
  if (known == nullptr) {
    // A file that exists but that the scenario does not describe gives a default outcome and adds
    // no process.
    if (!files_.is_file(request.executable)) return win_error(win_code::file_not_found);
    return RunOutcome{};
  }
  if (known->start_error) return win_error(*known->start_error);
  // The model has no clock: a child that never ends is ended at once.
  if (known->hangs) return win_error(win_code::timeout);
  // Each stream is measured against the limit separately. Going over it fails the whole run
  // instead of cutting the output, and no process is added.
  if (known->standard_output.size() > request.output_limit ||
      known->standard_error.size() > request.output_limit)
    return win_error(win_code::not_enough_memory);
  // Passing nullptr keeps a program that was run for its output from opening a window, even if the
  // scenario gives it one.
  start_process(request.executable, nullptr);
  return RunOutcome{known->exit_code, known->standard_output, known->standard_error};
}

// ----- Windows files -----

WinResult<std::vector<std::u16string>> SimulatedDesktop::list_folder(const std::u16string& folder) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("list_folder", log_text(folder))) return *fault;
  if (!is_real_disk_path(folder)) return files_.list(folder);
  std::error_code error;
  std::vector<std::u16string> names;
  // A folder that cannot be opened makes the iterator equal to end, and a failing increment stops
  // the loop, so both are reported by the check after it. Names gathered before a failure are
  // dropped.
  for (std::filesystem::directory_iterator it(real_path(folder), error), end; !error && it != end;
       it.increment(error))
    names.push_back(platform::units_from_utf8(it->path().filename().string()));
  if (error) return from_errc(error);
  return names;
}

WinResult<WindowsFileInfo> SimulatedDesktop::file_info(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("file_info", log_text(path))) return *fault;
  if (!is_real_disk_path(path)) return files_.info(path);
  std::error_code error;
  // Follows symbolic links, so a link is reported as the thing it points to.
  const auto status = std::filesystem::status(real_path(path), error);
  if (error) return from_errc(error);
  if (status.type() == std::filesystem::file_type::directory)
    return WindowsFileInfo{WindowsFileKind::directory, 0};
  if (status.type() != std::filesystem::file_type::regular) return WindowsFileInfo{WindowsFileKind::other, 0};
  const auto size = std::filesystem::file_size(real_path(path), error);
  // The file may vanish or change after the status call; a size that cannot be read is given as 0,
  // not as an error.
  return WindowsFileInfo{WindowsFileKind::file, error ? 0 : size};
}

WinResult<std::string> SimulatedDesktop::read_file(const std::u16string& path, std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("read_file", log_text(path))) return *fault;
  if (!is_real_disk_path(path)) return files_.read(path, max_bytes);
  std::error_code error;
  if (!std::filesystem::is_regular_file(real_path(path), error)) return win_error(win_code::access_denied);
  std::ifstream in(real_path(path), std::ios::binary);
  if (!in) return win_error(win_code::access_denied);
  // Room for the file's own bytes only, not for the whole bound.
  const auto size = std::filesystem::file_size(real_path(path), error);
  if (error) return from_errc(error);
  // A file longer than max_bytes is cut without an error: 10 bytes with a bound of 4 return the
  // first 4.
  std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, max_bytes)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Fewer bytes may arrive than the size promised if the file shrank meanwhile; the zero bytes
  // left over are removed.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

WinResult<std::u16string> SimulatedDesktop::canonical_path(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("canonical_path", log_text(path))) return *fault;
  if (!is_real_disk_path(path)) return files_.canonical(path);
  std::error_code error;
  // Resolves links and dot segments, and needs the path to exist: a missing one ends as
  // file_not_found.
  const auto canonical = std::filesystem::canonical(real_path(path), error);
  if (error) return from_errc(error);
  return platform::units_from_utf8(canonical.string());
}

}  // namespace zorvane::platform::sim

namespace zorvane::platform::sim {

WinStatus SimulatedDesktop::create_folders(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("create_folders", log_text(path))) return *fault;
  if (!is_real_disk_path(path)) return files_.make_folders(path);
  std::error_code error;
  // Creates missing parents too, and folders that are already there are not an error.
  std::filesystem::create_directories(real_path(path), error);
  if (error) return from_errc(error);
  // Guards against a path that is not a folder although no error was reported.
  if (!std::filesystem::is_directory(real_path(path), error)) return win_error(win_code::already_exists);
  return {};
}

WinStatus SimulatedDesktop::write_file(const std::u16string& path, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("write_file", log_text(path))) return *fault;
  if (!is_real_disk_path(path)) return files_.put_file(path, bytes);
  std::error_code error;
  if (std::filesystem::is_directory(real_path(path), error)) return win_error(win_code::access_denied);
  // Opening with trunc drops the old content at once, so a write that fails later does not bring
  // it back.
  std::ofstream out(real_path(path), std::ios::binary | std::ios::trunc);
  if (!out) {
    // A stream does not say why it failed to open, so the parent folder is checked to tell a
    // missing path from a refused one.
    const bool folder_there = std::filesystem::is_directory(real_path(path).parent_path(), error);
    return win_error(folder_there ? win_code::access_denied : win_code::path_not_found);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, because buffered bytes may reach the disk only now and a full disk
  // would otherwise go unnoticed.
  out.close();
  if (!out) return win_error(win_code::access_denied);
  return {};
}

WinResult<std::u16string> SimulatedDesktop::known_folder(KnownFolder folder) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("known_folder", std::to_string(static_cast<int>(folder)))) return *fault;
  auto it = scenario_.known_folders.find(folder);
  // A folder the scenario leaves out is answered with file_not_found; no default path is made up.
  if (it == scenario_.known_folders.end()) return win_error(win_code::file_not_found);
  return it->second;
}

}  // namespace zorvane::platform::sim
