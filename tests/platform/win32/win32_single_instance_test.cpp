#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.hpp"
#include "platform/single_instance_frames.hpp"
#include "platform/win32/owner_only_folder.hpp"
#include "platform/win32/test_programs.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_child_processes.hpp"

namespace zorvane::platform {
namespace {

// Each test its own identifier, so no test meets another's guard.
std::string identifier(const char* test) {
  return std::string("org.zorvane.test.") + test + "." + std::to_string(::GetCurrentProcessId());
}

std::wstring pipe_name(const std::string& id) {
  return L"\\\\.\\pipe\\" + win32::wide(id) + L"." + win32::current_user_sid().value();
}

struct Inbox {
  std::mutex mutex;
  std::vector<StartRequest> requests;

  SecondStartHandler handler() {
    return [this](StartRequest request) {
      std::lock_guard lock(mutex);
      requests.push_back(std::move(request));
    };
  }
  std::vector<StartRequest> received() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

std::string current_folder() {
  wchar_t folder[MAX_PATH * 4];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
  return win32::narrow(std::wstring(folder, length));
}

// A real later start: another process, as the program's second start runs.
RunResult second_start(const std::string& id, std::vector<std::u16string> arguments) {
  RunRequest request;
  request.executable = zorvane::testing::beside_this_program(u"zorvane_instance_helper.exe");
  const std::wstring wide_id = win32::wide(id);
  request.arguments = {std::u16string(wide_id.begin(), wide_id.end())};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.time_limit = std::chrono::milliseconds(20000);
  return win32::Win32ChildProcesses().run_and_wait(request);
}

TEST(Win32SingleInstance, ASecondProcessHandsItsArgumentsAndFolderOverAndEndsWithZero) {
  const std::string id = identifier("handover");
  Inbox inbox;
  auto first = acquire_single_instance({id, std::nullopt}, {{"zorvane"}, "C:\\"}, inbox.handler());
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_FALSE(first->handed_over());

  auto second = second_start(id, {u"--hidden", u"caf\u00e9", u""});
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->exit_code, 0u) << second->standard_output;
  EXPECT_TRUE(second->standard_output.starts_with("handed-over")) << second->standard_output;
  // The hand-over is acknowledged only after the handler ran.
  const auto received = inbox.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (StartRequest{{"--hidden", "caf\xC3\xA9", ""}, current_folder()}));
}

TEST(Win32SingleInstance, AfterTheFirstEndsTheNextStartIsFirstAgain) {
  const std::string id = identifier("again");
  {
    auto first = acquire_single_instance({id, std::nullopt}, {}, [](StartRequest) {});
    ASSERT_TRUE(first.ok()) << first.error();
    auto later = acquire_single_instance({id, std::nullopt}, {{"x"}, "C:\\"}, [](StartRequest) {});
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_TRUE(later->handed_over());
  }
  auto again = acquire_single_instance({id, std::nullopt}, {}, [](StartRequest) {});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again->handed_over());
}

TEST(Win32SingleInstance, IdleTricklingAndMalformedClientsNeverHoldUpARealStart) {
  const std::string id = identifier("crowd");
  Inbox inbox;
  auto first = acquire_single_instance({id, std::nullopt}, {}, inbox.handler());
  ASSERT_TRUE(first.ok()) << first.error();
  const std::wstring name = pipe_name(id);
  auto connect_client = [&name] {
    for (int attempt = 0; attempt < 100; ++attempt) {
      HANDLE pipe =
          ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe != INVALID_HANDLE_VALUE) return pipe;
      ::WaitNamedPipeW(name.c_str(), 100);
    }
    ADD_FAILURE() << "no pipe instance to connect to";
    return INVALID_HANDLE_VALUE;
  };
  // Sixteen that say nothing, one that sends a frame's length past the bound,
  // and one that announces a frame and sends a byte at a time, each well
  // inside any per-read timeout.
  std::vector<HANDLE> clients;
  for (int i = 0; i < 16; ++i) clients.push_back(connect_client());
  DWORD written = 0;
  const HANDLE oversized = connect_client();
  ::WriteFile(oversized, "\xFF\xFF\xFF\x7F", 4, &written, nullptr);
  clients.push_back(oversized);
  const HANDLE trickler = connect_client();
  clients.push_back(trickler);
  ASSERT_NE(::WriteFile(trickler, "\x40\x00\x00\x00", 4, &written, nullptr), 0);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    DWORD sent = 0;
    while (!done.load() && ::WriteFile(trickler, "Z", 1, &sent, nullptr) != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });

  auto second = second_start(id, {u"x"});
  done.store(true);
  trickle.join();
  for (HANDLE client : clients) ::CloseHandle(client);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->exit_code, 0u) << second->standard_output;
  ASSERT_EQ(inbox.received().size(), 1u);
  EXPECT_EQ(inbox.received()[0].arguments, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace zorvane::platform
