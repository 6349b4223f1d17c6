// The built-in desktop's user Ada: her environment, profile folders (no Music),
// the Start menus of both the user and all users, both desktops, the Start apps
// that PowerShell lists, and the programs behind them.

#include "platform/sim/scenario.hpp"

namespace zorvane::platform::sim {

namespace {

constexpr const char16_t* kProfile = u"C:\\Users\\Ada";
// Spelled out in full, not built from kProfile, so a change of profile folder has to be made in
// both places.
constexpr const char16_t* kUserStartMenu =
    u"C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr const char16_t* kCommonStartMenu = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
// Names both a file and a program below; sharing the constant keeps the two entries on the same
// path.
constexpr const char16_t* kPowerShell = u"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

// The default size serves the shortcuts, whose exact size is of no interest here; other files pass
// their own.
SimFile file(std::u16string path, std::uint64_t size = 2048) {
  SimFile f;
  f.path = std::move(path);
  f.size = size;
  return f;
}

SimFile folder(std::u16string path) {
  SimFile f;
  f.path = std::move(path);
  f.kind = SimFileKind::folder;
  return f;
}

SimWindow window_titled(const char16_t* title, const char16_t* class_name, Rect bounds) {
  SimWindow w;
  w.title = title;
  w.class_name = class_name;
  w.bounds = bounds;
  return w;
}

}  // namespace

// Replaces the scenario's environment, known folders, files and programs instead of adding to
// them, so entries put there earlier are lost. Call it before making additions of your own.
void add_default_start_menu(Scenario& s) {
  const std::u16string profile = kProfile;
  // APPDATA, LOCALAPPDATA, TEMP and WINDIR repeat paths from the known folders below. Change both
  // together, or a program would find two different answers depending on which it asks.
  s.environment = {{u"APPDATA", profile + u"\\AppData\\Roaming"},
                   {u"LOCALAPPDATA", profile + u"\\AppData\\Local"},
                   {u"PROGRAMDATA", u"C:\\ProgramData"},
                   {u"USERPROFILE", profile},
                   {u"PUBLIC", u"C:\\Users\\Public"},
                   {u"WINDIR", u"C:\\Windows"},
                   {u"SystemRoot", u"C:\\Windows"},
                   {u"TEMP", profile + u"\\AppData\\Local\\Temp"}};
  s.known_folders = {{KnownFolder::roaming_app_data, profile + u"\\AppData\\Roaming"},
                     {KnownFolder::local_app_data, profile + u"\\AppData\\Local"},
                     {KnownFolder::temporary, profile + u"\\AppData\\Local\\Temp"},
                     {KnownFolder::windows, u"C:\\Windows"},
                     {KnownFolder::system, u"C:\\Windows\\System32"}};

  // Copied into strings because two plain character pointers cannot be joined with +.
  const std::u16string user = kUserStartMenu;
  const std::u16string common = kCommonStartMenu;
  // Folders that hold files, such as Accessories or Sync Tool, appear just as part of their files'
  // paths. Startup holds nothing here and so needs an entry of its own. The mix is deliberate in
  // kind: shortcuts, web links, a desktop.ini, uninstallers and plain programs, some of them in
  // nested folders.
  s.files = {
      // The profile: every standard folder but Music.
      folder(profile + u"\\Desktop"),
      folder(profile + u"\\Downloads"),
      folder(profile + u"\\Documents"),
      folder(profile + u"\\Pictures"),
      folder(profile + u"\\Videos"),
      file(profile + u"\\Documents\\Quarterly report.docx", 48213),
      // The user's Start menu.
      file(user + u"\\Spotify.lnk"),
      file(user + u"\\Visual Studio Code\\Visual Studio Code.lnk"),
      file(user + u"\\Visual Studio Code\\Uninstall Visual Studio Code.lnk"),
      file(user + u"\\Windows PowerShell\\Windows PowerShell.lnk"),
      file(user + u"\\Zorvane.lnk"),
      folder(user + u"\\Startup"),
      file(user + u"\\desktop.ini", 174),
      // Everyone's Start menu.
      file(common + u"\\Firefox.lnk"),
      file(common + u"\\Accessories\\Notepad.lnk"),
      file(common + u"\\Accessories\\Paint.lnk"),
      file(common + u"\\Accessories\\System Tools\\Character Map.lnk"),
      file(common + u"\\Sync Tool\\Sync Tool.exe", 812544),
      file(common + u"\\Sync Tool\\Sync Tool Readme.url", 96),
      file(common + u"\\Sync Tool\\Sync Tool Uninstaller.exe", 143360),
      file(common + u"\\Zorvane Project Site.url", 88),
      // Both desktops.
      file(profile + u"\\Desktop\\Notes - Shortcut.lnk"),
      file(profile + u"\\Desktop\\todo.txt", 312),
      file(u"C:\\Users\\Public\\Desktop\\Task Manager.lnk"),
      // The programs behind them.
      file(u"C:\\Windows\\explorer.exe", 5193728),
      file(u"C:\\Windows\\System32\\notepad.exe", 360448),
      file(u"C:\\Windows\\System32\\mspaint.exe", 991232),
      file(u"C:\\Windows\\System32\\Taskmgr.exe", 1454080),
      file(kPowerShell, 455680),
      file(u"C:\\Windows\\System32\\reg.exe", 77824),
      file(u"C:\\Windows\\System32\\msiexec.exe", 66048),
      file(u"C:\\Program Files\\Mozilla Firefox\\firefox.exe", 675840),
      file(u"C:\\Program Files\\Spotify\\Spotify.exe", 26345472),
  };

  // Describes a program that opens a window: path and window are set, the other fields keep their
  // defaults.
  auto application = [](std::u16string path, SimWindow window) {
    SimProgram program;
    program.path = std::move(path);
    program.window = std::move(window);
    return program;
  };
  // Programs are listed by the path that is started, so a shortcut and its target each need an
  // entry: Notepad appears twice with the same title, class and bounds, and the two should be kept
  // equal. Several files above, such as the Firefox and Visual Studio Code shortcuts, have no
  // program here.
  s.programs = {
      application(user + u"\\Spotify.lnk",
                  window_titled(u"Spotify Free", u"Chrome_WidgetWin_0", Rect{420, 140, 1620, 920})),
      application(common + u"\\Accessories\\Paint.lnk",
                  window_titled(u"Untitled - Paint", u"MSPaintApp", Rect{260, 120, 1460, 920})),
      // The shortcut in the Start menu starts the same program as its target.
      application(common + u"\\Accessories\\Notepad.lnk",
                  window_titled(u"Untitled - Notepad", u"Notepad", Rect{320, 220, 1120, 820})),
      application(u"C:\\Windows\\System32\\notepad.exe",
                  window_titled(u"Untitled - Notepad", u"Notepad", Rect{320, 220, 1120, 820})),
      application(u"C:\\Windows\\explorer.exe",
                  window_titled(u"File Explorer", u"CabinetWClass", Rect{200, 100, 1400, 860})),
  };
  // Built by hand because it differs from the others: it gets output text and no window of its
  // own.
  SimProgram powershell;
  powershell.path = kPowerShell;
  // The adjacent pieces join into one line of JSON, an array of four objects with Name and AppID,
  // ended by a Windows line break. The Settings id is split across two pieces and must join
  // without a gap. Notepad is also in the common Start menu above, so the same name turns up in
  // both sources.
  powershell.standard_output =
      "[{\"Name\":\"Calculator\",\"AppID\":\"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App\"},"
      "{\"Name\":\"Notepad\",\"AppID\":\"Microsoft.WindowsNotepad_8wekyb3d8bbwe!App\"},"
      "{\"Name\":\"Settings\",\"AppID\":\"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows."
      "immersivecontrolpanel\"},"
      "{\"Name\":\"Weather\",\"AppID\":\"Microsoft.BingWeather_8wekyb3d8bbwe!App\"}]\r\n";
  // Has to follow the assignment to s.programs, which would otherwise drop this entry.
  s.programs.push_back(std::move(powershell));
}

}  // namespace zorvane::platform::sim
