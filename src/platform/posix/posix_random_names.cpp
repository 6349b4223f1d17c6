/*
 * Draws each character of a name from kAlphanumerics, using one engine seeded at construction and
 * locked while a name is made.
 */
#include "platform/posix/posix_random_names.hpp"

namespace zorvane::platform::posix {

PosixRandomNames::PosixRandomNames() : engine_(std::random_device{}()) {}

std::string PosixRandomNames::alphanumeric(std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, kAlphanumerics.size() - 1);
  std::string name(length, '\0');
  std::lock_guard lock(mutex_);
  for (char& c : name) c = kAlphanumerics[pick(engine_)];
  return name;
}

}  // namespace zorvane::platform::posix
