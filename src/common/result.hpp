#pragma once

// Errors cross module boundaries as values: a Result holds either a value or an
// owned English message. Inside a module an error may carry more than its text
// (an OS error code, say): TypedResult keeps such an error whole, and
// to_result() folds it into its message at the boundary. Exceptions stay
// inside a module.

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorvane {

// The message of a failed operation, kept apart from T so that Result<std::string>
// stays unambiguous.
struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class Result;

// A value, or an error of type E (which has a `message`).
template <typename T, typename E>
class [[nodiscard]] TypedResult {
 public:
  TypedResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  TypedResult(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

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
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }
  E take_error() && { return std::get<1>(std::move(state_)); }
  // Hands the outcome across a module boundary, the error reduced to its text.
  Result<T> to_result() &&;

 private:
  std::variant<T, E> state_;
};

// Success carries nothing.
template <typename E>
class [[nodiscard]] TypedResult<void, E> {
 public:
  TypedResult() = default;
  TypedResult(E error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  const E& error() const {
    assert(!ok());
    return *error_;
  }
  E take_error() && { return std::move(*error_); }
  Result<void> to_result() &&;

 private:
  std::optional<E> error_;
};

// The result of an operation whose failure is a message only; error() is that text.
template <typename T>
class [[nodiscard]] Result : public TypedResult<T, Error> {
  using Base = TypedResult<T, Error>;

 public:
  using Base::Base;
  Result() requires std::is_void_v<T>
  = default;

  const std::string& error() const { return Base::error().message; }
};

using Status = Result<void>;

template <typename T, typename E>
Result<T> TypedResult<T, E>::to_result() && {
  if (ok()) return std::get<0>(std::move(state_));
  return make_error(std::get<1>(state_).message);
}

template <typename E>
Result<void> TypedResult<void, E>::to_result() && {
  if (ok()) return {};
  return make_error(error_->message);
}

}  // namespace zorvane
