// The Windows program's composition root and entry: the arguments from the
// wide command line, the known folders from the shell, the Windows system
// services, the real desktop, the restart's process start and the shell
// backend. Built a second time with ZORVANE_FAKE_WEB_VIEW, it is the test
// build that runs on the fake web view (zorvane_fake_web_view.exe), which is
// never shipped.
//
// Unlike on Linux, the program is one static executable with no front that
// loads the rest on a first start. That split keeps GTK and WebKitGTK from
// being loaded by a later start that only hands over; here nothing heavy is
// loaded at start (the web view is created only when a window is), so a later
// start already costs no more than the guard and a second library would only
// add a file to ship.

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/windows_services.hpp"
#include "assets/context_assets.hpp"
#include "lib/controller/controller_poll.hpp"
#include "lib/core/log_service.hpp"
#include "lib/start/project_folders.hpp"
#include "lib/start/startup.hpp"
#include "manifest/generate_context.hpp"
#include "platform/owner_only_folder.hpp"
#include "platform/sized_thread.hpp"
#include "platform/win32/system_services.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_desktop.hpp"
#include "shell/win32/win32_backend.hpp"
#if defined(ZORVANE_FAKE_WEB_VIEW)
#include "shell/win32/fake_web_view.hpp"
#endif

namespace {

using namespace zorvane;

std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::win32::narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') folder = std::filesystem::path(path);
  ::CoTaskMemFree(path);
  return folder;
}

lib::KnownFolders windows_known_folders() {
  lib::KnownFolders folders;
  folders.roaming_app_data = known_folder(FOLDERID_RoamingAppData);
  folders.local_app_data = known_folder(FOLDERID_LocalAppData);
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  folders.temp = length > 0 && length <= MAX_PATH ? std::filesystem::path(temp)
                                                  : std::filesystem::path(L"C:\\Windows\\Temp");
  return folders;
}

std::optional<std::string> executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) return platform::win32::narrow(std::wstring_view(path.data(), length));
    if (path.size() >= 32768) return std::nullopt;  // the longest path Windows has
    path.resize(path.size() * 2);
  }
}

std::u16string utf16_of(const std::string& utf8) {
  const std::wstring wide = platform::win32::wide(utf8);
  return {wide.begin(), wide.end()};
}

// The desktop adapters, with the system services they share with the rest of
// the program: the child processes, the global shortcuts and the files.
struct WindowsDesktop {
  platform::win32::SystemServices services;
  platform::win32::Win32Desktop adapters;
};

// The Tessal's window is a window of this same desktop, so the desktop logic
// finds it by the handle the shell gives and needs no step after the setup.
// A restart lets go of the global shortcuts: the new process registers them
// at its start, perhaps before this one has ended.
lib::DesktopFactory windows_desktops(platform::win32::SystemServices services) {
  return [services = std::move(services)](const lib::EnvironmentLookup&) -> Result<lib::RunDesktop> {
    auto owned = std::make_shared<WindowsDesktop>();
    owned->services = services;
    const platform::Desktop desktop = owned->adapters.desktop(
        *services.child_processes, *services.global_shortcuts, *services.windows_files);
    lib::RunDesktop run{owned, desktop, {}, {}};
    run.before_restart = [shortcuts = services.global_shortcuts] { shortcuts->unregister_all(); };
    return run;
  };
}

// The restart's new process, on its own: no handle of this one is inherited
// and nothing waits for it. The arguments are this start's, its name first.
lib::ProcessStarter process_starter(std::shared_ptr<platform::ChildProcesses> processes) {
  return [processes = std::move(processes)](const std::string& executable,
                                            const std::vector<std::string>& arguments) -> Status {
    std::vector<std::u16string> rest;
    for (std::size_t i = 1; i < arguments.size(); ++i) rest.push_back(utf16_of(arguments[i]));
    auto started = processes->spawn(utf16_of(executable), rest, platform::SpawnOptions{});
    if (!started) return make_error(started.error().message);
    return {};
  };
}

// The program has no console: a start that fails says why in a box as well
// as on standard error and in the log.
void show_fatal_report(const std::string& text) {
  const std::wstring message = platform::win32::wide(text);
  ::MessageBoxW(nullptr, message.c_str(), L"Zorvane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

Result<std::unique_ptr<shell::Backend>> make_backend() {
  shell::win32::Win32BackendOptions backend;
  backend.log_error = [](const std::string& message) { lib::log_error(message); };
  backend.log_warning = [](const std::string& message) { lib::log_warning(message); };
  backend.show_fatal_report = show_fatal_report;
#if defined(ZORVANE_FAKE_WEB_VIEW)
  backend.web_views = std::make_unique<shell::win32::FakeWebViewFactory>();
#endif
  // Without a web view (no WebView2 SDK in the build) the start fails there, naming it.
  return std::unique_ptr<shell::Backend>(shell::win32::make_win32_backend(std::move(backend)));
}

#if defined(ZORVANE_FAKE_WEB_VIEW)
// The test build writes each hand-over to standard output, where a test
// outside the process reads what arrived, then does what the program does.
void report_second_instance(shell::App& app, platform::StartRequest request) {
  std::string line = "A second start handed over from " + request.working_folder + ":";
  for (const auto& argument : request.arguments) line += " [" + argument + "]";
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  lib::on_second_instance(app, std::move(request));
}
#endif

lib::RunOptions windows_run_options() {
  auto services = platform::win32::make_system_services();
  lib::RunOptions options;
  options.arguments = utf8_arguments();
  options.environment = lib::process_environment();
  options.files = app::windows_file_services(services);
  options.known_folders = windows_known_folders();
  options.executable_path = executable_path();
  options.make_backend = make_backend;
  options.create_context = [] { return manifest::generate_context(assets::embedded_assets_for_context()); };
  options.run_thread = platform::run_on_sized_thread;
  options.start_thread = lib::start_detached_thread;
  options.start_process = process_starter(services.child_processes);
  options.https_client = services.https_client;
  options.make_desktop = windows_desktops(std::move(services));
  options.show_fatal_report = show_fatal_report;
#if defined(ZORVANE_FAKE_WEB_VIEW)
  options.on_second_instance = report_second_instance;
#endif
  return options;
}

int run() {
  auto options = windows_run_options();
  // The log's folder goes through the owner-only check before the log opens
  // it, as the settings' folder does.
  if (options.known_folders->local_app_data) {
    const auto logs = lib::log_folder(*options.known_folders);
    std::error_code ignored;
    std::filesystem::create_directories(logs.parent_path(), ignored);
    if (auto checked = platform::ensure_owner_only_folder(logs, "The log folder"); !checked)
      std::fprintf(stderr, "%s\n", checked.error().c_str());
  }
  return lib::run_program(std::move(options));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // What escapes the program is reported and ends with the fatal code, never
  // as an abort without a word.
  try {
    return run();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Zorvane failed: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "Zorvane failed with an unknown error.\n");
  }
  return zorvane::lib::kFatalExitCode;
}
