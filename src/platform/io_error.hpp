#pragma once

// Failures of operating-system calls keep their numeric code, because some
// callers must tell "not found" apart from every other failure.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zorvane::platform {

struct IoError {
  int code = 0;
  // The system's text followed by " (os error N)".
  std::string message;

  bool not_found() const noexcept;
  bool already_exists() const noexcept;
};

// The error for an errno value, with the system's wording.
IoError io_error(int code);
// "No such file or directory (os error 2)".
std::string describe_os_error(int code);

template <typename T>
class [[nodiscard]] IoResult {
 public:
  IoResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}        // NOLINT: implicit by design
  IoResult(IoError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const IoError& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, IoError> state_;
};

template <>
class [[nodiscard]] IoResult<void> {
 public:
  IoResult() = default;
  IoResult(IoError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  const IoError& error() const {
    assert(!ok());
    return *error_;
  }

 private:
  std::optional<IoError> error_;
};

using IoStatus = IoResult<void>;

}  // namespace zorvane::platform
