#pragma once

// Managed states: one value per type, registered once and looked up by type
// from any thread for the life of the application.

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace zorvane::shell {

// Thrown when code asks for a state that was never registered: a programming
// error, reported with the type's name instead of undefined behaviour.
class UnmanagedStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

std::string readable_type_name(const std::type_info& type);

class StateRegistry {
 public:
  // Registers the value unless a state of the same type exists; returns
  // whether it was registered (the first registration stays).
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    return insert(typeid(T), std::shared_ptr<void>(std::move(value)));
  }

  template <typename T>
  T* try_get() const {
    return static_cast<T*>(find(typeid(T)));
  }

  template <typename T>
  T& get() const {
    if (T* value = try_get<T>()) return *value;
    throw UnmanagedStateError("state not managed: " + readable_type_name(typeid(T)) +
                              " was never registered with the application");
  }

  // Type names in registration order.
  std::vector<std::string> registration_order() const;

 private:
  struct Entry {
    std::type_index type;
    std::string name;
    std::shared_ptr<void> value;
  };

  bool insert(const std::type_info& type, std::shared_ptr<void> value);
  void* find(const std::type_info& type) const;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace zorvane::shell
