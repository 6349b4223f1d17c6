// The simulated desktop's registry hive.

#include <algorithm>
#include <string>
#include <utility>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

// A key handle: every call goes back through the desktop's lock, so the key
// may outlive the key's own removal (its calls then fail as on Windows).
class SimulatedDesktop::OpenKey final : public RegistryKey {
 public:
  // Holds the desktop by reference, so the desktop must outlive the key. The registry entry itself
  // is looked up again by id on each call.
  OpenKey(SimulatedDesktop& desktop, KeyId id, std::u16string path)
      : desktop_(desktop), id_(std::move(id)), path_(std::move(path)) {}

  // Locks the desktop before calling its set_value, which takes no lock of its own. A fault from
  // enter() returns before anything is stored.
  WinStatus set_text(const std::u16string& name, const std::u16string& value) override {
    std::lock_guard lock(desktop_.mutex_);
    if (auto fault = desktop_.enter("set_text", log_text(path_) + "," + log_text(name))) return *fault;
    return desktop_.set_value(id_, SimRegistryValue{name, value});
  }
  WinStatus set_binary(const std::u16string& name, const std::vector<std::uint8_t>& value) override {
    std::lock_guard lock(desktop_.mutex_);
    if (auto fault = desktop_.enter("set_binary", log_text(path_) + "," + log_text(name))) return *fault;
    return desktop_.set_value(id_, SimRegistryValue{name, value});
  }
  WinStatus delete_value(const std::u16string& name) override {
    std::lock_guard lock(desktop_.mutex_);
    if (auto fault = desktop_.enter("delete_value", log_text(path_) + "," + log_text(name))) return *fault;
    return desktop_.delete_value(id_, name);
  }

 private:
  SimulatedDesktop& desktop_;
  KeyId id_;
  // Used for the text handed to enter(); lookups go by id_.
  std::u16string path_;
};

// Paths that fold to the same text share one entry, while the same path under two roots gives two
// separate keys.
SimulatedDesktop::KeyId SimulatedDesktop::key_id(RegistryRoot root, const std::u16string& path) {
  return {static_cast<int>(root), folded(path)};
}

// Takes no lock, so the caller must hold mutex_. The pointer leads into registry_ and must not be
// kept after the lock is released or the value is erased.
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
  // The folded name is the map key, while the stored value keeps the name as it was given. A later
  // write under a name that folds alike replaces both the value and its spelling.
  auto name = folded(value.name);
  found->second.values[name] = std::move(value);
  return {};
}

WinStatus SimulatedDesktop::delete_value(const KeyId& key, const std::u16string& name) {
  auto found = registry_.find(key);
  // The erase runs only when the key exists, and it returns 0 for an absent name, so a missing key
  // and a missing value give the same error.
  if (found == registry_.end() || found->second.values.erase(folded(name)) == 0)
    return win_error(win_code::file_not_found);
  return {};
}

WinResult<std::unique_ptr<RegistryKey>> SimulatedDesktop::open_key(RegistryRoot root,
                                                                   const std::u16string& key) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("open_key", log_text(key))) return *fault;
  auto id = key_id(root, key);
  auto found = registry_.find(id);
  // Opening does not create a key; set_registry_value does.
  if (found == registry_.end()) return win_error(win_code::file_not_found);
  return std::unique_ptr<RegistryKey>(std::make_unique<OpenKey>(*this, std::move(id), found->second.path));
}

// Returns a copy because the stored value may change once the lock is released. It does not go
// through enter(), so no fault can stop it.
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

// Creates the key when it is absent, unlike set_value, which reports an error for a key that is
// gone.
void SimulatedDesktop::set_registry_value(RegistryRoot root, const std::u16string& key,
                                          SimRegistryValue value) {
  std::lock_guard lock(mutex_);
  auto& stored = registry_[key_id(root, key)];
  // The first spelling of the path is kept, and keys opened later report that one.
  if (stored.path.empty()) stored.path = key;
  auto name = folded(value.name);
  stored.values[name] = std::move(value);
}

void SimulatedDesktop::remove_registry_key(RegistryRoot root, const std::u16string& key) {
  std::lock_guard lock(mutex_);
  // Erases this one entry and its values. Keys below it are entries of their own and stay.
  registry_.erase(key_id(root, key));
}

}  // namespace zorvane::platform::sim
