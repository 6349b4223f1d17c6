#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.hpp"
#include "platform/single_instance_frames.hpp"
#include "platform/win32/test_processes.hpp"
#include "platform/win32/test_programs.hpp"
#include "platform/win32/user_security.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_child_processes.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform {
namespace {

// Each test its own identifier, so no test meets another's guard.
std::string identifier(const char* test) {
  return std::string("org.zorvane.test.") + test + "." + std::to_string(::GetCurrentProcessId());
}

std::wstring pipe_name(const std::string& id) {
  return L"\\\\.\\pipe\\" + win32::wide(id) + L"." + win32::current_user_sid().value();
}

std::wstring mutex_name(const std::string& id) {
  return L"Local\\" + win32::wide(id) + L"." + win32::current_user_sid().value();
}

// The first instance, in a process of the program that the later starts run:
// a later start hands over only to a server of its own executable.
class FirstInstance {
 public:
  explicit FirstInstance(const std::string& id)
      : process_(L"\"" + win32::testing::program_folder() + L"zorvane_instance_helper.exe\" --first " +
                     win32::wide(id),
                 true) {
    if (process_.started()) ready_ = process_.read_output(true).starts_with("first");
  }
  bool ready() const { return ready_; }
  // The one request it received, a line per argument and one for the folder,
  // once it has ended.
  std::string received() {
    std::string text = process_.read_output();
    std::erase(text, '\r');
    return text;
  }

 private:
  win32::testing::StartedProcess process_;
  bool ready_ = false;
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
  FirstInstance first(id);
  ASSERT_TRUE(first.ready());

  auto second = second_start(id, {u"--hidden", u"caf\u00e9", u""});
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->exit_code, 0u) << second->standard_output;
  EXPECT_TRUE(second->standard_output.starts_with("handed-over")) << second->standard_output;
  // The hand-over is acknowledged only after the handler ran.
  EXPECT_EQ(first.received(),
            "argument:--hidden\nargument:caf\xC3\xA9\nargument:\nfolder:" + current_folder() + "\n");
}

// Wine lets a second program create the first instance of a pipe name; a
// later start must not give such a program its arguments and folder.
TEST(Win32SingleInstance, ALaterStartGivesNothingToAPipeAnotherProgramMade) {
  const std::string id = identifier("squatter");
  win32::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, mutex_name(id).c_str()));
  ASSERT_TRUE(mutex.valid());
  win32::ScopedHandle pipe(::CreateNamedPipeW(pipe_name(id).c_str(), PIPE_ACCESS_DUPLEX,
                                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                              0, nullptr));
  ASSERT_TRUE(pipe.valid());
  std::string heard;
  std::thread listener([&] {
    if (::ConnectNamedPipe(pipe.get(), nullptr) == 0 && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0)
      heard.append(buffer, got);
  });

  auto second = second_start(id, {u"--hidden", u"private-argument"});
  // Frees the listener should the later start never have connected.
  win32::ScopedHandle unblock(::CreateFileW(pipe_name(id).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
  unblock.reset();
  listener.join();
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->exit_code, 2u) << second->standard_output;
  EXPECT_NE(second->standard_output.find("The running instance could not be reached."), std::string::npos)
      << second->standard_output;
  EXPECT_EQ(heard, "");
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
  FirstInstance first(id);
  ASSERT_TRUE(first.ready());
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
  EXPECT_TRUE(first.received().starts_with("argument:x\nfolder:"));
}

}  // namespace
}  // namespace zorvane::platform
