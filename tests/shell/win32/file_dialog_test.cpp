/*
 * Runs the real Windows open and save dialogs and checks what they answer: the chosen path as a
 * JSON string on OK, null on Cancel. Since run_file_dialog blocks the test's thread, a second
 * thread looks for the dialog by its title and presses the button. The fixture provides the COM
 * apartment and a temporary folder that holds one existing file.
 */
#include "shell/win32/file_dialog.hpp"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win32/wide_text.hpp"

namespace zorvane::shell::win32 {
namespace {

// Presses a button of the dialog titled `title` once it shows, as a user would.
class Presser {
 public:
  Presser(std::wstring title, int button)
      : thread_([this, title = std::move(title), button] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < end) {
            // The title is the sole search key, so each case uses its own, such as "Open ok" or
            // "Save cancel".
            HWND dialog = ::FindWindowW(nullptr, title.c_str());
            if (dialog != nullptr && ::IsWindowVisible(dialog)) {
              // Once it has settled, so the press is not taken for part of its opening.
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
              ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
              pressed_ = true;
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  // The thread writes to this object, so it has to end before the object does; the search gives up
  // after 20 seconds.
  ~Presser() { thread_.join(); }
  bool pressed() const { return pressed_; }

 private:
  // Must stay declared before thread_: members are initialised in this order, and the thread uses
  // the flag as soon as it starts.
  std::atomic<bool> pressed_{false};
  std::thread thread_;
};

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell's dialogs need a single-threaded apartment. S_FALSE, for a thread already in one,
    // also passes and also needs the matching CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    folder_ = std::filesystem::temp_directory_path() /
              ("zorvane-dialogs-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // dialog opens. "new.txt" is not created, which leaves the save case a free name.
    std::ofstream(folder_ / "notes.txt") << "notes";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    ::CoUninitialize();
  }
  std::string path(const char* name) const { return platform::win32::narrow((folder_ / name).wstring()); }

  std::filesystem::path folder_;
};

TEST_F(FileDialogs, AnswerTheChosenPathOnOkAndNothingOnCancel) {
  struct Case {
    FileDialogKind kind;
    const char* file;
    int button;
    bool chosen;
  };
  for (const Case& c : {Case{FileDialogKind::open, "notes.txt", IDOK, true},
                        Case{FileDialogKind::open, "notes.txt", IDCANCEL, false},
                        Case{FileDialogKind::save, "new.txt", IDOK, true},
                        Case{FileDialogKind::save, "new.txt", IDCANCEL, false}}) {
    const bool save = c.kind == FileDialogKind::save;
    const std::string title = std::string(save ? "Save" : "Open") + (c.button == IDOK ? " ok" : " cancel");
    FileDialogOptions options;
    options.title = title;
    options.default_path = path(c.file);
    options.filters = {FileDialogFilter{"Text", {"txt"}}, FileDialogFilter{"Everything", {"*"}}};
    Result<nlohmann::json> answer = nlohmann::json();
    {
      // Has to start before the blocking call below. Leaving the inner scope joins it, so no
      // presser is left over when the next case begins.
      Presser presser(platform::win32::wide(title), c.button);
      answer = run_file_dialog(nullptr, c.kind, options);
      EXPECT_TRUE(presser.pressed()) << title;
    }
    // Cancelling is a success with a null value, not an error.
    ASSERT_TRUE(answer) << title << ": " << answer.error();
    if (c.chosen) {
      ASSERT_TRUE(answer.value().is_string()) << title << ": " << answer.value().dump();
      EXPECT_EQ(std::filesystem::path(platform::win32::wide(answer.value().get<std::string>())),
                folder_ / c.file)
          << title;
    } else {
      EXPECT_TRUE(answer.value().is_null()) << title;
    }
  }
}

}  // namespace
}  // namespace zorvane::shell::win32
