#pragma once

// Guarded<T>: a value that is reached only under its lock, readers sharing it,
// one writer at a time. A writer whose scope is left by an exception may have
// left the value half changed, so the lock is then poisoned for good, and every
// later holder can see that and take its own way out.

#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace zorvane::platform {

template <typename T>
class Guarded {
 public:
  class ReadGuard {
   public:
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

    const T& operator*() const noexcept { return owner_->value_; }
    const T* operator->() const noexcept { return &owner_->value_; }
    // Whether the lock was poisoned when this guard took it.
    bool poisoned() const noexcept { return poisoned_; }

   private:
    friend class Guarded;
    explicit ReadGuard(const Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), poisoned_(owner.poisoned_.load(std::memory_order_acquire)) {}

    const Guarded* owner_;
    std::shared_lock<std::shared_mutex> lock_;
    bool poisoned_;
  };

  class WriteGuard {
   public:
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard() {
      // More exceptions in flight than at entry: this scope is being unwound.
      if (std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->poisoned_.store(true, std::memory_order_release);
      }
    }

    T& operator*() const noexcept { return owner_->value_; }
    T* operator->() const noexcept { return &owner_->value_; }
    bool poisoned() const noexcept { return poisoned_; }

   private:
    friend class Guarded;
    explicit WriteGuard(Guarded& owner)
        : owner_(&owner),
          lock_(owner.mutex_),
          poisoned_(owner.poisoned_.load(std::memory_order_acquire)),
          exceptions_at_entry_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::shared_mutex> lock_;
    bool poisoned_;
    int exceptions_at_entry_;
  };

  template <typename... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Both wait for the lock; neither refuses a poisoned one, the guard tells.
  ReadGuard read() const { return ReadGuard(*this); }
  WriteGuard write() { return WriteGuard(*this); }

  bool poisoned() const noexcept { return poisoned_.load(std::memory_order_acquire); }

 private:
  mutable std::shared_mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace zorvane::platform
