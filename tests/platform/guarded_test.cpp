#include "platform/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zorvane::platform {
namespace {

TEST(Guarded, AnExceptionLeavingAWriteScopePoisonsForGood) {
  Guarded<std::string> guarded("before");
  {
    auto guard = guarded.write();
    EXPECT_FALSE(guard.poisoned());
    *guard = "after";
  }
  EXPECT_FALSE(guarded.poisoned());

  EXPECT_THROW(
      {
        auto guard = guarded.write();
        guard->append(" half");
        throw std::runtime_error("failed mid-change");
      },
      std::runtime_error);
  EXPECT_TRUE(guarded.poisoned());
  EXPECT_TRUE(guarded.read().poisoned());
  EXPECT_TRUE(guarded.write().poisoned());
  // The value stays reachable, as the failing writer left it.
  EXPECT_EQ(*guarded.read(), "after half");
  EXPECT_TRUE(guarded.poisoned());
}

TEST(Guarded, ReadersAndCleanWritesNeverPoison) {
  Guarded<int> guarded(1);
  EXPECT_THROW(
      {
        auto guard = guarded.read();
        throw std::runtime_error("reader failed");
      },
      std::runtime_error);
  EXPECT_FALSE(guarded.poisoned());

  // A write scope opened and closed while another exception is already in
  // flight (a destructor during unwinding) is a clean write.
  struct WritesOnDestruction {
    Guarded<int>& target;
    ~WritesOnDestruction() { *target.write() = 2; }
  };
  EXPECT_THROW(
      {
        WritesOnDestruction writer{guarded};
        throw std::runtime_error("unwinding");
      },
      std::runtime_error);
  EXPECT_FALSE(guarded.poisoned());
  EXPECT_EQ(*guarded.read(), 2);
}

TEST(Guarded, ReadersShareTheLock) {
  Guarded<int> guarded(7);
  auto first = guarded.read();
  auto second = guarded.read();  // would dead-lock if readers excluded each other
  EXPECT_EQ(*first + *second, 14);
}

}  // namespace
}  // namespace zorvane::platform
