/*
 * Keeps the simulated desktop's state in one scenario and carries out the control side's changes
 * to it, along with the lookups, fault matching and window geometry they share. Public methods
 * that touch the scenario take the mutex and then use internals that expect it to be held already.
 * A service call passes through enter, which logs it and then asks fault_for whether a scripted
 * failure replaces its answer. The Tessal's window lives beside the z-ordered window list, not in
 * it, so find checks it separately while code that walks the list passes it by.
 */
#include "platform/sim/simulated_desktop.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>

#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

namespace {

// Where the desktop parks minimised windows, with the caption-sized box it reports.
constexpr Rect kMinimisedRect{-32000, -32000, -31840, -31972};

// The right and bottom edges lie outside, so of two monitors that meet at x = 1920 only the
// right-hand one contains that column.
bool contains(const Rect& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Answers 0 for a point inside. The + 1 on the far sides follows from the excluded edges: with
// left 0 and right 1920, x = 1923 is 4 away from the last column, 1919, and so adds 16.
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

}  // namespace

// files_ is built from scenario_.files because the parameter has been moved from by then; this
// relies on scenario_ being declared before files_.
SimulatedDesktop::SimulatedDesktop(Scenario scenario)
    : scenario_(std::move(scenario)),
      deliveries_(std::make_unique<ShortcutDeliveries>()),
      files_(scenario_.files) {
  if (scenario_.tessal.process_id == 0) scenario_.tessal.process_id = scenario_.current_process_id;
  // A text that yields no combination key is kept as it stands, so it still takes up an entry.
  for (const auto& text : scenario_.shortcuts_held_elsewhere)
    taken_elsewhere_.insert(combination_key(text).value_or(text));
  // Keys whose paths differ only in letter case share one entry: their values are merged, a later
  // value of the same name replaces the earlier one, and the last spelling of the path is kept.
  for (const auto& key : scenario_.registry) {
    auto& stored = registry_[key_id(key.root, key.path)];
    stored.path = key.path;
    for (const auto& value : key.values) stored.values[folded(value.name)] = value;
  }
}

SimulatedDesktop::~SimulatedDesktop() {
  {
    // The flag is set under the deliveries' own mutex, so a thread about to wait on it cannot miss
    // the change. The lock ends with this block, before the joins, as a thread that needs it to
    // wake could otherwise never finish.
    std::lock_guard lock(deliveries_->mutex);
    deliveries_->stopping = true;
  }
  deliveries_->changed.notify_all();
  // A thread still joinable when it is destroyed ends the whole program, so each one is joined
  // here.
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

// Walks the ring from its oldest entry, so the order holds after it has wrapped; a call on window
// 42 reads as its name followed by "(42)".
std::vector<std::string> SimulatedDesktop::calls() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> joined;
  joined.reserve(calls_.ring.size());
  calls_.each([&](const LoggedCall& call) {
    joined.push_back(std::string(call.name) + "(" + call.target_text() + ")");
  });
  return joined;
}

// Counts only what the ring still holds, so the answer never exceeds call_log_limit. Order does
// not matter here, so the ring is searched as it is stored.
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

Status SimulatedDesktop::set_tessal_handle(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  if (handle == no_window) return make_error("A window handle must not be 0.");
  // Giving the Tessal the handle it already has is accepted; find would otherwise report the
  // Tessal itself as the clash.
  if (handle != scenario_.tessal.handle && find(handle) != nullptr)
    return make_error("A window with handle " + decimal(handle) + " exists already.");
  // The foreground must be compared before the old handle is overwritten, or a Tessal in the
  // foreground would leave it naming a window that no longer exists.
  if (scenario_.foreground == scenario_.tessal.handle) scenario_.foreground = handle;
  scenario_.tessal.handle = handle;
  return {};
}

Status SimulatedDesktop::open_window(SimWindow window) {
  std::lock_guard lock(mutex_);
  if (window.handle == no_window) return make_error("A window handle must not be 0.");
  if (find(window.handle) != nullptr)
    return make_error("A window with handle " + decimal(window.handle) + " exists already.");
  // Inserting at the front shifts each window's index and may move the storage, so pointers from
  // find do not outlive this. The foreground stays where it was.
  scenario_.windows.insert(scenario_.windows.begin(), std::move(window));
  return {};
}

Status SimulatedDesktop::close_window(WindowHandle window) {
  std::lock_guard lock(mutex_);
  // Checked on its own because find knows the Tessal too, while remove_window erases only from the
  // list.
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

// Acts as the user, so refuses_focus is not consulted; the maximised flag is kept. For the Tessal,
// raise finds nothing to move and only the flags and the foreground change.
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
  // A copy, since a pointer into the model could change or dangle once the mutex is released.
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

// Only faults aimed at exactly this index go; a pad_state fault without a target applies to all
// pads and stays.
void SimulatedDesktop::clear_pad_faults(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  const std::string target = std::to_string(index);
  std::erase_if(faults_,
                [&](const Fault& fault) { return fault.call == "pad_state" && fault.target == target; });
}

// The provider runs with the mutex held, so it must not call back into this desktop. An empty one
// brings the scenario's monitors back into use without moving the windows.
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
  // With handles 10, 20, 30 and 10 found last, a request for 20 is answered here without touching
  // the map.
  if (index.unique && next < items.size() && items[next].*member == key) {
    index.last = next;
    return &items[next];
  }
  auto& slots = index.slots;
  const auto at_slot = [&]() -> T* {
    const auto found = slots.find(key);
    // A remembered position may lie past the end of a list that has since shrunk, and the key is
    // compared again because another item may have moved there.
    if (found == slots.end() || found->second >= items.size()) return nullptr;
    T& candidate = items[found->second];
    if (candidate.*member != key) return nullptr;
    index.last = found->second;
    return &candidate;
  };
  if (T* known = at_slot()) return known;
  // Reached when the key moved or is absent, so asking for a missing key costs a full scan each
  // time and ends in nullptr.
  slots.clear();
  index.unique = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // emplace leaves an existing entry alone, which keeps the first of several equal keys and
    // reveals the duplicate.
    if (!slots.emplace(items[i].*member, i).second) index.unique = false;
  }
  return at_slot();
}

}  // namespace

// ----- internals (mutex held) -----

std::string SimulatedDesktop::LoggedCall::target_text() const { return number ? decimal(*number) : target; }

// The call is logged before the faults are checked, so calls scripted to fail appear in the log as
// well.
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

// Takes the first fault in the order given that matches and has no skips left. Its `after` is
// written only on a hit, so the caller's own value stands otherwise.
std::optional<WinError> SimulatedDesktop::fault_for(const char* call, const std::string& target,
                                                    std::size_t* after) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // The added comma makes the prefix end at a whole argument: target "12" matches "12,5" but not
    // "123".
    if (it->call != call) continue;
    // A target names the call's first argument alone or all of them.
    if (it->target && *it->target != target && target.rfind(*it->target + ",", 0) != 0) continue;
    // A skipped fault lets the search go on, so a later one for the same call can still hit this
    // time.
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    WinError error = it->error;
    if (after != nullptr) *after = it->after;
    // The error was copied above because erasing destroys the fault. A negative count is never
    // reduced and so never runs out.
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

const SimProcess* SimulatedDesktop::find_process(std::uint32_t process_id) {
  return slot_lookup(scenario_.processes, process_slots_, process_id, &SimProcess::id);
}

// Even this read-only lookup updates the slot index, so it too needs the mutex.
const SimWindow* SimulatedDesktop::find(WindowHandle window) const {
  return const_cast<SimulatedDesktop*>(this)->find(window);  // NOLINT: same lookup, read-only use
}

// Changes only the restored rectangles; the minimised and maximised flags stay. Without monitors
// on either side nothing moves.
void SimulatedDesktop::lay_out_windows_on(const std::vector<SimMonitor>& target) {
  const auto& source = scenario_.monitors;
  if (source.empty() || target.empty()) return;
  // The primary goes to the primary, the others to the others in their order;
  // what has no counterpart goes to the primary.
  const auto primary_of = [](const std::vector<SimMonitor>& monitors) {
    const auto it =
        std::find_if(monitors.begin(), monitors.end(), [](const SimMonitor& m) { return m.info.primary; });
    // When no monitor is marked primary, the first one stands in.
    return it == monitors.end() ? std::size_t{0} : static_cast<std::size_t>(it - monitors.begin());
  };
  const std::size_t target_primary = primary_of(target);
  std::vector<std::size_t> target_others;
  for (std::size_t i = 0; i < target.size(); ++i)
    if (i != target_primary) target_others.push_back(i);
  // Example: from A, B (primary), C to X (primary), Y, B goes to X, A to Y, and C, left without a
  // counterpart, to X.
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
    // A window belongs to the monitor nearest its centre, at distance 0 when inside; the strict
    // comparison gives a tie to the earlier monitor.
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
      // An empty source span would mean dividing by zero, so the offset from its start is kept
      // unscaled.
      if (a1 == a0) return z0 + (value - a0);
      // Example: 480 in a span of 0 to 1920 is a share of 0.25 and lands at 960 in a span of 0 to
      // 3840. The clamp comes before the cast because converting a double outside the integer's
      // range is undefined.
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

// The rotation keeps the others in order: raising C in A, B, C gives C, A, B.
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

// Picks the topmost window that is visible, not minimised and not cloaked. The leaving window is
// skipped by handle because it may still be in the list; with no candidate the foreground stays
// no_window.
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

// Minimised wins over maximised when both are set. A maximised window fills the work area of the
// monitor holding the centre of its restored rectangle, else the primary's, and keeps its restored
// rectangle if there is neither.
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

}  // namespace zorvane::platform::sim
