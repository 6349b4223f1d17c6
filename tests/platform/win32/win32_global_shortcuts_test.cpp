/*
 * Tests the mapping from shortcut text to Windows codes without registering anything, then
 * registers real combinations on the desktop. Whether a combination is free is asked of a helper
 * process, whose exit code is 0 or the error it met; in one test the helper holds the combination
 * itself, steered through two named events. The last test injects key strokes and plays the main
 * thread's task queue, so it can hold a press back and watch the order of events.
 */
#include "platform/win32/win32_global_shortcuts.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/shortcut_normalizer.hpp"
#include "platform/win32/hot_keys.hpp"
#include "platform/win32/test_programs.hpp"
#include "platform/win32/win32_child_processes.hpp"

namespace zorvane::platform {
namespace {

// Every key name the normaliser accepts, as it writes them.
std::vector<std::string> normaliser_key_names() {
  // Gives 26 letters, 10 digits, 24 function keys and 8 named keys, 68 names in all.
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int n = 1; n <= 24; ++n) names.push_back("F" + std::to_string(n));
  for (const char* named : {"Space", "Escape", "Enter", "Tab", "Up", "Down", "Left", "Right"})
    names.emplace_back(named);
  return names;
}

// Parses the text first and maps the parsed form to Windows codes; a text that does not parse
// gives nullopt, so the callers can name it in their failure message.
std::optional<win32::HotKey> hot_key_of(const std::string& text) {
  auto parsed = model::parse_shortcut(text);
  if (!parsed) return std::nullopt;
  return win32::hot_key(parsed.value());
}

TEST(Win32HotKeys, EveryKeyTheNormaliserNamesHasItsOwnSystemCode) {
  std::set<unsigned> codes;
  for (const std::string& name : normaliser_key_names()) {
    auto key = hot_key_of("Ctrl+" + name);
    ASSERT_TRUE(key.has_value()) << name;
    // insert() reports false for a code already in the set, which would mean two different keys
    // end up as one hot key.
    EXPECT_TRUE(codes.insert(key->virtual_key).second) << name << " shares its code";
    // RegisterHotKey takes ids from 0 to 0xBFFF from an application; those from 0xC000 up are
    // meant for shared DLLs.
    EXPECT_LT(key->id(), 0xC000u) << name;
  }
}

TEST(Win32HotKeys, KeysAndModifiersGetTheDocumentedCodes) {
  struct Case {
    const char* text;
    unsigned modifiers;
    unsigned virtual_key;
  };
  // The modifiers are bits, so Shift+Super is 0x4 | 0x8 = 0xC. Function keys count up from F1 at
  // 0x70: F05 is 0x70 + 4 = 0x74 and F24 is 0x70 + 23 = 0x87. "F05" and "Esc" also check that
  // other spellings reach the same key.
  const Case cases[] = {
      {"Ctrl+A", MOD_CONTROL, 0x41},
      {"Alt+Z", MOD_ALT, 0x5A},
      {"Shift+Super+0", MOD_SHIFT | MOD_WIN, 0x30},
      {"Ctrl+Alt+F1", MOD_CONTROL | MOD_ALT, 0x70},
      {"Ctrl+F05", MOD_CONTROL, 0x74},
      {"Ctrl+F24", MOD_CONTROL, 0x87},
      {"Ctrl+Space", MOD_CONTROL, 0x20},
      {"Ctrl+Esc", MOD_CONTROL, 0x1B},
      {"Ctrl+Enter", MOD_CONTROL, 0x0D},
      {"Ctrl+Tab", MOD_CONTROL, 0x09},
      {"Ctrl+Left", MOD_CONTROL, 0x25},
      {"Ctrl+Up", MOD_CONTROL, 0x26},
      {"Ctrl+Right", MOD_CONTROL, 0x27},
      {"Ctrl+Down", MOD_CONTROL, 0x28},
      {"Ctrl+Alt+Shift+Super+Q", MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN, 0x51},
  };
  for (const Case& c : cases) {
    auto key = hot_key_of(c.text);
    ASSERT_TRUE(key.has_value()) << c.text;
    EXPECT_EQ(key->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(key->virtual_key, c.virtual_key) << c.text;
  }
}

// Combinations no desktop uses, one for each test, since ctest runs the tests
// side by side and a combination is the whole desktop's.
struct Combination {
  // The text goes to the service under test and the two numbers to the helper or its command line,
  // so all three must describe the same combination; otherwise the helper would probe a different
  // one.
  const char* text;
  unsigned modifiers;
  unsigned virtual_key;
};
// The tests below also use F20 and F21 with these modifiers, so a new test needs yet another key.
constexpr Combination kHeldHere{"Ctrl+Alt+Shift+F22", MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F22};
constexpr Combination kHeldElsewhere{"Ctrl+Alt+Shift+F23", MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F23};
constexpr Combination kLetGoFirst{"Ctrl+Alt+Shift+F19", MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F19};
constexpr Combination kLetGoSecond{"Ctrl+Alt+Shift+F18", MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F18};

// Decimal digits are ASCII, so widening them one by one is exact: Ctrl+Alt+Shift is 2 + 1 + 4,
// giving u"7", and VK_F22 gives u"133".
std::u16string number(unsigned value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Whether another process can register the combination now: 0, or its error.
std::uint32_t another_process_registers(const Combination& combination) {
  RunRequest request;
  request.executable = zorvane::testing::beside_this_program(u"zorvane_hot_key_helper.exe");
  request.arguments = {number(combination.modifiers), number(combination.virtual_key)};
  request.time_limit = std::chrono::milliseconds(20000);
  // Returns once the helper has ended. Windows drops a process's hot keys when it ends, so a probe
  // that succeeds leaves the combination free again.
  auto outcome = win32::Win32ChildProcesses().run_and_wait(request);
  EXPECT_TRUE(outcome) << outcome.error().message;
  // A helper that could not be run gives a value that is neither 0 nor the expected error, so the
  // caller's comparison fails as well.
  return outcome ? outcome.value().exit_code : 0xFFFFFFFFu;
}

TEST(Win32GlobalShortcuts, RegisteringHoldsTheCombinationUntilUnregistered) {
  const Combination& combination = kHeldHere;
  win32::Win32GlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(combination.text)) << "register";
  // Asked from outside, because a refusal inside this process could come from the service's own
  // records and would not prove that Windows holds the key.
  EXPECT_EQ(another_process_registers(combination), win_code::hotkey_already_registered);
  // The same combination under another spelling is the one already held.
  auto again = shortcuts.register_shortcut("shift+ctrl+alt+f22");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, win_code::hotkey_already_registered);

  ASSERT_TRUE(shortcuts.unregister_shortcut(combination.text));
  EXPECT_EQ(another_process_registers(combination), 0u);
  // Also shows that the helper's successful probe just before did not keep the combination.
  EXPECT_TRUE(shortcuts.register_shortcut(combination.text)) << "registers again after unregistering";
}

TEST(Win32GlobalShortcuts, LettingGoOfAllFreesEveryCombinationForAnotherProcess) {
  win32::Win32GlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(kLetGoFirst.text));
  // Two are held, so letting go of just one of them would fail one of the probes below.
  ASSERT_TRUE(shortcuts.register_shortcut(kLetGoSecond.text));
  shortcuts.unregister_all();
  EXPECT_EQ(another_process_registers(kLetGoFirst), 0u);
  EXPECT_EQ(another_process_registers(kLetGoSecond), 0u);
  // Nothing is held any more, and the service still registers.
  EXPECT_FALSE(shortcuts.unregister_shortcut(kLetGoFirst.text));
  EXPECT_TRUE(shortcuts.register_shortcut(kLetGoFirst.text));
}

TEST(Win32GlobalShortcuts, ACombinationAnotherProcessHoldsIsRefused) {
  const Combination& combination = kHeldElsewhere;
  // The process id keeps the event names of test runs side by side apart.
  const std::string suffix = std::to_string(::GetCurrentProcessId());
  const std::string ready_name = "zorvane.test.hot_key.ready." + suffix;
  const std::string quit_name = "zorvane.test.hot_key.quit." + suffix;
  // Both events exist before the helper starts. They are manual-reset and begin unset, so a signal
  // stays visible even if the other side starts waiting later.
  HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
  HANDLE quit = ::CreateEventA(nullptr, TRUE, FALSE, quit_name.c_str());
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(quit, nullptr);

  std::u16string path = zorvane::testing::beside_this_program(u"zorvane_hot_key_helper.exe");
  // The path is quoted because its folder may contain spaces: with no separate application name,
  // CreateProcessW finds the program by splitting this line. It may also write into the buffer, so
  // the string is not const.
  std::wstring command = L"\"" + std::wstring(path.begin(), path.end()) + L"\" " +
                         std::to_wstring(combination.modifiers) + L" " +
                         std::to_wstring(combination.virtual_key) + L" " +
                         std::wstring(ready_name.begin(), ready_name.end()) + L" " +
                         std::wstring(quit_name.begin(), quit_name.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process));
  // Waiting on the process too ends the wait at once if the helper exits early, instead of after
  // 20 seconds. WAIT_OBJECT_0 stands for the first handle, ready; the process ending gives
  // WAIT_OBJECT_0 + 1.
  const HANDLE ready_or_ended[] = {ready, process.hProcess};
  if (::WaitForMultipleObjects(2, ready_or_ended, FALSE, 20000) != WAIT_OBJECT_0) {
    // A helper that ended leaves its own exit code here; one still running at the time limit gives
    // 259, STILL_ACTIVE.
    DWORD failed = 0;
    ::GetExitCodeProcess(process.hProcess, &failed);
    FAIL() << "the helper never registered: " << failed;
  }

  win32::Win32GlobalShortcuts shortcuts;
  auto refused = shortcuts.register_shortcut(combination.text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, win_code::hotkey_already_registered);

  ::SetEvent(quit);
  // The registration below can succeed only after the helper has let go, so its end is awaited
  // first.
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
  // Starts as a failure, so a query that does not fill it in cannot pass for exit code 0.
  DWORD exit_code = 1;
  ::GetExitCodeProcess(process.hProcess, &exit_code);
  EXPECT_EQ(exit_code, 0u);
  EXPECT_TRUE(shortcuts.register_shortcut(combination.text)) << "free once the other process let go";
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(ready);
  ::CloseHandle(quit);
}

TEST(Win32GlobalShortcuts, TextsThatAreNoCombinationAndUnknownShortcutsAreRefused) {
  win32::Win32GlobalShortcuts shortcuts;
  // The first text has modifiers but no key, the second a key but no modifier.
  EXPECT_FALSE(shortcuts.shortcut_id("Ctrl+"));
  EXPECT_FALSE(shortcuts.shortcut_id("Space"));
  // "PageUp" is not one of the normaliser's key names, so this text fails on its key, while
  // "Ctrl+" has none.
  for (const char* text : {"Ctrl+", "Ctrl+PageUp"}) {
    auto registered = shortcuts.register_shortcut(text);
    ASSERT_FALSE(registered) << text;
    EXPECT_EQ(registered.error().code, win_code::invalid_parameter) << text;
  }
  // A well-formed combination that was never registered gets the same code as a malformed text.
  auto unknown = shortcuts.unregister_shortcut("Ctrl+Alt+Shift+F21");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, win_code::invalid_parameter);
  // The id names the combination, whatever its spelling.
  EXPECT_EQ(shortcuts.shortcut_id("Ctrl+F05").value(), shortcuts.shortcut_id("control+f5").value());
  // The key is the same in both, so the modifiers must be part of the id.
  EXPECT_NE(shortcuts.shortcut_id("Ctrl+F5").value(), shortcuts.shortcut_id("Alt+F5").value());
}

// Sends the keys as one SendInput batch in the order given, so no other input falls between them.
// The caller chooses the order: modifiers before the key when pressing, after it when releasing.
void send_keys(std::initializer_list<WORD> keys, bool up) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The desktop's own key events: one press on the main thread, its one release
// after the key is let go and the press has returned.
TEST(Win32GlobalShortcuts, APressAndItsReleaseReachTheHandler) {
  const char* text = "Ctrl+Alt+Shift+F20";
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::uint32_t, ShortcutEvent>> events;
  std::vector<std::function<void()>> main_tasks;
  const std::thread::id main_thread = std::this_thread::get_id();
  bool press_on_main = false;

  // Declared after the mutex, the condition variable and the lists, so it is destroyed before
  // them; its callbacks refer to them for as long as it lives.
  win32::Win32GlobalShortcuts shortcuts;
  // Set before the combination is registered, so no event can arrive without a handler.
  shortcuts.set_handler(
      [&](std::uint32_t id, ShortcutEvent event) {
        std::lock_guard lock(mutex);
        // Compares threads inside the handler, the one place that shows where the press is really
        // delivered.
        if (event == ShortcutEvent::pressed) press_on_main = std::this_thread::get_id() == main_thread;
        events.emplace_back(id, event);
        changed.notify_all();
      },
      [&](std::function<void()> task) {
        // Only queues the task. The test runs it later, which lets it put the release of the keys
        // before the press is handled.
        std::lock_guard lock(mutex);
        main_tasks.push_back(std::move(task));
        changed.notify_all();
        return true;
      });
  ASSERT_TRUE(shortcuts.register_shortcut(text));
  const std::uint32_t id = shortcuts.shortcut_id(text).value();

  send_keys({VK_CONTROL, VK_MENU, VK_SHIFT, VK_F20}, false);
  {
    std::unique_lock lock(mutex);
    // The predicate covers a task posted before the wait began as well as spurious wake-ups.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !main_tasks.empty(); }))
        << "no press was posted";
  }
  send_keys({VK_F20, VK_SHIFT, VK_MENU, VK_CONTROL}, true);
  // The key is up, but the press has not run yet: no release comes before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(events.empty());
    // Takes the tasks out of the shared list so that they can run after the lock is released; the
    // handler locks the same mutex, and running them under the lock would deadlock.
    tasks.swap(main_tasks);
  }
  for (auto& task : tasks) task();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= 2; }))
      << "no release";
  EXPECT_TRUE(press_on_main);
  const std::vector<std::pair<std::uint32_t, ShortcutEvent>> expected = {{id, ShortcutEvent::pressed},
                                                                         {id, ShortcutEvent::released}};
  // Comparing the whole list also catches a repeated event, a wrong id or a release ahead of its
  // press.
  EXPECT_EQ(events, expected);
  // The swap emptied this list, so anything in it now is a second press posted for the same hold.
  EXPECT_TRUE(main_tasks.empty()) << "one press per hold";
}

}  // namespace
}  // namespace zorvane::platform
