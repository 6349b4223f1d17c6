/*
 * Keeps the registered values in a mutex-guarded list, searched linearly by type. Entries are only
 * ever appended, so the pointers find hands out stay valid after the lock is released, for as long
 * as the registry lives.
 */
#include "shell/state.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace zorvane::shell {

std::string readable_type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // The demangled text is copied before its buffer is freed; if demangling fails, the raw name is
  // used and free gets null.
  std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
  std::free(demangled);
  return name;
}

bool StateRegistry::insert(const std::type_info& type, std::shared_ptr<void> value) {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_)
    if (entry.type == type) return false;
  entries_.push_back(Entry{type, readable_type_name(type), std::move(value)});
  return true;
}

void* StateRegistry::find(const std::type_info& type) const {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_)
    if (entry.type == type) return entry.value.get();
  return nullptr;
}

std::vector<std::string> StateRegistry::registration_order() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

}  // namespace zorvane::shell
