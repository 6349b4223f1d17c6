/*
 * Runs child processes through posix_spawn and reports failures as Windows error codes. Both entry
 * points go through start: spawn returns the pid at once and leaves the reaping to a detached
 * thread, while run_and_wait gives the child two pipes, drains them until both close and then
 * waits for the exit. One deadline covers both phases, and a child that breaks the time or output
 * limit is killed with its process group and reaped before the error is returned.
 */
#include "platform/posix/posix_child_processes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/unicode_units.hpp"

extern char** environ;

namespace zorvane::platform {

namespace {

// Errors without a case of their own, such as EMFILE from pipe2, come out as invalid_parameter.
std::uint32_t win_code_of_errno(int error) {
  switch (error) {
    case ENOENT:
      return win_code::file_not_found;
    case ENOTDIR:
      return win_code::path_not_found;
    case EACCES:
    case EPERM:
      return win_code::access_denied;
    case ENOEXEC:
      return win_code::bad_exe_format;
    case ENOMEM:
      return win_code::not_enough_memory;
    default:
      return win_code::invalid_parameter;
  }
}

// A pipe end closed on every path out.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Close-on-exec keeps the original descriptors out of every child. The copies dup2 makes on 1 and
// 2 lack the flag, so those survive. A write end leaked into another child would hold back end of
// file here.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  return true;
}

// argv and envp kept alive for posix_spawn.
struct SpawnStrings {
  std::vector<std::string> storage;
  std::vector<char*> pointers;
  // The pointers lead into storage, so neither storage nor this object may change or move between
  // finish and the spawn.
  char** finish() {
    pointers.clear();
    for (auto& text : storage) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers.data();
  }
};

// The first entry wins when the inherited environment repeats a name, and an extra value then
// replaces it in place. With PATH=/bin inherited and PATH=/opt extra, the child gets one PATH=/opt
// at the old position.
SpawnStrings environment_with(const std::vector<std::pair<std::u16string, std::u16string>>& extra) {
  std::map<std::string, std::string> variables;
  std::vector<std::string> order;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    const auto equals = text.find('=');
    std::string name = text.substr(0, equals);
    if (variables.emplace(name, text).second) order.push_back(name);
  }
  for (const auto& [name, value] : extra) {
    std::string key = platform::utf8_from_units(name);
    if (variables.find(key) == variables.end()) order.push_back(key);
    variables[key] = key + "=" + platform::utf8_from_units(value);
  }
  SpawnStrings out;
  for (const auto& name : order) out.storage.push_back(variables[name]);
  return out;
}

struct Started {
  pid_t pid = -1;
  int error = 0;
};

// A descriptor of -1 leaves that output shared with this process, and a null envp passes the
// environment on unchanged.
Started start(const std::u16string& executable, const std::vector<std::u16string>& arguments, char** envp,
              int stdout_fd, int stderr_fd) {
  SpawnStrings argv;
  argv.storage.push_back(platform::utf8_from_units(executable));
  for (const auto& argument : arguments) argv.storage.push_back(platform::utf8_from_units(argument));
  char** argv_pointers = argv.finish();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input gets end of file at once instead of waiting on this process's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that ending it also ends what it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's pid, which is what lets end_child signal
  // -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  Started started;
  // posix_spawn returns the error number itself and need not set errno. The executable is taken as
  // a path, with no search through PATH.
  started.error = ::posix_spawn(&started.pid, argv.storage[0].c_str(), &actions, &attributes, argv_pointers,
                                envp != nullptr ? envp : environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// Call this only while the child is unreaped: after that the system may give its pid to another
// process. The wait may block because SIGKILL cannot be ignored.
void end_child(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

WinResult<std::uint32_t> PosixChildProcesses::spawn(const std::u16string& executable,
                                                    const std::vector<std::u16string>& arguments,
                                                    const SpawnOptions& /*options*/) {
  // A Linux child has no console window to hide, so the options change nothing here.
  const Started started = start(executable, arguments, nullptr, -1, -1);
  if (started.error != 0) return win_error(win_code_of_errno(started.error));
  // Not waited for: a thread of its own reaps it so no zombie is left.
  std::thread([pid = started.pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<std::uint32_t>(started.pid);
}

// A grandchild that inherited an output keeps its pipe open, so the call can last beyond the
// child's own exit, up to the time limit.
RunResult PosixChildProcesses::run_and_wait(const RunRequest& request) {
  Fd out_read, out_write, err_read, err_write;
  if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write))
    return win_error(win_code_of_errno(errno));
  SpawnStrings environment = environment_with(request.extra_environment);
  const Started started =
      start(request.executable, request.arguments, environment.finish(), out_write.fd, err_write.fd);
  // The parent's write ends must go before reading starts, or the pipes would still have a writer
  // and never reach end of file.
  out_write.reset();
  err_write.reset();
  if (started.error != 0) return win_error(win_code_of_errno(started.error));

  const auto deadline = std::chrono::steady_clock::now() + request.time_limit;
  RunOutcome outcome;
  std::string* buffers[2] = {&outcome.standard_output, &outcome.standard_error};
  Fd* ends[2] = {&out_read, &err_read};
  char chunk[65536];
  // Both pipes are drained together, so a child that fills one while we wait
  // on the other cannot block.
  while (out_read.fd >= 0 || err_read.fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Whole milliseconds are counted, so a remainder of 0.4 ms already is a timeout.
    if (left.count() <= 0) {
      end_child(started.pid);
      return win_error(win_code::timeout);
    }
    pollfd fds[2];
    nfds_t count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (ends[i]->fd < 0) continue;
      fds[count] = pollfd{ends[i]->fd, POLLIN, 0};
      which[count++] = i;
    }
    // The cap of 1000 ms keeps the value within an int; the loop then looks at the deadline again.
    const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      end_child(started.pid);
      return win_error(win_code_of_errno(errno));
    }
    for (nfds_t k = 0; k < count; ++k) {
      // A hang-up without data also sets revents, and the read below then returns 0 and closes
      // that end.
      if (fds[k].revents == 0) continue;
      const int i = which[k];
      std::string& buffer = *buffers[i];
      // Never more than limit + 1 bytes: enough to know the limit was passed.
      const std::size_t room = request.output_limit + 1 - buffer.size();
      // With a limit of 100 and 98 bytes held, room is 3; reading all 3 gives 101 and ends the
      // child. Room is at least 1 here, so a result of 0 does mean end of file.
      const ssize_t got = ::read(ends[i]->fd, chunk, std::min(room, sizeof chunk));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ends[i]->reset();
        continue;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
      if (buffer.size() > request.output_limit) {
        end_child(started.pid);
        return win_error(win_code::not_enough_memory);
      }
    }
  }
  // Both outputs are closed; the child may still be finishing.
  int status = 0;
  while (true) {
    // WNOHANG keeps the deadline in force for a child that closed its outputs but runs on.
    const pid_t done = ::waitpid(started.pid, &status, WNOHANG);
    if (done == started.pid) break;
    if (done < 0 && errno != EINTR) return win_error(win_code_of_errno(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      end_child(started.pid);
      return win_error(win_code::timeout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9, gives 137.
  if (WIFEXITED(status))
    outcome.exit_code = static_cast<std::uint32_t>(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    outcome.exit_code = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return outcome;
}

}  // namespace zorvane::platform
