/*
 * Checks three Windows services against plain expectations: random names against their alphabet,
 * the clock against the portable one, and a thread's stack by filling more of it than the default
 * size holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/sized_thread.hpp"
#include "platform/win32/win32_clock.hpp"
#include "platform/win32/win32_random_names.hpp"

namespace zorvane::platform::win32 {
namespace {

TEST(Win32RandomNames, DrawsEveryLetterAndDigitAndNothingElse) {
  Win32RandomNames names;
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = names.alphanumeric(6);
    ASSERT_EQ(name.size(), 6u);
    ASSERT_EQ(name.find_first_not_of(kAlphanumerics), std::string::npos) << name;
    seen.insert(name.begin(), name.end());
  }
  // The 12,000 characters drawn make a missing one practically impossible, so equal sizes mean the
  // whole alphabet turned up.
  EXPECT_EQ(seen.size(), kAlphanumerics.size());
  EXPECT_NE(names.alphanumeric(6), names.alphanumeric(6));
}

TEST(Win32Clock, ThePreciseFileTimeIsTheWallClockCountedFrom1601) {
  Win32Clock clock;
  // Overrides just the two time sources, so precise_file_time() runs the base class's own
  // conversion.
  struct Portable : Clock {
    std::chrono::system_clock::time_point system_now() override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point steady_now() override { return std::chrono::steady_clock::now(); }
  } portable;
  const auto system = clock.precise_file_time();
  const auto expected = portable.precise_file_time();
  // Either reading may be ahead, and an unsigned difference the wrong way round would wrap.
  const auto apart = system > expected ? system - expected : expected - system;
  EXPECT_LT(apart, 10'000'000u);  // one second in 100-ns intervals
}

TEST(Win32SizedThread, TheBodyGetsTheStackItAskedFor) {
  // Far past the 1 MiB a thread gets by default.
  bool ran = false;
  auto started = run_on_sized_thread(16u << 20, "deep stack", [&ran] {
    // Volatile, so the 8 MiB are really written and read back.
    volatile char block[8u << 20];
    std::memset(const_cast<char*>(block), 1, sizeof block);
    ran = block[sizeof block - 1] == 1;
  });
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace zorvane::platform::win32
