#pragma once

// The six platform services that start-up adds to the builder, in this order:
// single-instance guard, file dialogs, process exit and restart,
// start-with-Windows registration, global shortcuts, self-updater. The guard
// acts first during the build, before any window exists.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"
#include "shell/builder.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kSingleInstanceService = "single-instance";
inline constexpr std::string_view kDialogService = "dialog";
inline constexpr std::string_view kProcessService = "process";
inline constexpr std::string_view kAutostartService = "autostart";
inline constexpr std::string_view kGlobalShortcutService = "global-shortcut";
inline constexpr std::string_view kUpdaterService = "updater";

// Called on the main thread of the first instance for every later start.
using SecondInstanceCallback = std::function<void(shell::App& app, platform::StartRequest request)>;

// Outlives the build: the guard must stay alive as long as the program runs.
struct SingleInstanceSlot {
  std::atomic<bool> handed_over{false};
  std::unique_ptr<platform::SingleInstanceGuard> guard;
};

class SingleInstanceService final : public shell::Service {
 public:
  SingleInstanceService(platform::SingleInstanceOptions options, platform::StartRequest this_start,
                        SecondInstanceCallback callback, std::shared_ptr<SingleInstanceSlot> slot);

  std::string_view name() const override { return kSingleInstanceService; }
  // In a later start: hands this start over, sets the handed-over flag and
  // fails, so that the build stops before any window exists.
  Status initialize(shell::App& app) override;

 private:
  platform::SingleInstanceOptions options_;
  platform::StartRequest this_start_;
  SecondInstanceCallback callback_;
  std::shared_ptr<SingleInstanceSlot> slot_;
};

// A service whose facility the shell or a later part of the program supplies;
// it holds its configuration and only takes its place in the order.
class ConfiguredService final : public shell::Service {
 public:
  ConfiguredService(std::string_view name, std::vector<std::string> arguments = {})
      : name_(name), arguments_(std::move(arguments)) {}
  std::string_view name() const override { return name_; }
  Status initialize(shell::App&) override { return {}; }
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  std::string_view name_;
  std::vector<std::string> arguments_;
};

// Installs the global-shortcut handler with the desktop's shortcut service.
class GlobalShortcutService final : public shell::Service {
 public:
  std::string_view name() const override { return kGlobalShortcutService; }
  Status initialize(shell::App& app) override;
};

}  // namespace zorvane::lib
