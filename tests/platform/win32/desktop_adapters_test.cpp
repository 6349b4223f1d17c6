// The desktop logic over the Windows adapters, against the system's own calls
// (Wine's, in the test stage): windows of other processes, Wine's programs,
// the screen, the registry through reg.exe, the shell, and the answers Wine
// gives for what it does not implement.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../windows/enumeration_style_cases.hpp"
#include "lib/tessal/tessal_placement.hpp"
#include "platform/base64.hpp"
#include "platform/unicode_units.hpp"
#include "platform/win32/win32_desktop.hpp"
#include "platform/windows_command_line.hpp"
#include "preview/preview_manager.hpp"
#include "quick_access/launching.hpp"
#include "quick_access/windows_programs.hpp"
#include "system/lock_screen_image.hpp"
#include "system/master_audio.hpp"
#include "test_processes.hpp"
#include "windows/monitor_list.hpp"
#include "windows/shell_icon_cache.hpp"
#include "windows/utf16_text.hpp"
#include "windows/window_actions.hpp"
#include "windows/window_enumeration.hpp"

namespace zorvane::platform::win32 {
namespace {

using namespace testing;
using windows::WindowEntry;

// Lowers text byte by byte, for comparing Windows file names and titles whose case may vary. The
// unsigned char parameter matters: bytes of UTF-8 sequences are negative as plain char, and
// std::tolower is undefined for such values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Copies unit by unit, which loses nothing because wchar_t is 16 bits wide on Windows; surrogate
// pairs stay intact.
std::u16string units(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// A folder that cannot be found becomes an empty string, so a path built on it is merely wrong and
// the caller's own assertion reports it.
std::string known_folder(KnownFolder which) {
  auto folder = Win32ShellExecute().known_folder(which);
  return folder ? platform::utf8_from_units(*folder) : std::string();
}

// GoogleTest builds a new fixture for each test, so no test sees the adapters or the icon cache of
// another.
class DesktopAdapters : public ::testing::Test {
 protected:
  // Lists the windows of the whole desktop and keeps those of one process, so other programs in
  // the session do not disturb a test. An empty result is normal while a program is still
  // starting, and the callers poll on it.
  std::vector<WindowEntry> entries_of(DWORD process) {
    const auto all = windows::enumerate_windows(
        windows::EnumerationServices{desktop_.windows, desktop_.monitors, desktop_.processes,
                                     desktop_.shell_icons, cache_},
        no_window);
    std::vector<WindowEntry> out;
    for (const auto& e : all)
      if (e.processId == process) out.push_back(e);
    return out;
  }

  Win32Desktop desktop_;
  windows::ShellIconCache cache_;
};

TEST_F(DesktopAdapters, WindowsOfAnotherProcessGiveTheStyleTablesEntries) {
  WindowHost host(L"styles");
  ASSERT_TRUE(host.ready());
  const auto listed = entries_of(host.id());
  std::vector<std::string> titles;
  for (const auto& e : listed) titles.push_back(e.title);
  auto expected = windows::testing::listed_style_titles();
  // Both lists are sorted because the desktop lists windows in z-order and the table has an order
  // of its own. Comparing them whole also catches a title listed once too often.
  std::sort(titles.begin(), titles.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(titles, expected);

  // Of the two titles that differ in case only, the one higher in the
  // desktop's own z-order is the one listed.
  WindowHandle higher = no_window;
  // The walk goes from the top of the z-order down, so the first match is the higher window and
  // the loop can stop there.
  for (WindowHandle w : desktop_.windows.top_level_windows().handles) {
    if (desktop_.windows.owning_process(w) != host.id()) continue;
    // The limit of 64 units is ample for the 19 units of the title sought.
    if (lower(platform::utf8_from_units(desktop_.windows.title(w, 64))) == "report.txt - editor") {
      higher = w;
      break;
    }
  }
  for (const auto& e : listed) {
    EXPECT_EQ(e.executable, "window_host.exe") << e.title;
    // Comparing two booleans checks both directions: the flag must be set for this title and clear
    // for all the others.
    EXPECT_EQ(e.maximized, e.title == "Maximised") << e.title;
    EXPECT_EQ(e.minimized, e.title == "Narrow minimised") << e.title;
    EXPECT_TRUE(e.iconDataUrl.has_value()) << e.title;
    if (lower(e.title) == "report.txt - editor") {
      // An entry carries its handle as decimal text, hence the conversion before comparing.
      EXPECT_EQ(e.hwnd, std::to_string(higher));
    }
  }
}

// Wine's own Notepad, found, activated, minimised and restored, moved and
// closed through the commands' routines.
TEST_F(DesktopAdapters, NotepadThroughTheWindowCommands) {
  StartedProcess notepad(L"notepad.exe", false);
  ASSERT_TRUE(notepad.started());
  std::vector<WindowEntry> found;
  // The window appears some time after the process starts. The lambda stores each listing in
  // found, so the successful one is still there after the wait.
  ASSERT_TRUE(eventually([&] { return !(found = entries_of(notepad.id())).empty(); }));
  const WindowEntry entry = found.front();
  EXPECT_NE(entry.title.find("Notepad"), std::string::npos) << entry.title;
  EXPECT_EQ(lower(entry.executable), "notepad.exe");
  EXPECT_TRUE(lower(entry.processPath).ends_with("\\notepad.exe")) << entry.processPath;
  // Activation takes the numeric handle, while minimising, moving and closing take the entry's
  // text, so both forms are kept.
  const WindowHandle handle = std::stoll(entry.hwnd);
  auto& windows = desktop_.windows;

  ASSERT_TRUE(windows::activate_target_window(windows, handle).ok());
  EXPECT_EQ(windows.foreground_window(), handle);
  ASSERT_TRUE(windows::minimize_target(windows, entry.hwnd).ok());
  // The window belongs to another process and may change its state only after the command has
  // returned, so the state is polled.
  EXPECT_TRUE(eventually([&] { return windows.is_minimised(handle); }));
  // The second activation starts from a minimised window, so it has to restore it as well as bring
  // it forward.
  ASSERT_TRUE(windows::activate_target_window(windows, handle).ok());
  EXPECT_TRUE(eventually([&] { return !windows.is_minimised(handle); }));

  const auto monitors = windows::list_monitors(desktop_.monitors);
  ASSERT_FALSE(monitors.empty());
  ASSERT_TRUE(windows::move_target_to_monitor(windows, desktop_.monitors, entry.hwnd, 0).ok());
  const auto rect = windows.window_rect(handle);
  ASSERT_TRUE(rect.ok());
  const auto& work = monitors.front();
  // Centred in the work area, to the pixel the halving leaves.
  EXPECT_LE(std::abs((rect->left + rect->right) - (2 * work.workX + work.workWidth)), 1);
  // Both sides are doubled centres, which avoids fractions. With a work area from 0 to 1040 and a
  // window 601 high, the top is 439 / 2 = 219 and the bottom 820; their sum 1039 is one short of
  // 1040, the most that rounding can cost.
  EXPECT_LE(std::abs((rect->top + rect->bottom) - (2 * work.workY + work.workHeight)), 1);
  // Indexes count from zero, so the size of the list is the first one with no monitor behind it.
  EXPECT_EQ(windows::move_target_to_monitor(windows, desktop_.monitors, entry.hwnd, monitors.size()).error(),
            windows::action_text::kMonitorGone);

  // Success means only that the close was requested; the window goes when its own program handles
  // the request, so its end is awaited below.
  ASSERT_TRUE(windows::close_target(windows, entry.hwnd).ok());
  EXPECT_TRUE(eventually([&] { return !windows.is_window(handle); }));
  EXPECT_TRUE(entries_of(notepad.id()).empty());
  // The text still names the old handle, and closing it again must be reported as already closed
  // rather than as a success.
  EXPECT_EQ(windows::close_target(windows, entry.hwnd).error(), windows::action_text::kAlreadyClosed);
}

// Every monitor the system shows (two in the stage's two-monitor session,
// which sets ZORVANE_EXPECT_MONITORS) takes Notepad centred in its work area,
// and the Tessal opens on the monitor that the system finds under the cursor.
TEST_F(DesktopAdapters, EachMonitorTakesAWindowAndTheTessalOpensUnderTheCursor) {
  const auto monitors = windows::list_monitors(desktop_.monitors);
  ASSERT_EQ(monitors.size(), static_cast<std::size_t>(::GetSystemMetrics(SM_CMONITORS)));
  // Without the variable any number of monitors will do. With it, a session that came up with too
  // few fails here instead of passing because the loops below had little to visit.
  if (const char* expected = std::getenv("ZORVANE_EXPECT_MONITORS")) {
    ASSERT_EQ(std::to_string(monitors.size()), expected);
  }
  // Starts at 1 because the primary monitor is listed first and has a different name; index 1 is
  // therefore "Display 2".
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    EXPECT_FALSE(monitors[i].primary);
    EXPECT_EQ(monitors[i].name, "Display " + std::to_string(i + 1));
  }

  StartedProcess notepad(L"notepad.exe", false);
  ASSERT_TRUE(notepad.started());
  std::vector<WindowEntry> found;
  ASSERT_TRUE(eventually([&] { return !(found = entries_of(notepad.id())).empty(); }));
  const WindowEntry entry = found.front();
  const WindowHandle handle = std::stoll(entry.hwnd);
  // The position in the list is also the index the move command takes, so both must order the
  // monitors alike.
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    ASSERT_TRUE(windows::move_target_to_monitor(desktop_.windows, desktop_.monitors, entry.hwnd, i).ok())
        << i;
    const auto rect = desktop_.windows.window_rect(handle);
    ASSERT_TRUE(rect.ok());
    const auto& work = monitors[i];
    EXPECT_LE(std::abs((rect->left + rect->right) - (2 * work.workX + work.workWidth)), 1) << i;
    EXPECT_LE(std::abs((rect->top + rect->bottom) - (2 * work.workY + work.workHeight)), 1) << i;
  }
  ASSERT_TRUE(windows::close_target(desktop_.windows, entry.hwnd).ok());

  lib::PlacementInput input;
  for (const auto& m : monitors) {
    // The values are matched to the members by position, so their order must follow the
    // declaration of the placement's monitor type.
    input.monitors.push_back(
        {m.id, m.x, m.y, m.width, m.height, m.workX, m.workY, m.workWidth, m.workHeight, m.primary});
  }
  input.open_on_cursor_monitor = true;
  input.dock_size = "medium";
  input.dock_edge = "bottom";
  input.scale = 1.0;
  for (const auto& m : monitors) {
    // The point lies 10 pixels inside the right edge at half height: a 1920 x 1080 monitor at
    // 1920, 0 gives 3830, 540. Positions are relative to the virtual desktop, so the monitor's own
    // origin has to be added.
    ASSERT_TRUE(::SetCursorPos(m.x + m.width - 10, m.y + m.height / 2));
    const auto cursor = desktop_.cursor.cursor_position();
    ASSERT_TRUE(cursor.ok());
    // The placement gets the position read back through the adapter, not the one requested, so it
    // and the system's lookup below work from the same point.
    input.cursor = lib::CursorPoint{cursor->x, cursor->y};
    MONITORINFOEXW under{};
    // GetMonitorInfoW uses cbSize to tell which structure it was given; the size of the extended
    // one is what makes it fill in szDevice.
    under.cbSize = sizeof under;
    ASSERT_NE(
        ::GetMonitorInfoW(::MonitorFromPoint(POINT{cursor->x, cursor->y}, MONITOR_DEFAULTTONEAREST), &under),
        0);
    // The device name links the system's answer to the list, whose ids are the same names in
    // UTF-8.
    const auto expected = std::find_if(monitors.begin(), monitors.end(), [&](const auto& listed) {
      return listed.id == platform::utf8_from_units(units(under.szDevice));
    });
    ASSERT_NE(expected, monitors.end()) << m.id;
    // Placed as it would be were that monitor the only one.
    lib::PlacementInput alone = input;
    // The offset found in monitors can index input.monitors because that list was filled from it
    // in the same order.
    alone.monitors = {input.monitors[static_cast<std::size_t>(expected - monitors.begin())]};
    const auto placement = lib::compute_tessal_placement(input, lib::TessalMode::orbit);
    // Two empty optionals compare equal, so without this check the comparison below would pass
    // even if no placement were found.
    ASSERT_TRUE(placement.has_value()) << m.id;
    EXPECT_EQ(placement, lib::compute_tessal_placement(alone, lib::TessalMode::orbit))
        << m.id << " under " << expected->id;
  }
}

TEST_F(DesktopAdapters, MonitorsAndCursorAreTheScreens) {
  const auto monitors = windows::list_monitors(desktop_.monitors);
  ASSERT_FALSE(monitors.empty());
  const auto& primary = monitors.front();
  EXPECT_TRUE(primary.primary);
  // The bytes C2 B7 are the UTF-8 form of the middle dot.
  EXPECT_EQ(primary.name, "Display 1 \xC2\xB7 Primary");
  EXPECT_TRUE(primary.id.starts_with("\\\\.\\DISPLAY")) << primary.id;
  // SM_CXSCREEN and SM_CYSCREEN describe the primary monitor only, which is why they are compared
  // with the first entry.
  EXPECT_EQ(primary.width, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(primary.height, ::GetSystemMetrics(SM_CYSCREEN));
  // The two heights are equal when no taskbar or other docked bar takes space, so only an upper
  // limit can be checked.
  EXPECT_LE(primary.workHeight, primary.height);

  ASSERT_TRUE(::SetCursorPos(123, 45));
  const auto position = desktop_.cursor.cursor_position();
  ASSERT_TRUE(position.ok());
  EXPECT_EQ(position.value(), (Point{123, 45}));
}

// The PNG's own header gives its size: it must be the system's icon size.
TEST_F(DesktopAdapters, IconsOfWinesProgramsArePngsOfTheIconsSize) {
  const std::string system = known_folder(KnownFolder::system);
  const std::string windows_folder = known_folder(KnownFolder::windows);
  for (const std::string& program : {system + "\\notepad.exe", windows_folder + "\\regedit.exe",
                                     system + "\\winecfg.exe", system + "\\cmd.exe"}) {
    const auto url = windows::shell_icon_data_url(desktop_.shell_icons, cache_, program);
    ASSERT_TRUE(url.has_value()) << program;
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(url->starts_with(prefix));
    // Only the part after the prefix is base64; decoding the whole address would fail on its
    // punctuation.
    const auto decoded = base64_decode(url->substr(prefix.size()));
    ASSERT_TRUE(decoded.has_value()) << program;
    const std::string& png = *decoded;
    // The header fields read below end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of
    // chunk type, then width and height of 4 each.
    ASSERT_GE(png.size(), 24u) << program;
    // The signature starts with the byte 0x89, so the letters stand at positions 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG stores numbers with the highest byte first: 00 00 00 20 reads as 32. Going through
    // unsigned char keeps a byte of 0x80 or more from being sign-extended over the others.
    auto big_endian = [&](std::size_t at) {
      return (std::uint32_t{static_cast<unsigned char>(png[at])} << 24) |
             (std::uint32_t{static_cast<unsigned char>(png[at + 1])} << 16) |
             (std::uint32_t{static_cast<unsigned char>(png[at + 2])} << 8) |
             std::uint32_t{static_cast<unsigned char>(png[at + 3])};
    };
    EXPECT_EQ(big_endian(16), static_cast<std::uint32_t>(::GetSystemMetrics(SM_CXICON))) << program;
    EXPECT_EQ(big_endian(20), static_cast<std::uint32_t>(::GetSystemMetrics(SM_CYICON))) << program;
  }
}

// Runs reg.exe and returns what it printed, with the exit code on request. The output is read
// before the wait, because a child whose pipe is full blocks until somebody reads, and the wait
// would then block with it.
std::string reg_exe(const std::wstring& arguments, DWORD* exit_code = nullptr) {
  StartedProcess reg(L"reg.exe " + arguments, true);
  std::string output = reg.read_output();
  const DWORD code = reg.wait_for_exit();
  if (exit_code != nullptr) *exit_code = code;
  return output;
}

// Values are written through the adapter but read by a separate program, so a mistake shared by
// the adapter's own reading and writing could not hide.
TEST_F(DesktopAdapters, RunEntryIsWhatRegExeReadsBack) {
  const std::u16string run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring run_key = L"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  auto key = desktop_.registry.open_key(RegistryRoot::current_user, run);
  ASSERT_TRUE(key.ok()) << key.error().message;
  const std::u16string command = u"\"C:\\Program Files\\Zorvane\\zorvane.exe\" --tray";
  ASSERT_TRUE(key.value()->set_text(u"ZorvaneAdapterTest", command).ok());
  // Starts at a failing value, so the check for 0 can pass only if an exit code was really stored.
  DWORD code = 1;
  const std::string shown = reg_exe(L"query " + run_key + L" /v ZorvaneAdapterTest", &code);
  EXPECT_EQ(code, 0u);
  EXPECT_NE(shown.find("REG_SZ"), std::string::npos) << shown;
  EXPECT_NE(shown.find(R"("C:\Program Files\Zorvane\zorvane.exe" --tray)"), std::string::npos) << shown;

  // The zero byte in the middle shows that the stored length counts, not a terminator: all three
  // bytes must come back as 0200AB.
  ASSERT_TRUE(key.value()->set_binary(u"ZorvaneAdapterBytes", {0x02, 0x00, 0xAB}).ok());
  EXPECT_NE(reg_exe(L"query " + run_key + L" /v ZorvaneAdapterBytes").find("0200AB"), std::string::npos);

  EXPECT_TRUE(key.value()->delete_value(u"ZorvaneAdapterTest").ok());
  EXPECT_TRUE(key.value()->delete_value(u"ZorvaneAdapterBytes").ok());
  // reg.exe reports a value it cannot find through a nonzero exit code, which confirms the
  // deletion from outside.
  reg_exe(L"query " + run_key + L" /v ZorvaneAdapterTest", &code);
  EXPECT_NE(code, 0u);
  const auto again = key.value()->delete_value(u"ZorvaneAdapterTest");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, win_code::file_not_found);
  // Opening a key that does not exist fails with the same code as a missing value, and does not
  // create the key.
  const auto missing = desktop_.registry.open_key(RegistryRoot::current_user, u"SOFTWARE\\ZorvaneNoSuchKey");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, win_code::file_not_found);
}

TEST_F(DesktopAdapters, KnownFoldersAndEnvironmentAreWindowsOwn) {
  auto& shell = desktop_.shell_execute;
  // A failure gives "(failed)" here and "(unset)" in the helper below. The texts differ on purpose
  // in effect: a folder and a variable that are both missing can never compare equal.
  auto folder = [&](KnownFolder which) {
    auto path = shell.known_folder(which);
    return path ? lower(platform::utf8_from_units(*path)) : std::string("(failed)");
  };
  auto variable = [&](const char16_t* name) {
    auto value = shell.environment_variable(name);
    return value ? lower(platform::utf8_from_units(*value)) : std::string("(unset)");
  };
  EXPECT_EQ(folder(KnownFolder::windows), variable(u"WINDIR"));
  EXPECT_EQ(folder(KnownFolder::system), variable(u"WINDIR") + "\\system32");
  EXPECT_EQ(folder(KnownFolder::roaming_app_data), variable(u"APPDATA"));
  EXPECT_EQ(folder(KnownFolder::local_app_data), variable(u"LOCALAPPDATA"));
  const auto temporary = shell.known_folder(KnownFolder::temporary);
  ASSERT_TRUE(temporary.ok());
  // GetFileAttributesW needs a zero-terminated wide string, hence the copy into a std::wstring.
  const std::wstring temporary_path(temporary->begin(), temporary->end());
  EXPECT_NE(::GetFileAttributesW(temporary_path.c_str()), INVALID_FILE_ATTRIBUTES);

  const auto explorer = quick_access::explorer_path(shell);
  ASSERT_TRUE(explorer.has_value());
  EXPECT_NE(::GetFileAttributesW(std::wstring(explorer->begin(), explorer->end()).c_str()),
            INVALID_FILE_ATTRIBUTES);

  ::SetEnvironmentVariableW(L"ZORVANE_ADAPTER_EMPTY", L"");
  ::SetEnvironmentVariableW(L"ZORVANE_ADAPTER_LONG", std::wstring(1000, L'x').c_str());
  // A variable that is set but empty must stay distinct from one that is not set, which gives
  // nullopt below.
  EXPECT_EQ(shell.environment_variable(u"ZORVANE_ADAPTER_EMPTY"), std::u16string());
  // The name is given in lower case because Windows ignores case in variable names; the 1000 units
  // show that a long value is not cut.
  EXPECT_EQ(shell.environment_variable(u"zorvane_adapter_long"), std::u16string(1000, u'x'));
  EXPECT_EQ(shell.environment_variable(u"ZORVANE_ADAPTER_UNSET"), std::nullopt);
}

// Each argument list reaches the started program's C runtime exactly.
TEST_F(DesktopAdapters, ShellLaunchesPassArgumentsExactly) {
  const std::wstring folder = program_folder();
  const std::wstring record = folder + L"shell_arguments.bin";
  // The lists cover what quoting can break: blanks, an empty argument, quotes, a backslash at the
  // end, backslashes before a quote, a tab, and characters beyond ASCII and beyond one UTF-16
  // unit.
  const std::vector<std::vector<std::u16string>> lists = {
      {u"plain"},
      {u"two words", u""},
      {u"say \"hi\"", u"C:\\dir with blank\\", u"back\\\\slash\\\"quote"},
      {u"tab\there", u"\u00e9t\u00e9 \U0001F600"},
  };
  for (const auto& arguments : lists) {
    ::DeleteFileW(record.c_str());
    // The host gets its mode and the record's path first; the record is expected to hold only the
    // arguments after these two.
    std::u16string parameters = u"arguments " + quote_windows_argument(units(record));
    // The closing backslash of the path with blanks shows why quoting needs care: inside quotes it
    // must be doubled, or the C runtime would read it together with the closing quote as a literal
    // quote.
    for (const auto& argument : arguments) parameters += u" " + quote_windows_argument(argument);
    ShellExecuteCall call;
    call.file = units(folder + L"window_host.exe");
    call.parameters = parameters;
    // The shell's result is a status number, not a handle: only values above the constant mean
    // that the program was started.
    ASSERT_GT(desktop_.shell_execute.execute(call), kShellExecuteSuccessAbove);
    ASSERT_TRUE(eventually([&] { return ::GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    std::u16string written;
    ASSERT_TRUE(eventually([&] {
      // The share mode 0 makes the open fail while the host still has the record open, so the wait
      // goes on until writing has ended and a half-written record is not read.
      HANDLE file = ::CreateFileW(record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      char16_t buffer[4096];
      DWORD got = 0;
      ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
      ::CloseHandle(file);
      // ReadFile counts bytes, the string counts units, hence the division.
      written.assign(buffer, got / sizeof(char16_t));
      return true;
    }));
    std::u16string expected;
    // Each argument is followed by a zero unit, which keeps boundaries and empty arguments
    // visible: "two words" and "" give the text and then two zeros.
    for (const auto& argument : arguments) expected += argument + u'\0';
    EXPECT_EQ(written, expected);
  }
  ::DeleteFileW(record.c_str());

  ShellExecuteCall missing;
  missing.file = units(folder + L"no-such-program.exe");
  // 2 is the shell's result for a file that was not found, and it lies below the success limit.
  EXPECT_EQ(desktop_.shell_execute.execute(missing), 2);
  const auto refused =
      quick_access::open_shell_target(desktop_.shell_execute, platform::utf8_from_units(missing.file));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), quick_access::kCouldNotOpenText);
}

// What Wine does not implement reaches each command as its own failure text,
// and nothing else changes.
TEST_F(DesktopAdapters, UnimplementedCallsReachTheCommandsAsTheirFailureTexts) {
  WindowHost host(L"plain 1");
  ASSERT_TRUE(host.ready());
  const auto source = entries_of(host.id());
  ASSERT_EQ(source.size(), 1u);
  // A second host with the same window serves as the destination, so that source and destination
  // belong to different processes.
  WindowHost own(L"plain 1");
  ASSERT_TRUE(own.ready());
  const auto destination = entries_of(own.id());
  ASSERT_EQ(destination.size(), 1u);
  preview::PreviewManager manager(&desktop_.thumbnails);
  std::atomic<bool> active{false};
  const preview::SyncContext context{
      [&]() -> Result<WindowHandle> { return std::stoll(destination[0].hwnd); },
      [](WindowHandle) { return 96u; }, active};
  const auto synced = preview::sync_previews(manager, context, {{source[0].hwnd, 0, 0, 200, 150, 255}});
  // The call succeeds as a whole although its one preview fails; the failure is reported in that
  // preview's own entry.
  ASSERT_TRUE(synced.ok());
  ASSERT_EQ(synced->size(), 1u);
  EXPECT_FALSE(synced->front().live);
  EXPECT_EQ(synced->front().reason, "This protected or incompatible window does not expose a DWM preview.");
  // A preview that could not be made leaves nothing registered behind in the manager.
  EXPECT_EQ(manager.size(), 0u);

  // The test session gives Wine a null ALSA playback device.
  const auto before = system::read_master_audio(desktop_.audio);
  ASSERT_TRUE(before.ok()) << before.error();
  // The new level always differs from the current one: 40 asks for 60, and anything else asks for
  // 40. Only so does the unchanged level below prove that the refused call had no effect.
  const auto set = system::set_system_volume(desktop_.audio, before->level == 40 ? 60 : 40);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "Could not set master volume: Not implemented (0x80004001)");
  EXPECT_EQ(system::read_master_audio(desktop_.audio)->level, before->level);
  // Muting works on the same device where setting the volume does not. It is flipped, checked, and
  // put back two lines later, so the session keeps its state.
  const auto muted = system::set_system_muted(desktop_.audio, !before->muted);
  ASSERT_TRUE(muted.ok()) << muted.error();
  EXPECT_EQ(muted->muted, !before->muted);
  EXPECT_TRUE(system::set_system_muted(desktop_.audio, before->muted).ok());

  const auto refused = system::set_winrt_lock_screen_image(desktop_.session, u"C:\\windows\\lock.jpg");
  // The optional holds the failure text, so a value here means that the call failed, the reverse
  // of the results used above.
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, "Windows could not open that lock-screen image: Class not registered (0x80040154)");

  const auto pad = desktop_.pads.pad_state(0);
  ASSERT_FALSE(pad.ok());
  EXPECT_EQ(pad.error().code, win_code::device_not_connected);
}

// The background takes the extended-length form the image check hands over.
TEST_F(DesktopAdapters, WallpaperTakesTheExtendedLengthPath) {
  const std::u16string path = u"\\\\?\\C:\\windows\\Zorvane wallpaper.bmp";
  // The adapter expects the terminating zero inside the string itself, so it is appended here; the
  // same path without it is refused below as an invalid parameter.
  const auto set = desktop_.session.set_desktop_wallpaper(path + u'\0', kStoreAndBroadcast);
  ASSERT_TRUE(set.succeeded) << set.last_error;
  wchar_t current[MAX_PATH] = {};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, current, 0));
  EXPECT_EQ(units(current), path);
  const auto unterminated = desktop_.session.set_desktop_wallpaper(path, kStoreAndBroadcast);
  EXPECT_FALSE(unterminated.succeeded);
  EXPECT_EQ(unterminated.last_error, win_code::invalid_parameter);
}

}  // namespace
}  // namespace zorvane::platform::win32
