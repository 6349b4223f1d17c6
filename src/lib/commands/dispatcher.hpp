#pragma once

// The program's command dispatcher: every page command reaches the native side
// through invoke_handler, which finds the command by its exact name, reads its
// arguments, runs its handler and answers once. Each feature adds its commands
// to the one table.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "lib/commands/task_runtime.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/invocation.hpp"

namespace zorvane::lib {

// A reply already written as compact JSON (records with a fixed key order and
// float text are written by their own writers).
struct JsonReply {
  std::string compact;
};

JsonReply reply_null();
JsonReply reply_value(const nlohmann::json& value);
JsonReply reply_raw(std::string compact_json);

using CommandResult = Result<JsonReply>;

struct CommandCall {
  shell::App& app;
  const shell::CommandArgs& args;
  // The label of the window whose page sent the command.
  const std::string& window_label;
};

// Reads its arguments through call.args first (a failed read answers the
// invalid-args text and nothing runs), then acts. A handler's message is the
// page's rejection text; an exception that escapes answers with its message.
using CommandFn = std::function<CommandResult(const CommandCall& call)>;

enum class CommandRuns {
  main_thread,  // to completion inside invoke_handler
  task,         // on the asynchronous runtime, detached
};

class CommandTable {
 public:
  struct Entry {
    CommandRuns runs = CommandRuns::main_thread;
    CommandFn handler;
  };

  // A name is added once; adding it again is a programming error and throws.
  void add(std::string name, CommandRuns runs, CommandFn handler);
  // Byte for byte, case-sensitive: no trimming, prefixes or aliases.
  const Entry* find(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

class Dispatcher {
 public:
  explicit Dispatcher(CommandTable table, std::size_t task_workers = 2);

  // True for every name of the table, whatever the outcome; false (and the
  // invocation left alone) for any other name.
  bool invoke_handler(shell::App& app, shell::Invocation& invocation);

  const CommandTable& table() const { return table_; }

 private:
  TaskRuntime& runtime();

  CommandTable table_;
  std::size_t task_workers_;
  std::once_flag runtime_once_;
  std::unique_ptr<TaskRuntime> runtime_;
};

// Runs one command: reads, handles and answers through the invocation's
// responder. Exposed so that tasks and tests share the one path.
void run_command(shell::App& app, const CommandTable::Entry& entry, shell::Invocation& invocation);

}  // namespace zorvane::lib
