/*
 * Runs a script of file-system steps in order in one temporary folder, comparing each text answer
 * with the step's Windows answer where it has one, else the common answer.
 */
#include "platform/win32/win32_filesystem.hpp"

#include <gtest/gtest.h>

#include "platform/filesystem_steps.hpp"
#include "platform/win32/wide_temp_folder.hpp"

namespace zorvane::platform::win32 {
namespace {

TEST(Win32FileSystem, AnswersTheSettingsCodesStepsWithWindowsOwnCodes) {
  zorvane::testing::WideTempFolder folder;
  Win32FileSystem files;
  for (const auto& step : testing::script()) {
    const std::string answer = step.run(files, folder.path());
    EXPECT_EQ(answer, step.on_windows != nullptr ? step.on_windows : step.expected) << step.what;
  }
}

}  // namespace
}  // namespace zorvane::platform::win32
