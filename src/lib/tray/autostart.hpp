#pragma once

// Start with Windows: the entry under the user's Run key that starts the
// program at sign-in with "--hidden", its start-up approval, the command that
// switches it, and the refresh at every start while the option is on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "lib/commands/dispatcher.hpp"
#include "lib/start/platform_services.hpp"
#include "platform/registry.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::u16string_view kRunKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::u16string_view kStartupApprovedKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr std::string_view kAutostartEntryName = "Zorvane";
inline constexpr std::string_view kAutostartRefreshFailed =
    "Windows autostart registration could not be refreshed: ";

// 0x02 and eleven zero bytes: the entry is enabled in the start-up list.
std::vector<std::uint8_t> enabled_approval_value();

class AutostartRegistration {
 public:
  AutostartRegistration(std::string entry_name, std::string program_path, std::vector<std::string> arguments);

  // The Run value: the quoted program path, then the arguments, by blanks.
  std::u16string entry_text() const;
  // Writes the Run value and, when the approval key exists, the approval.
  Status add(platform::Registry& registry) const;
  // Deletes the Run value; an entry that is already gone counts as removed.
  Status remove(platform::Registry& registry) const;

  const std::string& program_path() const { return program_path_; }

 private:
  std::u16string entry_name_;
  std::string program_path_;
  std::vector<std::string> arguments_;
};

// The "autostart" service of start-up: it holds the registration.
class AutostartService final : public shell::Service {
 public:
  explicit AutostartService(std::shared_ptr<const AutostartRegistration> registration)
      : registration_(std::move(registration)) {}
  std::string_view name() const override { return kAutostartService; }
  Status initialize(shell::App&) override { return {}; }
  std::shared_ptr<const AutostartRegistration> registration() const { return registration_; }

 private:
  std::shared_ptr<const AutostartRegistration> registration_;
};

// The running executable's full path (the link /proc/self/exe names).
std::string running_executable_path();

// The setup step's refresh: while "launchAtStartup" is on, removes the entry
// and adds it again, so it names the current path and is approved; a failure
// is logged as a warning and the start goes on.
void refresh_autostart_registration(const shell::App& app, const AutostartRegistration& registration);

// "set_launch_at_startup".
void add_autostart_commands(CommandTable& table, std::shared_ptr<const AutostartRegistration> registration);

}  // namespace zorvane::lib
