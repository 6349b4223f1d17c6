#pragma once

// The simulated Windows desktop: one model of windows, monitors, processes,
// thumbnails, icons and the smaller services, behind every platform interface.
// State changes are real (a minimised window stays minimised until restored),
// every call can be scripted to fail with a Windows error code, and every call
// is logged so tests can check what was done, in which order, and what was not.
// One mutex guards the whole model; calls may come from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/sim/sim_files.hpp"

namespace zorvane::platform::sim {

// How a simulated application answers a posted close request.
enum class CloseBehaviour { closes, ignores };

struct SimWindow {
  WindowHandle handle = 0;
  std::uint32_t process_id = 0;
  Rect bounds{100, 100, 900, 700};  // the restored (normal) rectangle
  std::uint64_t ex_style = 0;
  std::uint32_t cloaked = 0;
  bool cloak_query_fails = false;
  bool visible = true;
  bool minimised = false;
  bool maximised = false;
  std::uint32_t dpi = 96;
  std::u16string title;
  std::u16string class_name = u"ApplicationFrame";
  // The desktop does not let this window take the foreground.
  bool refuses_focus = false;
  // Runs with higher rights than the program: refuses close, move and raise.
  bool elevated = false;
  CloseBehaviour close_behaviour = CloseBehaviour::closes;
  // The compositor will not make a thumbnail of it.
  bool refuses_thumbnail = false;
};

struct SimMonitor {
  MonitorHandle handle = 0;
  MonitorInfo info;
  bool info_fails = false;
};

struct SimProcess {
  std::uint32_t id = 0;
  // None: the image cannot be read (a protected process).
  std::optional<std::u16string> image_path;
};

struct SimIcon {
  std::u16string path;  // matched without regard to ASCII letter case
  std::int32_t width = 32;
  std::int32_t height = 32;
  bool has_colour = true;  // false: a monochrome icon
  bool has_mask = true;
  std::vector<std::uint8_t> bgra;  // |width| * |height| * 4 bytes, top-down
};

struct SimThumbnail {
  ThumbnailHandle handle = 0;
  WindowHandle destination = 0;
  WindowHandle source = 0;
  std::optional<ThumbnailProperties> properties;
};

struct SimPad {
  bool connected = false;
  PadState state;
};

// A program the simulation knows by its full path: what a run of it answers,
// and, for an application, the window it opens when started.
struct SimProgram {
  std::u16string path;
  std::uint32_t exit_code = 0;
  std::string standard_output;
  std::string standard_error;
  std::optional<std::uint32_t> start_error;  // the start fails with this code
  bool hangs = false;                        // never ends: a waited run times out
  std::optional<SimWindow> window;           // handle 0: a fresh one is given
};

// One program start as Windows would receive it.
struct SimStart {
  std::u16string executable;
  std::u16string command_line;
  bool no_window = false;
  bool waited = false;
  // What a waited run added to the inherited environment.
  std::vector<std::pair<std::u16string, std::u16string>> extra_environment;
  // The text after "-EncodedCommand", decoded from Base64 and UTF-16LE.
  std::optional<std::u16string> decoded_command;
};

// The default playback device: its master volume scalar and mute flag.
struct SimAudio {
  bool has_playback_device = true;
  float scalar = 0.5f;
  bool muted = false;
};

// A registry value: text (REG_SZ) or bytes (REG_BINARY).
struct SimRegistryValue {
  std::u16string name;
  std::variant<std::u16string, std::vector<std::uint8_t>> data;
};

struct SimRegistryKey {
  RegistryRoot root = RegistryRoot::current_user;
  std::u16string path;
  std::vector<SimRegistryValue> values;
};

// The keys every user has: the start-up programs and their approvals.
inline std::vector<SimRegistryKey> default_registry_keys() {
  return {{RegistryRoot::current_user, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", {}},
          {RegistryRoot::current_user,
           u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run",
           {}}};
}

struct Scenario {
  std::uint32_t current_process_id = 4000;
  // The Tessal's own window: part of the model, owned by this program.
  SimWindow tessal;
  std::vector<SimMonitor> monitors;
  Point cursor;
  std::vector<SimProcess> processes;
  std::vector<SimWindow> windows;  // z-order, topmost first
  WindowHandle foreground = no_window;
  std::vector<SimIcon> icons;
  SimPad pads[controller_pad_count];
  std::map<KnownFolder, std::u16string> known_folders;
  // Shortcut texts that other applications hold.
  std::set<std::string> shortcuts_held_elsewhere;
  // The user's environment as Windows programs see it (names ignore case).
  std::map<std::u16string, std::u16string> environment;
  std::vector<SimFile> files;
  // The shell's raw answer per file opened (ignoring case); others succeed,
  // but for a drive or network path that names nothing (2, file not found).
  std::map<std::u16string, std::intptr_t> shell_results;
  std::vector<SimProgram> programs;
  std::vector<SimRegistryKey> registry = default_registry_keys();
  // A real file that every shell open is appended to as a JSON line, so a
  // test can read what was started after the program has ended.
  std::optional<std::string> shell_log;
  // Likewise for every thumbnail registered and unregistered, so a test can
  // tell after the end which ones were left live.
  std::optional<std::string> thumbnail_log;
  SimAudio audio;
};

// A scripted failure: the named call (as it appears in the call log, e.g.
// "set_foreground") fails with `error`, for any target or only for the one
// given (a handle in decimal, a path, a pad index: the call's first argument,
// or all its arguments as the log writes them), `times` times or always.
struct Fault {
  std::string call;
  std::optional<std::string> target;
  WinError error;
  int times = -1;  // -1: every time
  // For walks over windows or monitors: how many come through before it fails.
  std::size_t after = 0;
  // How many matching calls pass before it starts failing.
  std::size_t skip = 0;
};

using MonitorProvider = std::function<std::vector<SimMonitor>()>;
using CursorProvider = std::function<std::optional<Point>()>;

// Where each item of a list sat when last looked up by its key, and the last one found.
template <typename Key>
struct SimSlotIndex {
  std::unordered_map<Key, std::size_t> slots;
  std::size_t last = static_cast<std::size_t>(-1);
  // No key was listed twice when the slots were last taken.
  bool unique = false;
};

class SimulatedDesktop final : public Windows,
                               public Monitors,
                               public Cursor,
                               public Processes,
                               public Thumbnails,
                               public ShellIcons,
                               public ShellExecute,
                               public Registry,
                               public AudioEndpoint,
                               public DesktopSession,
                               public ChildProcesses,
                               public GlobalShortcuts,
                               public ControllerPads,
                               public WindowsFiles {
 public:
  explicit SimulatedDesktop(Scenario scenario);
  ~SimulatedDesktop() override;
  SimulatedDesktop(const SimulatedDesktop&) = delete;
  SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

  // Every service of this model as one bundle.
  Desktop desktop();

  // ----- test and control side (not logged, never faulted) -----
  void inject_fault(Fault fault);
  void clear_faults();
  // "name(target)" of the latest calls, in order: the log keeps the last
  // call_log_limit, so a long run's scans and syncs never grow it for ever.
  static constexpr std::size_t call_log_limit = 4096;
  std::vector<std::string> calls() const;
  std::size_t call_count(const std::string& name) const;
  void clear_calls();

  WindowHandle tessal_window() const;
  // Gives the Tessal the handle of the real window that stands in for it;
  // refused for 0 and for a handle another window has.
  Status set_tessal_handle(WindowHandle handle);
  // Adds a window at the top of the z-order; its handle must be new and non-zero.
  Status open_window(SimWindow window);
  // The application closes its window (not a request: it is gone).
  Status close_window(WindowHandle window);
  Status retitle_window(WindowHandle window, std::u16string title);
  // The user clicks the window: restored when minimised, raised, foreground.
  Status focus_window(WindowHandle window);
  std::optional<SimWindow> window_state(WindowHandle window) const;
  std::vector<WindowHandle> z_order() const;
  std::vector<SimThumbnail> live_thumbnails() const;
  std::size_t open_icon_count() const;
  void set_pad(std::uint32_t index, SimPad pad);
  // Drops the scripted failures of this pad's reads.
  void clear_pad_faults(std::uint32_t index);
  // The user presses the combination a text names: refused when this program
  // has not registered it; nothing happens while it is already held. The press
  // reaches the handler on the main thread.
  Status press_shortcut(const std::string& text);
  // The user lets the combination's key go: refused when it is not held. The
  // release reaches the handler on the press's own thread, after the press.
  Status release_shortcut(const std::string& text);
  // Another application takes or frees a combination at run time; taking one
  // this program holds or that is held elsewhere already is refused.
  Status take_shortcut_elsewhere(const std::string& text);
  Status free_shortcut_elsewhere(const std::string& text);
  // The texts this program has registered, in the order of their combinations.
  std::vector<std::string> registered_shortcuts() const;
  // Waits until every release delivery started so far has ended.
  void wait_for_shortcut_deliveries();
  // Every shell call and every program start so far, in order.
  std::vector<ShellExecuteCall> shell_calls() const;
  std::vector<SimStart> starts() const;
  // The registry as the user would change it outside the program.
  std::optional<SimRegistryValue> registry_value(RegistryRoot root, const std::u16string& key,
                                                 const std::u16string& name) const;
  bool registry_key_exists(RegistryRoot root, const std::u16string& key) const;
  // Creates the key when it does not exist.
  void set_registry_value(RegistryRoot root, const std::u16string& key, SimRegistryValue value);
  void remove_registry_key(RegistryRoot root, const std::u16string& key);
  // The thread of every logged call, in the order of calls().
  std::vector<std::thread::id> call_threads() const;
  SimAudio audio_state() const;
  // COM and Windows Runtime objects handed out and not yet released.
  std::size_t live_objects() const;
  // The desktop background and lock-screen image Windows holds now.
  std::u16string desktop_wallpaper() const;
  std::u16string lock_screen_image() const;
  // The real display's monitors and cursor, for a run with a real window. The
  // scenario's windows are moved onto the new monitors once, each keeping its
  // place and share of its monitor's work area (primary to primary).
  void set_monitor_provider(MonitorProvider provider);
  void set_cursor_provider(CursorProvider provider);

  // ----- Windows -----
  TopLevelWindows top_level_windows() override;
  bool is_window(WindowHandle window) override;
  std::uint32_t owning_process(WindowHandle window) override;
  WinResult<Rect> window_rect(WindowHandle window) override;
  std::uint64_t extended_style(WindowHandle window) override;
  WinResult<std::uint32_t> cloaked(WindowHandle window) override;
  bool is_visible(WindowHandle window) override;
  bool is_minimised(WindowHandle window) override;
  bool is_maximised(WindowHandle window) override;
  std::uint32_t dpi(WindowHandle window) override;
  std::int64_t title_length(WindowHandle window) override;
  std::u16string title(WindowHandle window, std::size_t capacity) override;
  std::u16string class_name(WindowHandle window, std::size_t capacity) override;
  bool show(WindowHandle window, ShowCommand command) override;
  WinStatus bring_to_top(WindowHandle window) override;
  WinStatus set_foreground(WindowHandle window) override;
  WindowHandle foreground_window() override;
  WinStatus post_close(WindowHandle window) override;
  WinStatus set_position(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, PositionFlags flags) override;

  // ----- Monitors -----
  MonitorWalk monitors() override;
  WinResult<MonitorInfo> monitor_info(MonitorHandle monitor) override;

  // ----- Cursor -----
  WinResult<Point> cursor_position() override;

  // ----- Processes -----
  std::uint32_t current_process_id() override;
  WinResult<std::vector<std::uint32_t>> process_ids(std::size_t capacity) override;
  WinResult<std::u16string> image_path(std::uint32_t process_id) override;

  // ----- Thumbnails -----
  WinResult<ThumbnailHandle> register_thumbnail(WindowHandle destination, WindowHandle source) override;
  WinStatus update_thumbnail(ThumbnailHandle thumbnail, const ThumbnailProperties& properties) override;
  WinStatus unregister_thumbnail(ThumbnailHandle thumbnail) override;

  // ----- Shell icons -----
  WinResult<LoadedIcon> load_file_icon(const std::u16string& path) override;
  WinResult<IconBitmapSize> colour_bitmap_size(IconHandle icon) override;
  WinResult<std::vector<std::uint8_t>> read_colour_pixels(IconHandle icon, std::int32_t width,
                                                          std::int32_t height) override;
  void release_icon(IconHandle icon) override;

  // ----- Shell execute, known folders and the environment -----
  std::intptr_t execute(const ShellExecuteCall& call) override;
  WinResult<std::u16string> known_folder(KnownFolder folder) override;
  std::optional<std::u16string> environment_variable(const std::u16string& name) override;

  // ----- Registry -----
  WinResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, const std::u16string& key) override;

  // ----- Audio endpoint (a fault's code is the HRESULT; 0 succeeds without an object) -----
  std::uint32_t initialize() override;
  ComAnswer<ComObject> create_device_enumerator() override;
  ComAnswer<ComObject> default_render_endpoint(ComObject enumerator) override;
  ComAnswer<ComObject> activate_endpoint_volume(ComObject device) override;
  std::uint32_t set_master_volume_scalar(ComObject volume, float level) override;
  std::uint32_t set_mute(ComObject volume, bool mute) override;
  ComAnswer<float> master_volume_scalar(ComObject volume) override;
  ComAnswer<std::int32_t> mute(ComObject volume) override;
  void release(ComObject object) override;
  void uninitialize() override;

  // ----- Desktop background and lock screen (a fault's code is the last error
  // or the HRESULT, its message the supplied description) -----
  SystemCallAnswer set_desktop_wallpaper(const std::u16string& path_with_nul, std::uint32_t flags) override;
  RuntimeAnswer runtime_initialize() override;
  RuntimeAnswer storage_file_from_path(const std::u16string& path) override;
  RuntimeAnswer await_storage_file(ComObject operation) override;
  RuntimeAnswer set_lock_screen_image_file(ComObject file) override;
  RuntimeAnswer await_lock_screen_action(ComObject action) override;
  void release_runtime_object(ComObject object) override;
  void runtime_uninitialize() override;

  // ----- Child processes -----
  WinResult<std::uint32_t> spawn(const std::u16string& executable,
                                 const std::vector<std::u16string>& arguments,
                                 const SpawnOptions& options) override;
  RunResult run_and_wait(const RunRequest& request) override;

  // ----- Windows files (a path that is not a Windows path is read from the real disk) -----
  WinResult<std::vector<std::u16string>> list_folder(const std::u16string& folder) override;
  WinResult<WindowsFileInfo> file_info(const std::u16string& path) override;
  WinResult<std::string> read_file(const std::u16string& path, std::size_t max_bytes) override;
  WinResult<std::u16string> canonical_path(const std::u16string& path) override;
  WinStatus create_folders(const std::u16string& path) override;
  WinStatus write_file(const std::u16string& path, std::string_view bytes) override;

  // ----- Global shortcuts -----
  Result<std::uint32_t> shortcut_id(const std::string& text) override;
  WinStatus register_shortcut(const std::string& text) override;
  WinStatus unregister_shortcut(const std::string& text) override;
  void set_handler(ShortcutHandler handler, MainThreadPoster post) override;

  // ----- Controller pads -----
  WinResult<PadState> pad_state(std::uint32_t index) override;

 private:
  struct OpenIcon {
    std::size_t icon_index = 0;
  };

  // Logs the call and answers whether a scripted fault hits it.
  std::optional<WinError> enter(const char* call, const std::string& target, std::size_t* after = nullptr);
  // The same for a call whose whole target is one number (a handle, a process
  // id): it is written out only when the log is read or a fault needs it.
  std::optional<WinError> enter(const char* call, std::int64_t target, std::size_t* after = nullptr);
  SimWindow* find(WindowHandle window);
  const SimWindow* find(WindowHandle window) const;
  const SimProcess* find_process(std::uint32_t process_id);
  std::vector<SimMonitor> current_monitors() const;
  void lay_out_windows_on(const std::vector<SimMonitor>& target);
  void raise(WindowHandle window);
  void remove_window(WindowHandle window);
  void pass_foreground_on(WindowHandle leaving);
  Rect visible_rect(const SimWindow& window) const;
  const SimProgram* program(const std::u16string& path) const;
  // Adds the program's process and, for an application, its window on top.
  std::uint32_t start_process(const std::u16string& executable, const SimProgram* known);
  void append_thumbnail_log(const char* operation, ThumbnailHandle thumbnail) const;

  mutable std::mutex mutex_;
  Scenario scenario_;
  std::vector<Fault> faults_;
  // A call's name (always a literal) and its target, joined only when read.
  // A numeric target is kept as the number, so logging it costs no formatting.
  struct LoggedCall {
    const char* name;
    std::string target;
    std::thread::id thread;
    std::optional<std::int64_t> number;
    std::string target_text() const;
  };
  std::optional<WinError> fault_for(const char* call, const std::string& target, std::size_t* after);
  // The latest call_log_limit calls, oldest first from `first`, in storage that
  // a clear keeps, so that logging a call costs no allocation once warm.
  struct CallLog {
    std::vector<LoggedCall> ring;
    std::size_t first = 0;
    void push(LoggedCall call) {
      if (ring.size() < call_log_limit) {
        ring.push_back(std::move(call));
        return;
      }
      ring[first] = std::move(call);
      if (++first == ring.size()) first = 0;
    }
    template <typename Visit>
    void each(Visit visit) const {
      for (std::size_t i = 0; i < ring.size(); ++i) visit(ring[(first + i) % ring.size()]);
    }
    void clear() {
      ring.clear();
      first = 0;
    }
  };
  CallLog calls_;
  // Where each window and process sat when last looked up (see slot_lookup).
  mutable SimSlotIndex<WindowHandle> window_slots_;
  mutable SimSlotIndex<std::uint32_t> process_slots_;
  std::vector<SimThumbnail> thumbnails_;
  ThumbnailHandle next_thumbnail_ = 0x7000;
  std::map<IconHandle, OpenIcon> open_icons_;
  IconHandle next_icon_ = 0x10000;
  // Keys by root and ASCII-folded path; values by ASCII-folded name.
  struct StoredKey {
    std::u16string path;
    std::map<std::u16string, SimRegistryValue> values;
  };
  using KeyId = std::pair<int, std::u16string>;
  class OpenKey;
  static KeyId key_id(RegistryRoot root, const std::u16string& path);
  const SimRegistryValue* stored_value(RegistryRoot root, const std::u16string& key,
                                       const std::u16string& name) const;
  WinStatus set_value(const KeyId& key, SimRegistryValue value);
  WinStatus delete_value(const KeyId& key, const std::u16string& name);
  std::map<KeyId, StoredKey> registry_;
  // Handed-out objects by kind ("device_enumerator", "storage_file", ...) and
  // what they stand for (a file's path, an action's image).
  struct SimObject {
    std::string kind;
    std::u16string path;
  };
  ComObject new_object(std::string kind, std::u16string path = {});
  const SimObject* object(ComObject handle, std::string_view kind) const;
  std::map<ComObject, SimObject> objects_;
  ComObject next_object_ = 0xC000;
  std::u16string wallpaper_ = u"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg";
  std::u16string lock_screen_image_ = u"C:\\Windows\\Web\\Screen\\img100.jpg";
  // Answers "reg.exe query KEY /v NAME" from the simulated registry.
  std::optional<RunOutcome> registry_query(const std::vector<std::u16string>& arguments);
  std::uint32_t next_process_id_ = 20000;
  // One press waiting for its release; shared with the thread that delivers it.
  struct HeldShortcut {
    bool press_returned = false;
    bool released = false;
  };
  struct ShortcutDeliveries;
  std::optional<std::string> combination_key(const std::string& text) const;
  bool held_elsewhere(const std::string& key) const;

  // Combination key (modifiers and the key's number or name) -> the text it
  // was registered with.
  std::map<std::string, std::string> registered_shortcuts_;
  std::set<std::string> taken_elsewhere_;  // combination keys
  ShortcutHandler shortcut_handler_;
  MainThreadPoster post_to_main_;
  std::unique_ptr<ShortcutDeliveries> deliveries_;
  MonitorProvider monitor_provider_;
  CursorProvider cursor_provider_;
  SimFileTree files_;
  std::vector<ShellExecuteCall> shell_calls_;
  std::vector<SimStart> starts_;
  WindowHandle next_started_window_ = 0x900000;
};

}  // namespace zorvane::platform::sim
