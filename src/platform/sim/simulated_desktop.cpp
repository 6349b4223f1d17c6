#include "platform/sim/simulated_desktop.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "model/shortcut_normalizer.hpp"

namespace zorvane::platform::sim {

namespace {

// Where the desktop parks minimised windows, with the caption-sized box it reports.
constexpr Rect kMinimisedRect{-32000, -32000, -31840, -31972};

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::string narrow(const std::u16string& text) {
  // The log only needs a readable form; anything beyond ASCII becomes '?'.
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

char16_t fold_ascii(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

std::u16string folded(const std::u16string& text) {
  std::u16string out = text;
  for (auto& unit : out) unit = fold_ascii(unit);
  return out;
}

bool same_path(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

bool contains(const Rect& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::int64_t distance_squared(const Rect& r, std::int32_t x, std::int32_t y) {
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  if (x < r.left)
    dx = std::int64_t{r.left} - x;
  else if (x >= r.right)
    dx = std::int64_t{x} - r.right + 1;
  if (y < r.top)
    dy = std::int64_t{r.top} - y;
  else if (y >= r.bottom)
    dy = std::int64_t{y} - r.bottom + 1;
  return dx * dx + dy * dy;
}

std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

struct SimulatedDesktop::ShortcutDeliveries {
  struct Delivery {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::shared_ptr<HeldShortcut>> held;  // by combination key
  std::vector<Delivery> threads;
  std::size_t releasing = 0;  // releases asked for and not yet delivered
  bool stopping = false;
};

SimulatedDesktop::SimulatedDesktop(Scenario scenario)
    : scenario_(std::move(scenario)),
      deliveries_(std::make_unique<ShortcutDeliveries>()),
      files_(scenario_.files) {
  if (scenario_.tessal.process_id == 0) scenario_.tessal.process_id = scenario_.current_process_id;
  for (const auto& text : scenario_.shortcuts_held_elsewhere)
    taken_elsewhere_.insert(combination_key(text).value_or(text));
  for (const auto& key : scenario_.registry) {
    auto& stored = registry_[key_id(key.root, key.path)];
    stored.path = key.path;
    for (const auto& value : key.values) stored.values[folded(value.name)] = value;
  }
}

SimulatedDesktop::~SimulatedDesktop() {
  {
    std::lock_guard lock(deliveries_->mutex);
    deliveries_->stopping = true;
  }
  deliveries_->changed.notify_all();
  for (auto& delivery : deliveries_->threads) delivery.thread.join();
}

Desktop SimulatedDesktop::desktop() {
  return Desktop{*this, *this, *this, *this, *this, *this, *this,
                 *this, *this, *this, *this, *this, *this, *this};
}

// ----- test and control side -----

void SimulatedDesktop::inject_fault(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void SimulatedDesktop::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<std::string> SimulatedDesktop::calls() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> joined;
  joined.reserve(calls_.ring.size());
  calls_.each([&](const LoggedCall& call) {
    joined.push_back(std::string(call.name) + "(" + call.target_text() + ")");
  });
  return joined;
}

std::size_t SimulatedDesktop::call_count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(calls_.ring.begin(), calls_.ring.end(),
                                                [&](const LoggedCall& call) { return name == call.name; }));
}

void SimulatedDesktop::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

WindowHandle SimulatedDesktop::tessal_window() const {
  std::lock_guard lock(mutex_);
  return scenario_.tessal.handle;
}

void SimulatedDesktop::update_tessal(bool visible, Rect bounds) {
  std::lock_guard lock(mutex_);
  scenario_.tessal.visible = visible;
  scenario_.tessal.bounds = bounds;
}

Status SimulatedDesktop::set_tessal_handle(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  if (handle == no_window) return make_error("A window handle must not be 0.");
  if (handle != scenario_.tessal.handle && find(handle) != nullptr)
    return make_error("A window with handle " + decimal(handle) + " exists already.");
  if (scenario_.foreground == scenario_.tessal.handle) scenario_.foreground = handle;
  scenario_.tessal.handle = handle;
  return {};
}

Status SimulatedDesktop::open_window(SimWindow window) {
  std::lock_guard lock(mutex_);
  if (window.handle == no_window) return make_error("A window handle must not be 0.");
  if (find(window.handle) != nullptr)
    return make_error("A window with handle " + decimal(window.handle) + " exists already.");
  scenario_.windows.insert(scenario_.windows.begin(), std::move(window));
  return {};
}

Status SimulatedDesktop::close_window(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (window == scenario_.tessal.handle)
    return make_error("The Tessal's own window cannot be closed this way.");
  if (find(window) == nullptr) return make_error("No window has handle " + decimal(window) + ".");
  remove_window(window);
  return {};
}

Status SimulatedDesktop::retitle_window(WindowHandle window, std::u16string title) {
  std::lock_guard lock(mutex_);
  SimWindow* found = find(window);
  if (found == nullptr) return make_error("No window has handle " + decimal(window) + ".");
  found->title = std::move(title);
  return {};
}

Status SimulatedDesktop::focus_window(WindowHandle window) {
  std::lock_guard lock(mutex_);
  SimWindow* found = find(window);
  if (found == nullptr) return make_error("No window has handle " + decimal(window) + ".");
  found->minimised = false;
  found->visible = true;
  raise(window);
  scenario_.foreground = window;
  return {};
}

std::optional<SimWindow> SimulatedDesktop::window_state(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  const SimWindow* found = find(window);
  if (found == nullptr) return std::nullopt;
  return *found;
}

std::vector<WindowHandle> SimulatedDesktop::z_order() const {
  std::lock_guard lock(mutex_);
  std::vector<WindowHandle> order;
  order.reserve(scenario_.windows.size() + 1);
  for (const auto& window : scenario_.windows) order.push_back(window.handle);
  return order;
}

std::vector<SimThumbnail> SimulatedDesktop::live_thumbnails() const {
  std::lock_guard lock(mutex_);
  return thumbnails_;
}

std::size_t SimulatedDesktop::open_icon_count() const {
  std::lock_guard lock(mutex_);
  return open_icons_.size();
}

void SimulatedDesktop::set_pad(std::uint32_t index, SimPad pad) {
  std::lock_guard lock(mutex_);
  if (index < controller_pad_count) scenario_.pads[index] = pad;
}

void SimulatedDesktop::clear_pad_faults(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  const std::string target = std::to_string(index);
  std::erase_if(faults_,
                [&](const Fault& fault) { return fault.call == "pad_state" && fault.target == target; });
}

std::vector<std::u16string> SimulatedDesktop::opened_targets() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void SimulatedDesktop::set_monitor_provider(MonitorProvider provider) {
  std::lock_guard lock(mutex_);
  monitor_provider_ = std::move(provider);
  if (monitor_provider_) lay_out_windows_on(monitor_provider_());
}

void SimulatedDesktop::set_cursor_provider(CursorProvider provider) {
  std::lock_guard lock(mutex_);
  cursor_provider_ = std::move(provider);
}

namespace {

// The element of `items` whose `key` member equals `key`, the first of several,
// found through `slots` (where each key sat when last looked up). A slot is
// checked on every use and all are taken again when the list has moved, so a
// lookup costs no scan unless the list changed.
template <typename T, typename Key>
T* slot_lookup(std::vector<T>& items, SimSlotIndex<Key>& index, Key key, Key T::*member) {
  // A caller asks about one window several times in a row: the last answer is checked first.
  if (index.last < items.size() && items[index.last].*member == key) return &items[index.last];
  // A walk asks about the items in list order: the one after the last answer
  // comes next. Only while no key is listed twice can it be the first of several.
  const std::size_t next = index.last + 1;
  if (index.unique && next < items.size() && items[next].*member == key) {
    index.last = next;
    return &items[next];
  }
  auto& slots = index.slots;
  const auto at_slot = [&]() -> T* {
    const auto found = slots.find(key);
    if (found == slots.end() || found->second >= items.size()) return nullptr;
    T& candidate = items[found->second];
    if (candidate.*member != key) return nullptr;
    index.last = found->second;
    return &candidate;
  };
  if (T* known = at_slot()) return known;
  slots.clear();
  index.unique = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!slots.emplace(items[i].*member, i).second) index.unique = false;
  }
  return at_slot();
}

}  // namespace

// ----- internals (mutex held) -----

std::string SimulatedDesktop::LoggedCall::target_text() const { return number ? decimal(*number) : target; }

std::optional<WinError> SimulatedDesktop::enter(const char* call, const std::string& target,
                                                std::size_t* after) {
  calls_.push(LoggedCall{call, target, std::this_thread::get_id(), std::nullopt});
  return fault_for(call, target, after);
}

std::optional<WinError> SimulatedDesktop::enter(const char* call, std::int64_t target, std::size_t* after) {
  calls_.push(LoggedCall{call, {}, std::this_thread::get_id(), target});
  // Most runs script no fault for the call: then the number is never written out.
  const bool scripted =
      std::any_of(faults_.begin(), faults_.end(), [&](const Fault& fault) { return fault.call == call; });
  if (!scripted) return std::nullopt;
  return fault_for(call, decimal(target), after);
}

std::optional<WinError> SimulatedDesktop::fault_for(const char* call, const std::string& target,
                                                    std::size_t* after) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->call != call) continue;
    // A target names the call's first argument alone or all of them.
    if (it->target && *it->target != target && target.rfind(*it->target + ",", 0) != 0) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    WinError error = it->error;
    if (after != nullptr) *after = it->after;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return error;
  }
  return std::nullopt;
}

SimWindow* SimulatedDesktop::find(WindowHandle window) {
  if (window == no_window) return nullptr;
  if (window == scenario_.tessal.handle) return &scenario_.tessal;
  return slot_lookup(scenario_.windows, window_slots_, window, &SimWindow::handle);
}

const SimWindow* SimulatedDesktop::find(WindowHandle window) const {
  return const_cast<SimulatedDesktop*>(this)->find(window);  // NOLINT: same lookup, read-only use
}

void SimulatedDesktop::lay_out_windows_on(const std::vector<SimMonitor>& target) {
  const auto& source = scenario_.monitors;
  if (source.empty() || target.empty()) return;
  // The primary goes to the primary, the others to the others in their order;
  // what has no counterpart goes to the primary.
  const auto primary_of = [](const std::vector<SimMonitor>& monitors) {
    const auto it =
        std::find_if(monitors.begin(), monitors.end(), [](const SimMonitor& m) { return m.info.primary; });
    return it == monitors.end() ? std::size_t{0} : static_cast<std::size_t>(it - monitors.begin());
  };
  const std::size_t target_primary = primary_of(target);
  std::vector<std::size_t> target_others;
  for (std::size_t i = 0; i < target.size(); ++i)
    if (i != target_primary) target_others.push_back(i);
  std::vector<std::size_t> counterpart(source.size(), target_primary);
  const std::size_t source_primary = primary_of(source);
  for (std::size_t i = 0, other = 0; i < source.size(); ++i) {
    if (i == source_primary) continue;
    if (other < target_others.size()) counterpart[i] = target_others[other];
    ++other;
  }
  for (auto& window : scenario_.windows) {
    Rect& b = window.bounds;
    const std::int32_t cx = b.left + (b.right - b.left) / 2;
    const std::int32_t cy = b.top + (b.bottom - b.top) / 2;
    std::size_t from = 0;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < source.size(); ++i) {
      const std::int64_t distance = distance_squared(source[i].info.bounds, cx, cy);
      if (distance < best) {
        best = distance;
        from = i;
      }
    }
    // The window keeps its place and share of its monitor's work area.
    const Rect& a = source[from].info.work_area;
    const Rect& z = target[counterpart[from]].info.work_area;
    const auto map = [](std::int32_t value, std::int32_t a0, std::int32_t a1, std::int32_t z0,
                        std::int32_t z1) {
      if (a1 == a0) return z0 + (value - a0);
      const double share = (static_cast<double>(value) - a0) / (static_cast<double>(a1) - a0);
      return static_cast<std::int32_t>(std::clamp(std::round(z0 + share * (static_cast<double>(z1) - z0)),
                                                  double{std::numeric_limits<std::int32_t>::min()},
                                                  double{std::numeric_limits<std::int32_t>::max()}));
    };
    b = Rect{map(b.left, a.left, a.right, z.left, z.right), map(b.top, a.top, a.bottom, z.top, z.bottom),
             map(b.right, a.left, a.right, z.left, z.right), map(b.bottom, a.top, a.bottom, z.top, z.bottom)};
  }
}

std::vector<SimMonitor> SimulatedDesktop::current_monitors() const {
  if (monitor_provider_) return monitor_provider_();
  return scenario_.monitors;
}

void SimulatedDesktop::raise(WindowHandle window) {
  auto it = std::find_if(scenario_.windows.begin(), scenario_.windows.end(),
                         [&](const SimWindow& candidate) { return candidate.handle == window; });
  if (it == scenario_.windows.end() || it == scenario_.windows.begin()) return;
  std::rotate(scenario_.windows.begin(), it, it + 1);
}

void SimulatedDesktop::remove_window(WindowHandle window) {
  pass_foreground_on(window);
  std::erase_if(scenario_.windows, [&](const SimWindow& candidate) { return candidate.handle == window; });
  // Thumbnails of a window that is gone stay registered but stop updating.
}

void SimulatedDesktop::pass_foreground_on(WindowHandle leaving) {
  if (scenario_.foreground != leaving) return;
  scenario_.foreground = no_window;
  for (const auto& candidate : scenario_.windows) {
    if (candidate.handle != leaving && candidate.visible && !candidate.minimised && candidate.cloaked == 0) {
      scenario_.foreground = candidate.handle;
      return;
    }
  }
}

Rect SimulatedDesktop::visible_rect(const SimWindow& window) const {
  if (window.minimised) return kMinimisedRect;
  if (window.maximised) {
    const auto monitors = current_monitors();
    const std::int32_t cx = window.bounds.left + (window.bounds.right - window.bounds.left) / 2;
    const std::int32_t cy = window.bounds.top + (window.bounds.bottom - window.bounds.top) / 2;
    for (const auto& monitor : monitors)
      if (contains(monitor.info.bounds, cx, cy)) return monitor.info.work_area;
    for (const auto& monitor : monitors)
      if (monitor.info.primary) return monitor.info.work_area;
  }
  return window.bounds;
}

// ----- Windows -----

TopLevelWindows SimulatedDesktop::top_level_windows() {
  std::lock_guard lock(mutex_);
  TopLevelWindows out;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  auto failure = enter("top_level_windows", "", &limit);
  out.handles.reserve(scenario_.windows.size() + 1);
  // The Tessal is a top-level window like any other; it sits above the rest.
  if (scenario_.tessal.handle != no_window && scenario_.tessal.visible)
    out.handles.push_back(scenario_.tessal.handle);
  for (const auto& window : scenario_.windows) out.handles.push_back(window.handle);
  if (out.handles.size() > limit) out.handles.resize(limit);
  out.failure = std::move(failure);
  return out;
}

bool SimulatedDesktop::is_window(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_window", window)) return false;
  return find(window) != nullptr;
}

std::uint32_t SimulatedDesktop::owning_process(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("owning_process", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? found->process_id : 0;
}

WinResult<Rect> SimulatedDesktop::window_rect(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("window_rect", window)) return *fault;
  const SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  return visible_rect(*found);
}

std::uint64_t SimulatedDesktop::extended_style(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("extended_style", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? found->ex_style : 0;
}

WinResult<std::uint32_t> SimulatedDesktop::cloaked(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("cloaked", window)) return *fault;
  const SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->cloak_query_fails) return win_error(win_code::invalid_parameter);
  return found->cloaked;
}

bool SimulatedDesktop::is_visible(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_visible", window)) return false;
  const SimWindow* found = find(window);
  return found != nullptr && found->visible;
}

bool SimulatedDesktop::is_minimised(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_minimised", window)) return false;
  const SimWindow* found = find(window);
  return found != nullptr && found->minimised;
}

bool SimulatedDesktop::is_maximised(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("is_maximised", window)) return false;
  const SimWindow* found = find(window);
  return found != nullptr && found->maximised && !found->minimised;
}

std::uint32_t SimulatedDesktop::dpi(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("dpi", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? found->dpi : 0;
}

std::int64_t SimulatedDesktop::title_length(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (enter("title_length", window)) return 0;
  const SimWindow* found = find(window);
  return found != nullptr ? static_cast<std::int64_t>(found->title.size()) : 0;
}

std::u16string SimulatedDesktop::title(WindowHandle window, std::size_t capacity) {
  std::lock_guard lock(mutex_);
  if (enter("title", window)) return {};
  const SimWindow* found = find(window);
  if (found == nullptr || capacity == 0) return {};
  return found->title.substr(0, capacity - 1);
}

std::u16string SimulatedDesktop::class_name(WindowHandle window, std::size_t capacity) {
  std::lock_guard lock(mutex_);
  if (enter("class_name", window)) return {};
  const SimWindow* found = find(window);
  if (found == nullptr || capacity == 0) return {};
  return found->class_name.substr(0, capacity - 1);
}

bool SimulatedDesktop::show(WindowHandle window, ShowCommand command) {
  static constexpr const char* kNames[] = {"restore", "minimise"};
  std::lock_guard lock(mutex_);
  const auto fault = enter("show", decimal(window) + "," + kNames[static_cast<int>(command)]);
  SimWindow* found = find(window);
  if (found == nullptr) return false;
  const bool was_visible = found->visible;
  // A window of higher rights does not take show commands from this program.
  if (fault || found->elevated) return was_visible;
  switch (command) {
    case ShowCommand::restore:
      if (found->minimised)
        found->minimised = false;
      else
        found->maximised = false;
      found->visible = true;
      break;
    case ShowCommand::minimise:
      found->minimised = true;
      found->visible = true;
      pass_foreground_on(window);
      break;
  }
  return was_visible;
}

WinStatus SimulatedDesktop::bring_to_top(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("bring_to_top", window)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->elevated) return win_error(win_code::access_denied);
  raise(window);
  return {};
}

WinStatus SimulatedDesktop::set_foreground(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("set_foreground", window)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->refuses_focus || found->elevated) return win_error(win_code::access_denied);
  raise(window);
  scenario_.foreground = window;
  return {};
}

WindowHandle SimulatedDesktop::foreground_window() {
  std::lock_guard lock(mutex_);
  if (enter("foreground_window", "")) return no_window;
  return scenario_.foreground;
}

WinStatus SimulatedDesktop::post_close(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("post_close", window)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->elevated) return win_error(win_code::access_denied);
  // The request is delivered; whether the window goes is the application's choice.
  if (found->close_behaviour == CloseBehaviour::closes && window != scenario_.tessal.handle)
    remove_window(window);
  return {};
}

WinStatus SimulatedDesktop::set_position(WindowHandle window, std::int32_t x, std::int32_t y,
                                         std::int32_t width, std::int32_t height, PositionFlags flags) {
  std::lock_guard lock(mutex_);
  const std::string target = decimal(window) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                             std::to_string(width) + "," + std::to_string(height);
  if (auto fault = enter("set_position", target)) return *fault;
  SimWindow* found = find(window);
  if (found == nullptr) return win_error(win_code::invalid_window_handle);
  if (found->elevated) return win_error(win_code::access_denied);
  Rect& bounds = found->bounds;
  const std::int32_t old_width = bounds.right - bounds.left;
  const std::int32_t old_height = bounds.bottom - bounds.top;
  if (!flags.keep_position) {
    bounds.left = x;
    bounds.top = y;
  }
  const std::int32_t new_width = flags.keep_size ? old_width : width;
  const std::int32_t new_height = flags.keep_size ? old_height : height;
  bounds.right = bounds.left + new_width;
  bounds.bottom = bounds.top + new_height;
  // Raising reorders the list under `found`: read its focus rule first.
  const bool takes_focus = !found->refuses_focus;
  if (!flags.keep_z_order) raise(window);
  if (!flags.no_activate && takes_focus) scenario_.foreground = window;
  return {};
}

// ----- Monitors -----

MonitorWalk SimulatedDesktop::monitors() {
  std::lock_guard lock(mutex_);
  MonitorWalk walk;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  walk.failure = enter("monitors", "", &limit);
  for (const auto& monitor : current_monitors()) walk.handles.push_back(monitor.handle);
  if (walk.handles.size() > limit) walk.handles.resize(limit);
  return walk;
}

WinResult<MonitorInfo> SimulatedDesktop::monitor_info(MonitorHandle monitor) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("monitor_info", monitor)) return *fault;
  for (const auto& candidate : current_monitors()) {
    if (candidate.handle != monitor) continue;
    if (candidate.info_fails) return win_error(win_code::invalid_parameter);
    return candidate.info;
  }
  return win_error(win_code::invalid_handle);
}

// ----- Cursor -----

WinResult<Point> SimulatedDesktop::cursor_position() {
  CursorProvider provider;
  {
    std::lock_guard lock(mutex_);
    if (auto fault = enter("cursor_position", "")) return *fault;
    if (!cursor_provider_) return scenario_.cursor;
    provider = cursor_provider_;
  }
  // A real pointer may have to wait for the main loop, which may itself be
  // waiting for this desktop: it is read outside the model's lock.
  if (auto point = provider()) return *point;
  return win_error(win_code::access_denied);
}

// ----- Processes -----

std::uint32_t SimulatedDesktop::current_process_id() {
  std::lock_guard lock(mutex_);
  (void)enter("current_process_id", "");
  return scenario_.current_process_id;
}

WinResult<std::vector<std::uint32_t>> SimulatedDesktop::process_ids(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("process_ids", std::to_string(capacity))) return *fault;
  std::vector<std::uint32_t> ids;
  for (const auto& process : scenario_.processes) {
    if (ids.size() >= capacity) break;
    ids.push_back(process.id);
  }
  return ids;
}

WinResult<std::u16string> SimulatedDesktop::image_path(std::uint32_t process_id) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("image_path", std::int64_t{process_id})) return *fault;
  const SimProcess* process = slot_lookup(scenario_.processes, process_slots_, process_id, &SimProcess::id);
  if (process == nullptr) return win_error(win_code::invalid_parameter);
  if (!process->image_path) return win_error(win_code::access_denied);
  return *process->image_path;
}

// ----- Thumbnails -----

WinResult<ThumbnailHandle> SimulatedDesktop::register_thumbnail(WindowHandle destination,
                                                                WindowHandle source) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("register_thumbnail", decimal(destination) + "," + decimal(source))) return *fault;
  const SimWindow* dest = find(destination);
  const SimWindow* src = find(source);
  if (dest == nullptr || src == nullptr || destination == source)
    return win_error(win_code::invalid_parameter);
  if (src->refuses_thumbnail || src->elevated) return win_error(win_code::access_denied);
  SimThumbnail thumbnail{++next_thumbnail_, destination, source, std::nullopt};
  thumbnails_.push_back(thumbnail);
  append_thumbnail_log("register", thumbnail.handle);
  return thumbnail.handle;
}

WinStatus SimulatedDesktop::update_thumbnail(ThumbnailHandle thumbnail,
                                             const ThumbnailProperties& properties) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("update_thumbnail", thumbnail)) return *fault;
  for (auto& candidate : thumbnails_) {
    if (candidate.handle != thumbnail) continue;
    if (find(candidate.source) == nullptr) return win_error(win_code::invalid_window_handle);
    candidate.properties = properties;
    return {};
  }
  return win_error(win_code::invalid_handle);
}

WinStatus SimulatedDesktop::unregister_thumbnail(ThumbnailHandle thumbnail) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("unregister_thumbnail", thumbnail)) return *fault;
  const auto removed =
      std::erase_if(thumbnails_, [&](const SimThumbnail& t) { return t.handle == thumbnail; });
  if (removed == 0) return win_error(win_code::invalid_handle);
  append_thumbnail_log("unregister", thumbnail);
  return {};
}

void SimulatedDesktop::append_thumbnail_log(const char* operation, ThumbnailHandle thumbnail) const {
  if (!scenario_.thumbnail_log) return;
  const nlohmann::ordered_json line{{"operation", operation}, {"thumbnail", thumbnail}};
  std::ofstream(*scenario_.thumbnail_log, std::ios::app) << line.dump() << '\n';
}

// ----- Shell icons -----

WinResult<LoadedIcon> SimulatedDesktop::load_file_icon(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("load_file_icon", narrow(path))) return *fault;
  for (std::size_t i = 0; i < scenario_.icons.size(); ++i) {
    const SimIcon& icon = scenario_.icons[i];
    if (!same_path(icon.path, path)) continue;
    const IconHandle handle = ++next_icon_;
    open_icons_[handle] = OpenIcon{i};
    return LoadedIcon{handle, icon.has_colour, icon.has_mask};
  }
  return win_error(win_code::file_not_found);
}

WinResult<IconBitmapSize> SimulatedDesktop::colour_bitmap_size(IconHandle icon) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("colour_bitmap_size", icon)) return *fault;
  auto it = open_icons_.find(icon);
  if (it == open_icons_.end()) return win_error(win_code::invalid_handle);
  const SimIcon& data = scenario_.icons[it->second.icon_index];
  if (!data.has_colour) return win_error(win_code::invalid_handle);
  return IconBitmapSize{data.width, data.height};
}

WinResult<std::vector<std::uint8_t>> SimulatedDesktop::read_colour_pixels(IconHandle icon, std::int32_t width,
                                                                          std::int32_t height) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("read_colour_pixels", icon)) return *fault;
  auto it = open_icons_.find(icon);
  if (it == open_icons_.end()) return win_error(win_code::invalid_handle);
  const SimIcon& data = scenario_.icons[it->second.icon_index];
  if (!data.has_colour || width <= 0 || height <= 0 || width != std::abs(data.width) ||
      height != std::abs(data.height))
    return win_error(win_code::invalid_parameter);
  const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // Rows the icon does not have make the read come up short.
  if (data.bgra.size() < wanted) return win_error(win_code::invalid_parameter);
  return std::vector<std::uint8_t>(data.bgra.begin(),
                                   data.bgra.begin() + static_cast<std::ptrdiff_t>(wanted));
}

void SimulatedDesktop::release_icon(IconHandle icon) {
  std::lock_guard lock(mutex_);
  (void)enter("release_icon", icon);
  open_icons_.erase(icon);
}

// ----- Shell execute and known folders -----

WinResult<std::u16string> SimulatedDesktop::known_folder(KnownFolder folder) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("known_folder", std::to_string(static_cast<int>(folder)))) return *fault;
  auto it = scenario_.known_folders.find(folder);
  if (it == scenario_.known_folders.end()) return win_error(win_code::file_not_found);
  return it->second;
}

// ----- Registry -----

// A key handle: every call goes back through the desktop's lock, so the key
// may outlive the key's own removal (its calls then fail as on Windows).
class SimulatedDesktop::OpenKey final : public RegistryKey {
 public:
  OpenKey(SimulatedDesktop& desktop, KeyId id, std::u16string path)
      : desktop_(desktop), id_(std::move(id)), path_(std::move(path)) {}

  WinStatus set_text(const std::u16string& name, const std::u16string& value) override {
    std::lock_guard lock(desktop_.mutex_);
    if (auto fault = desktop_.enter("set_text", narrow(path_) + "," + narrow(name))) return *fault;
    return desktop_.set_value(id_, SimRegistryValue{name, value});
  }
  WinStatus set_binary(const std::u16string& name, const std::vector<std::uint8_t>& value) override {
    std::lock_guard lock(desktop_.mutex_);
    if (auto fault = desktop_.enter("set_binary", narrow(path_) + "," + narrow(name))) return *fault;
    return desktop_.set_value(id_, SimRegistryValue{name, value});
  }
  WinStatus delete_value(const std::u16string& name) override {
    std::lock_guard lock(desktop_.mutex_);
    if (auto fault = desktop_.enter("delete_value", narrow(path_) + "," + narrow(name))) return *fault;
    return desktop_.delete_value(id_, name);
  }

 private:
  SimulatedDesktop& desktop_;
  KeyId id_;
  std::u16string path_;
};

SimulatedDesktop::KeyId SimulatedDesktop::key_id(RegistryRoot root, const std::u16string& path) {
  return {static_cast<int>(root), folded(path)};
}

const SimRegistryValue* SimulatedDesktop::stored_value(RegistryRoot root, const std::u16string& key,
                                                       const std::u16string& name) const {
  auto found = registry_.find(key_id(root, key));
  if (found == registry_.end()) return nullptr;
  auto value = found->second.values.find(folded(name));
  return value == found->second.values.end() ? nullptr : &value->second;
}

// A key removed while it was open takes no more values (Windows answers a
// deleted key's handle with "illegal operation"; "not found" is close enough).
WinStatus SimulatedDesktop::set_value(const KeyId& key, SimRegistryValue value) {
  auto found = registry_.find(key);
  if (found == registry_.end()) return win_error(win_code::file_not_found);
  auto name = folded(value.name);
  found->second.values[name] = std::move(value);
  return {};
}

WinStatus SimulatedDesktop::delete_value(const KeyId& key, const std::u16string& name) {
  auto found = registry_.find(key);
  if (found == registry_.end() || found->second.values.erase(folded(name)) == 0)
    return win_error(win_code::file_not_found);
  return {};
}

WinResult<std::unique_ptr<RegistryKey>> SimulatedDesktop::open_key(RegistryRoot root,
                                                                   const std::u16string& key) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("open_key", narrow(key))) return *fault;
  auto id = key_id(root, key);
  auto found = registry_.find(id);
  if (found == registry_.end()) return win_error(win_code::file_not_found);
  return std::unique_ptr<RegistryKey>(std::make_unique<OpenKey>(*this, std::move(id), found->second.path));
}

std::optional<SimRegistryValue> SimulatedDesktop::registry_value(RegistryRoot root, const std::u16string& key,
                                                                 const std::u16string& name) const {
  std::lock_guard lock(mutex_);
  const SimRegistryValue* value = stored_value(root, key, name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

bool SimulatedDesktop::registry_key_exists(RegistryRoot root, const std::u16string& key) const {
  std::lock_guard lock(mutex_);
  return registry_.contains(key_id(root, key));
}

void SimulatedDesktop::set_registry_value(RegistryRoot root, const std::u16string& key,
                                          SimRegistryValue value) {
  std::lock_guard lock(mutex_);
  auto& stored = registry_[key_id(root, key)];
  if (stored.path.empty()) stored.path = key;
  auto name = folded(value.name);
  stored.values[name] = std::move(value);
}

void SimulatedDesktop::remove_registry_key(RegistryRoot root, const std::u16string& key) {
  std::lock_guard lock(mutex_);
  registry_.erase(key_id(root, key));
}

// ----- Global shortcuts -----

// The combination a text names, the way the system sees it: the modifiers and
// the key, with a function key by its number (Ctrl+F05 is Ctrl+F5).
std::optional<std::string> SimulatedDesktop::combination_key(const std::string& text) const {
  auto parsed = model::parse_shortcut(text);
  if (!parsed) return std::nullopt;
  std::string key;
  for (model::Modifier modifier : model::kAllModifiers) {
    if (parsed.value().modifiers.contains(modifier)) {
      key += model::modifier_name(modifier);
      key += '+';
    }
  }
  const auto& pressed = parsed.value().key;
  key += pressed.kind == model::ShortcutKeyKind::kFunction ? "F" + std::to_string(pressed.function_number)
                                                           : pressed.text;
  return key;
}

bool SimulatedDesktop::held_elsewhere(const std::string& key) const {
  return taken_elsewhere_.count(key) != 0;
}

Result<std::uint32_t> SimulatedDesktop::shortcut_id(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("shortcut_id", text)) return make_error(fault->message);
  auto key = combination_key(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  return fnv1a(*key);
}

WinStatus SimulatedDesktop::register_shortcut(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("register_shortcut", text)) return *fault;
  auto key = combination_key(text);
  if (!key) return win_error(win_code::invalid_parameter);
  if (held_elsewhere(*key) || registered_shortcuts_.count(*key) != 0)
    return win_error(win_code::hotkey_already_registered);
  registered_shortcuts_.emplace(*key, text);
  return {};
}

WinStatus SimulatedDesktop::unregister_shortcut(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("unregister_shortcut", text)) return *fault;
  auto key = combination_key(text);
  if (!key || registered_shortcuts_.erase(*key) == 0) return win_error(win_code::invalid_parameter);
  return {};
}

void SimulatedDesktop::set_handler(ShortcutHandler handler, MainThreadPoster post) {
  std::lock_guard lock(mutex_);
  (void)enter("set_handler", "");
  shortcut_handler_ = std::move(handler);
  post_to_main_ = std::move(post);
}

Status SimulatedDesktop::press_shortcut(const std::string& text) {
  auto key = combination_key(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  ShortcutHandler handler;
  MainThreadPoster post;
  {
    std::lock_guard lock(mutex_);
    if (registered_shortcuts_.count(*key) == 0)
      return make_error("The shortcut " + text + " is not registered.");
    handler = shortcut_handler_;
    post = post_to_main_;
  }
  const std::uint32_t id = fnv1a(*key);
  auto& d = *deliveries_;
  auto held = std::make_shared<HeldShortcut>();
  {
    std::lock_guard lock(d.mutex);
    // The key is down already: the system repeats nothing.
    if (d.held.count(*key) != 0) return {};
    d.held.emplace(*key, held);
    // Threads of earlier presses that have ended are joined here, so a long run
    // keeps none of them.
    std::erase_if(d.threads, [](ShortcutDeliveries::Delivery& delivery) {
      if (!delivery.done->load()) return false;
      delivery.thread.join();
      return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Each press has its own thread, which delivers the release once the press
    // has returned and the key is let go. The desktop's lock is not held then.
    d.threads.push_back(
        {std::thread([&d, held, handler, id, done] {
           try {
             std::unique_lock wait(d.mutex);
             d.changed.wait(wait, [&] { return (held->press_returned && held->released) || d.stopping; });
             const bool deliver = held->press_returned && held->released;
             wait.unlock();
             if (deliver && handler) handler(id, ShortcutEvent::released);
           } catch (...) {
             // The handler's own failure ends only this delivery.
           }
           {
             std::lock_guard counted(d.mutex);
             if (held->released) --d.releasing;
           }
           done->store(true);
           d.changed.notify_all();
         }),
         done});
  }
  auto press = [&d, held, handler, id] {
    try {
      if (handler) handler(id, ShortcutEvent::pressed);
    } catch (...) {
      // The handler's own failure ends only this delivery.
    }
    {
      std::lock_guard lock(d.mutex);
      held->press_returned = true;
    }
    d.changed.notify_all();
  };
  if (!post) {
    press();
  } else if (!post(press)) {
    std::lock_guard lock(d.mutex);
    held->press_returned = true;
    d.changed.notify_all();
  }
  return {};
}

Status SimulatedDesktop::release_shortcut(const std::string& text) {
  auto key = combination_key(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  auto& d = *deliveries_;
  {
    std::lock_guard lock(d.mutex);
    auto found = d.held.find(*key);
    if (found == d.held.end()) return make_error("The shortcut " + text + " is not held.");
    found->second->released = true;
    ++d.releasing;
    d.held.erase(found);
  }
  d.changed.notify_all();
  return {};
}

void SimulatedDesktop::wait_for_shortcut_deliveries() {
  auto& d = *deliveries_;
  std::unique_lock wait(d.mutex);
  d.changed.wait(wait, [&] { return d.releasing == 0; });
}

Status SimulatedDesktop::take_shortcut_elsewhere(const std::string& text) {
  auto key = combination_key(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  std::lock_guard lock(mutex_);
  if (registered_shortcuts_.count(*key) != 0) return make_error("This program holds " + text + ".");
  if (!taken_elsewhere_.insert(*key).second)
    return make_error("Another application holds " + text + " already.");
  return {};
}

Status SimulatedDesktop::free_shortcut_elsewhere(const std::string& text) {
  auto key = combination_key(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  std::lock_guard lock(mutex_);
  if (taken_elsewhere_.erase(*key) == 0) return make_error("No other application holds " + text + ".");
  return {};
}

std::vector<std::string> SimulatedDesktop::registered_shortcuts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(registered_shortcuts_.size());
  for (const auto& [key, text] : registered_shortcuts_) texts.push_back(text);
  return texts;
}

// ----- Controller pads -----

WinResult<PadState> SimulatedDesktop::pad_state(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("pad_state", std::int64_t{index})) return *fault;
  if (index >= controller_pad_count) return win_error(win_code::invalid_parameter);
  if (!scenario_.pads[index].connected) return win_error(win_code::device_not_connected);
  return scenario_.pads[index].state;
}

}  // namespace zorvane::platform::sim
