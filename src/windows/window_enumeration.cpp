/*
 * Builds the list of windows a user could switch to and turns it into the JSON reply. Each
 * top-level handle passes through filters on owner, style, visibility, size and class, then
 * through a duplicate check, and only the survivors cost monitor and icon work. The result vector,
 * the folded executable names and the table of seen keys advance together, one entry at a time,
 * and refer to each other by index. A last pass lends icons between entries of the same program.
 */
#include "windows/window_enumeration.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "model/text_case.hpp"
#include "platform/unicode_units.hpp"
#include "windows/monitor_list.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::windows {

namespace {

constexpr std::size_t kImagePathCapacity = 32768;
constexpr std::size_t kClassNameCapacity = 256;
constexpr std::size_t kProcessIdCapacity = 4096;
constexpr std::int32_t kSmallestWidth = 80;
constexpr std::int32_t kSmallestHeight = 60;

constexpr std::array<std::u16string_view, 7> kShellClasses = {u"Progman",
                                                              u"WorkerW",
                                                              u"SysShadow",
                                                              u"Shell_TrayWnd",
                                                              u"DV2ControlHost",
                                                              u"MsgrIMEWindowClass",
                                                              u"Shell_SecondaryTrayWnd"};

// An empty result stands for no title, a title over the limit and one made of white space alone;
// enumerate_windows drops the window in each case.
std::string read_title(platform::Windows& windows, WindowHandle window) {
  const std::int64_t length = windows.title_length(window);
  if (length < 1 || length > kLongestTitleUnits) return {};
  // One unit more than the reported length is asked for, which leaves room for a terminator.
  const std::u16string units = windows.title(window, static_cast<std::size_t>(length) + 1);
  std::string decoded = platform::utf8_from_units(units);
  const std::string_view trimmed = model::trim_unicode_white_space(decoded);
  if (trimmed.size() == decoded.size()) return decoded;
  // The trimmed view points into the local string, so it has to be copied out before that string
  // goes away.
  return std::string(trimmed);
}

bool is_shell_class(std::u16string_view name) {
  for (const auto shell_class : kShellClasses) {
    if (name == shell_class) return true;
  }
  return false;
}

// The duplicate check's key: the process, then the folded title and executable.
void build_key(std::string& key, std::uint32_t process_id, std::string_view title,
               std::string_view folded_executable) {
  // The NUL separators keep neighbouring fields apart: without them, process 1 with title "23" and
  // process 12 with title "3" would begin with the same text. The executable must arrive already
  // folded, while the title is folded here.
  key.clear();
  // Ten digits hold the largest 32-bit id, 4294967295, so the conversion cannot run out of room.
  std::array<char, 10> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), process_id).ptr;
  key.append(digits.data(), written);
  key.push_back('\0');
  append_lower_full(key, title);
  key.push_back('\0');
  key.append(folded_executable);
}

// The keys of the entries listed so far as an open-addressed table of hashes
// and entry numbers: adding one costs no allocation, and a hash that matches is
// confirmed against that entry's own key.
class SeenKeys {
 public:
  // The slot count is a power of two, as the mask in add requires, and more than twice the number
  // of entries: 100 handles give 202, rounded up to 256, and no handles still give 2. The caller
  // must not add more than `most` entries, or the probe loop could run out of empty slots to stop
  // at.
  explicit SeenKeys(std::size_t most) : slots_(std::bit_ceil(2 * most + 2)) {}

  // False when an entry whose key `same` confirms is there already; otherwise
  // `entry` is added under `hash`.
  template <typename Same>
  bool add(std::size_t hash, std::size_t entry, Same same) {
    const std::size_t mask = slots_.size() - 1;
    // Linear probing that wraps at the end of the table. Nothing is ever removed, so the first
    // empty slot proves that the key is absent, and it is also the place to put it.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.entry == kEmpty) {
        slot = {hash, entry};
        return true;
      }
      // The hashes are compared first, so the costlier rebuild of an entry's key happens only when
      // they agree.
      if (slot.hash == hash && same(slot.entry)) return false;
    }
  }

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  struct Slot {
    std::size_t hash = 0;
    std::size_t entry = kEmpty;
  };
  std::vector<Slot> slots_;  // at most half full
};

// The monitor that contains the rectangle's centre, else the primary one, else null. The result
// points into `monitors`, so that vector must outlive it and stay unchanged.
const MonitorEntry* monitor_for(const std::vector<MonitorEntry>& monitors, const platform::Rect& rect) {
  // Halves are taken toward zero, in 64 bits so that no extreme rectangle wraps.
  const std::int64_t width = std::int64_t{rect.right} - rect.left;
  const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
  const std::int64_t cx = rect.left + width / 2;
  const std::int64_t cy = rect.top + height / 2;
  for (const auto& m : monitors) {
    // Right and bottom edges are exclusive, so side-by-side monitors never both claim a point.
    // With monitors at 0 to 1920 and 1920 to 3840, a window from 1000 to 2841 has its centre at
    // 1000 + 920 = 1920 and belongs to the second.
    if (m.x <= cx && cx < std::int64_t{m.x} + m.width && m.y <= cy && cy < std::int64_t{m.y} + m.height) {
      return &m;
    }
  }
  for (const auto& m : monitors) {
    if (m.primary) return &m;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> process_image_path(platform::Processes& processes, std::uint32_t process_id) {
  auto path = processes.image_path(process_id);
  if (!path) return std::nullopt;
  std::u16string_view units(path.value());
  if (units.size() > kImagePathCapacity) units = units.substr(0, kImagePathCapacity);
  return platform::utf8_from_units(units);
}

// Text without a separator comes back whole, and a path that ends in one gives an empty name.
std::string path_file_name(std::string_view path) {
  // A plain backward scan: find_last_of searches its two-character set once per byte.
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/') --start;
  return std::string(path.substr(start));
}

// A failed process listing answers false, and a process whose path cannot be read is passed over,
// so true needs a readable path whose file name matches apart from ASCII case.
bool is_fortnite_running(platform::Processes& processes) {
  auto ids = processes.process_ids(kProcessIdCapacity);
  if (!ids) return false;
  std::size_t count = ids->size();
  if (count > kProcessIdCapacity) count = kProcessIdCapacity;
  for (std::size_t i = 0; i < count; ++i) {
    const auto path = process_image_path(processes, (*ids)[i]);
    if (!path) continue;
    if (model::equals_ignoring_ascii_case(path_file_name(*path), kGameClientFileName)) return true;
  }
  return false;
}

std::vector<WindowEntry> enumerate_windows(const EnumerationServices& services, WindowHandle excluded) {
  auto& windows = services.windows;
  const auto monitors = list_monitors(services.monitors);
  // A walk that fails part-way still lists what it collected.
  const auto collected = windows.top_level_windows();
  const std::uint32_t own_process = services.processes.current_process_id();

  std::vector<WindowEntry> result;
  result.reserve(collected.handles.size());
  // Each entry's executable, folded once for the duplicate check and the icon sharing below.
  std::vector<std::string> folded_executables;
  folded_executables.reserve(collected.handles.size());
  // Sized by the number of handles, since each handle adds at most one key.
  SeenKeys seen(collected.handles.size());
  // Kept across windows so that building a key or an icon look-up's key reuses their storage.
  std::string key;
  std::string other_key;
  std::string icon_key;
  for (const WindowHandle window : collected.handles) {
    if (window == excluded) continue;
    const std::uint32_t process_id = windows.owning_process(window);
    if (process_id == 0 || process_id == own_process) continue;
    const auto rect = windows.window_rect(window);
    if (!rect) continue;
    const std::int64_t width = std::int64_t{rect->right} - rect->left;
    const std::int64_t height = std::int64_t{rect->bottom} - rect->top;

    const std::uint64_t style = windows.extended_style(window);
    const auto cloaked = windows.cloaked(window);
    // A failed cloaking query counts as not cloaked, so it does not hide the window.
    const std::uint32_t cloaked_value = cloaked ? cloaked.value() : 0;
    std::string title = read_title(windows, window);
    const std::u16string class_name = windows.class_name(window, kClassNameCapacity);
    const bool minimised = windows.is_minimised(window);
    const bool visible = windows.is_visible(window);

    // A tool window is left out unless it also carries the app-window style.
    if ((style & platform::ex_style::tool_window) != 0 && (style & platform::ex_style::app_window) == 0)
      continue;
    if ((style & platform::ex_style::no_activate) != 0) continue;
    if (!visible) continue;
    if (cloaked_value != 0) continue;
    if (title.empty()) continue;
    // Minimised windows are exempt because Windows reports a small placeholder rectangle for them,
    // not the size they will be restored to.
    if (!minimised && (width < kSmallestWidth || height < kSmallestHeight)) continue;
    // Cut at the first NUL because the comparison includes the length, and trailing NULs would
    // keep a shell class from matching.
    if (is_shell_class(up_to_nul(class_name))) continue;

    // An unreadable path does not drop the window: it is listed under the name "Application", and
    // the empty path yields no icon of its own.
    std::string process_path = process_image_path(services.processes, process_id).value_or("");
    std::string executable = path_file_name(process_path);
    if (executable.empty()) executable = "Application";

    // Checked before the monitor and icon work, so dropped duplicates cost nothing.
    std::string folded_executable = model::to_lower_full(executable);
    build_key(key, process_id, title, folded_executable);
    // Rebuilds the listed entry's key from its stored fields instead of keeping every key. The
    // title and folded executable stored below must therefore stay exactly those used for `key`.
    const auto same_key = [&](std::size_t listed) {
      build_key(other_key, result[listed].processId, result[listed].title, folded_executables[listed]);
      return other_key == key;
    };
    // The key is recorded under the index the entry is about to take, so from here on the loop
    // must reach both push_back calls; skipping one would leave the table pointing at the wrong
    // entry.
    if (!seen.add(std::hash<std::string_view>{}(key), result.size(), same_key)) continue;

    WindowEntry entry;
    entry.hwnd = window_handle_text(window);
    entry.title = std::move(title);
    entry.executable = std::move(executable);
    entry.processId = process_id;
    if (const MonitorEntry* monitor = monitor_for(monitors, rect.value())) {
      entry.monitorId = monitor->id;
      entry.monitorName = monitor->name;
      entry.monitorIndex = monitor->index;
    } else {
      // The monitor id stays empty and the index stays 0 in this case.
      entry.monitorName = "Unknown display";
    }
    entry.minimized = minimised;
    entry.maximized = windows.is_maximised(window);
    // The icon is fetched before the path is moved into the entry on the next line; the other
    // order would ask for the icon of a moved-from string.
    entry.iconDataUrl = shell_icon_data_url(services.icons, services.icon_cache, process_path, icon_key);
    entry.processPath = std::move(process_path);
    // Counts listed windows only, so the numbers run from 0 without gaps even where handles were
    // filtered out.
    entry.zOrder = result.size();
    result.push_back(std::move(entry));
    folded_executables.push_back(std::move(folded_executable));
  }

  // Entries of one program share an icon: the last entry with one wins. Only
  // when some entry lacks one is there anything to share.
  const bool all_have_icons = std::all_of(
      result.begin(), result.end(), [](const WindowEntry& entry) { return entry.iconDataUrl.has_value(); });
  if (all_have_icons) return result;
  // The keys are views into folded_executables, which must not change while this map is in use.
  // Programs are told apart by file name alone, so executables of one name in different folders
  // share an icon here.
  std::unordered_map<std::string_view, std::size_t> icons_by_program;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i].iconDataUrl) icons_by_program[folded_executables[i]] = i;
  }
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i].iconDataUrl) continue;
    const auto found = icons_by_program.find(folded_executables[i]);
    if (found != icons_by_program.end()) result[i].iconDataUrl = result[found->second].iconDataUrl;
  }
  return result;
}

std::string window_list_to_json(const WindowList& list) {
  // The ordered JSON type keeps insertion order, so the order of these assignments is the order of
  // the keys in the reply.
  nlohmann::ordered_json windows = nlohmann::ordered_json::array();
  for (const auto& w : list.windows) {
    nlohmann::ordered_json o;
    o["hwnd"] = w.hwnd;
    o["title"] = w.title;
    o["executable"] = w.executable;
    o["processPath"] = w.processPath;
    o["processId"] = w.processId;
    o["monitorId"] = w.monitorId;
    o["monitorName"] = w.monitorName;
    o["monitorIndex"] = w.monitorIndex;
    o["minimized"] = w.minimized;
    o["maximized"] = w.maximized;
    // A missing icon is written as null, so the key is present in every entry.
    o["iconDataUrl"] =
        w.iconDataUrl ? nlohmann::ordered_json(*w.iconDataUrl) : nlohmann::ordered_json(nullptr);
    o["zOrder"] = w.zOrder;
    windows.push_back(std::move(o));
  }
  nlohmann::ordered_json reply;
  reply["windows"] = std::move(windows);
  reply["fortniteRunning"] = list.fortniteRunning;
  reply["enumerationMs"] = list.enumerationMs;
  // dump throws on a string that is not valid UTF-8, so every text in the list must have been
  // decoded before it gets here.
  return reply.dump();
}

}  // namespace zorvane::windows
