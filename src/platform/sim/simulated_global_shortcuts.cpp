// The simulated desktop's global shortcuts, some held by other applications.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "model/shortcut_normalizer.hpp"
#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

namespace {

// Hashes the text byte by byte with 32-bit FNV-1a. The product wraps modulo 2^32, which unsigned
// arithmetic defines, and empty text gives the starting value back. Both shortcut_id and
// press_shortcut hash the combination key here, so the id a handler receives equals the one
// shortcut_id returned.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

// The combination a text names, the way the system sees it: the modifiers and
// the key, with a function key by its number (Ctrl+F05 is Ctrl+F5).
std::optional<std::string> SimulatedDesktop::combination_key(const std::string& text) const {
  auto parsed = model::parse_shortcut(text);
  if (!parsed) return std::nullopt;
  std::string key;
  // The modifiers are appended in the order of kAllModifiers, not in the order typed, so two
  // spellings of one combination give the same key.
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

// Looks up a combination key, not the text a user typed, so callers pass the result of
// combination_key. It takes no lock itself: register_shortcut calls it with mutex_ held.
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
  // A combination has one holder at a time. A second registration fails even when this program
  // made the first one under another spelling.
  if (held_elsewhere(*key) || registered_shortcuts_.count(*key) != 0)
    return win_error(win_code::hotkey_already_registered);
  // The key identifies the combination, while the text is kept as given for registered_shortcuts()
  // to return.
  registered_shortcuts_.emplace(*key, text);
  return {};
}

WinStatus SimulatedDesktop::unregister_shortcut(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("unregister_shortcut", text)) return *fault;
  auto key = combination_key(text);
  // The erase goes by combination, so Ctrl+F05 removes what was registered as Ctrl+F5. A press
  // already under way keeps its own copy of the handler and still gets its release.
  if (!key || registered_shortcuts_.erase(*key) == 0) return win_error(win_code::invalid_parameter);
  return {};
}

void SimulatedDesktop::set_handler(ShortcutHandler handler, MainThreadPoster post) {
  std::lock_guard lock(mutex_);
  (void)enter("set_handler", "");
  shortcut_handler_ = std::move(handler);
  post_to_main_ = std::move(post);
}

// Copies the handler and the poster under mutex_, then works under the deliveries' own mutex. The
// two locks are never held together here, and neither is held while the handler runs, so the
// handler may call back into the desktop.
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
  // Shared by the held map, the delivery thread and the press callback, because release_shortcut
  // erases the map entry while the other two may still need the flags.
  auto held = std::make_shared<HeldShortcut>();
  {
    std::lock_guard lock(d.mutex);
    // The key is down already: the system repeats nothing.
    if (d.held.count(*key) != 0) return {};
    d.held.emplace(*key, held);
    // Threads of earlier presses that have ended are joined here, so a long run
    // keeps none of them.
    std::erase_if(d.threads, [](ShortcutDeliveries::Delivery& delivery) {
      // Only threads that have set done are joined. They take d.mutex no more after that, so
      // joining them with it held cannot deadlock.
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
             // A key let go while the pressed handler is still running sets released first; the
             // wait goes on until press_returned follows, so the handler never sees the two events
             // overlap.
             d.changed.wait(wait, [&] { return (held->press_returned && held->released) || d.stopping; });
             // Read under the lock, to tell a finished press from a wake-up caused by stopping
             // alone, which delivers nothing.
             const bool deliver = held->press_returned && held->released;
             wait.unlock();
             if (deliver && handler) handler(id, ShortcutEvent::released);
           } catch (...) {
             // The handler's own failure ends only this delivery.
           }
           {
             // Outside the try block, so a handler that throws still has its release counted off.
             // The check on released matters when stopping ends the wait: a key never let go was
             // never counted.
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
      // Set even when the handler threw or there is none; otherwise the delivery thread would go
      // on waiting after the release.
      held->press_returned = true;
    }
    d.changed.notify_all();
  };
  if (!post) {
    press();
  } else if (!post(press)) {
    // The poster refused the callback, so it will not set this flag. Without it a later release
    // would stay in d.releasing and wait_for_shortcut_deliveries would not return.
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
    // The flag, the count and the erase change under one lock. Once the entry is gone, the next
    // press of this combination starts a fresh delivery, even if this release is still on its way.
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
  // Counts only keys already let go: one still held down does not block this. The release handler
  // must not call it, since its own release is counted until it returns.
  d.changed.wait(wait, [&] { return d.releasing == 0; });
}

Status SimulatedDesktop::take_shortcut_elsewhere(const std::string& text) {
  auto key = combination_key(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  std::lock_guard lock(mutex_);
  if (registered_shortcuts_.count(*key) != 0) return make_error("This program holds " + text + ".");
  // The set refuses duplicates, so a second take of the same combination fails and leaves the
  // first in place.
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

}  // namespace zorvane::platform::sim
