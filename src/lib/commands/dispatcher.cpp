/*
 * Maps command names to handlers and turns a page call into a resolved or rejected reply.
 * invoke_handler looks the name up and then calls run_command at once or passes it to the worker
 * runtime, so both kinds of command share one path for results, errors and exceptions.
 */
#include "lib/commands/dispatcher.hpp"

#include <exception>
#include <stdexcept>

#include "lib/core/log_service.hpp"

namespace zorvane::lib {

JsonReply reply_null() { return JsonReply{"null"}; }
JsonReply reply_value(const nlohmann::json& value) { return JsonReply{value.dump()}; }
JsonReply reply_raw(std::string compact_json) { return JsonReply{std::move(compact_json)}; }

void CommandTable::add(std::string name, CommandRuns runs, CommandFn handler) {
  auto [where, inserted] = entries_.try_emplace(std::move(name), Entry{runs, std::move(handler)});
  if (!inserted) throw std::logic_error("command added twice: " + where->first);
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

void run_command(shell::App& app, const CommandTable::Entry& entry, shell::Invocation& invocation) {
  const shell::CommandArgs args(invocation);
  try {
    // The call only borrows the app, the arguments and the window label, so a handler must not
    // keep references to them after it returns.
    CommandResult result = entry.handler(CommandCall{app, args, invocation.window_label});
    if (result.ok()) {
      invocation.responder.resolve_raw_json(std::move(result).value().compact);
    } else {
      invocation.responder.reject(result.error());
    }
  } catch (const std::exception& failure) {
    // The page hears what broke; the log keeps it for a report.
    log_error("The command " + invocation.command + " failed: " + failure.what());
    invocation.responder.reject(failure.what());
  } catch (...) {
    const std::string message = "The command " + invocation.command + " failed.";
    log_error(message);
    invocation.responder.reject(message);
  }
}

Dispatcher::Dispatcher(CommandTable table, std::size_t task_workers)
    : table_(std::move(table)), task_workers_(task_workers) {}

TaskRuntime& Dispatcher::runtime() {
  // Worker threads start with the first task command. If starting them throws, call_once leaves
  // the flag unset and the next call tries again.
  std::call_once(runtime_once_, [this] { runtime_ = std::make_unique<TaskRuntime>(task_workers_); });
  return *runtime_;
}

bool Dispatcher::invoke_handler(shell::App& app, shell::Invocation& invocation) {
  const CommandTable::Entry* entry = table_.find(invocation.command);
  if (entry == nullptr) return false;
  if (entry->runs == CommandRuns::main_thread) {
    run_command(app, *entry, invocation);
    return true;
  }
  // The task owns the whole invocation; the responder carries its answer back
  // to the main loop.
  auto moved = std::make_shared<shell::Invocation>(std::move(invocation));
  // std::function needs a copyable callable, hence the shared_ptr. The plain entry pointer holds
  // because map nodes do not move and runtime_, declared after table_, is destroyed first.
  runtime().spawn([app, entry, moved]() mutable { run_command(app, *entry, *moved); });
  return true;
}

}  // namespace zorvane::lib
