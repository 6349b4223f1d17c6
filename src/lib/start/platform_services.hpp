#pragma once

// The six platform services that start-up adds to the builder, in this order:
// single-instance guard, file dialogs, process exit and restart,
// start-with-Windows registration, global shortcuts, self-updater. The guard
// acts first during the build, before any window exists.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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
// The guard is taken before anything else of the start (settings, display),
// so later starts that arrive before the application exists wait here until
// it attaches. The guard's handler holds only the application's weak handle,
// so releasing the program releases the guard and joins its thread.
class SingleInstanceSlot {
 public:
  // Decides whether this start is the first: keeps the guard, or hands this
  // start over and records that (the start then ends with 0).
  Status acquire(const platform::SingleInstanceOptions& options, const platform::StartRequest& this_start,
                 SecondInstanceCallback callback);
  // Takes over a guard the program's front already holds; the later starts
  // it kept waiting come first.
  void adopt(std::shared_ptr<platform::HeldSingleInstance> held, SecondInstanceCallback callback);
  bool acquired() const { return guard_ != nullptr; }
  bool handed_over() const { return handed_over_.load(); }
  // Later starts go to this application from now on, the waiting ones first.
  void attach(const shell::App& app);
  // Closes the guard: no later start is received, the listener is joined.
  void release() { guard_.reset(); }

 private:
  struct Target {
    std::mutex mutex;
    std::optional<shell::WeakApp> app;
    std::vector<platform::StartRequest> waiting;
    SecondInstanceCallback callback;
  };
  static void deliver(const std::shared_ptr<Target>& target, const shell::WeakApp& app,
                      platform::StartRequest request);
  platform::SecondStartHandler receiver(SecondInstanceCallback callback);

  std::atomic<bool> handed_over_{false};
  std::shared_ptr<Target> target_ = std::make_shared<Target>();
  std::shared_ptr<platform::SingleInstanceGuard> guard_;
};

class SingleInstanceService final : public shell::Service {
 public:
  SingleInstanceService(platform::SingleInstanceOptions options, platform::StartRequest this_start,
                        SecondInstanceCallback callback, std::shared_ptr<SingleInstanceSlot> slot);

  std::string_view name() const override { return kSingleInstanceService; }
  // Takes the guard unless start-up already has; in a later start hands this
  // start over and fails, so that the build stops before any window exists.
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
  explicit ConfiguredService(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }
  Status initialize(shell::App&) override { return {}; }

 private:
  std::string_view name_;
};

// Starts a program with these arguments (the program's own name first) and
// does not wait for it.
using ProcessStarter =
    std::function<Status(const std::string& executable, const std::vector<std::string>& arguments)>;

// The "process" service: ends the program, or starts it again with the
// arguments of this start and then ends it.
class ProcessService final : public shell::Service {
 public:
  struct Restart {
    std::string executable;
    std::vector<std::string> arguments;  // as this process received them, its name first
    ProcessStarter start;
    // Runs before the new process starts: whatever it must take over from
    // this one (the single-instance guard first) is let go here.
    std::function<void()> let_go;
  };
  explicit ProcessService(Restart restart) : restart_(std::make_shared<Restart>(std::move(restart))) {}
  std::string_view name() const override { return kProcessService; }
  Status initialize(shell::App&) override { return {}; }

  // The restart as a callable that outlives the service list's order.
  std::function<void(const shell::App&)> restart_action() const;

 private:
  std::shared_ptr<Restart> restart_;
};

// Installs the global-shortcut handler with the desktop's shortcut service.
class GlobalShortcutService final : public shell::Service {
 public:
  std::string_view name() const override { return kGlobalShortcutService; }
  Status initialize(shell::App& app) override;
};

}  // namespace zorvane::lib
