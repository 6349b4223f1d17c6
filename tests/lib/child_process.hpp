/*
 * Runs a program as a child and collects what it prints in one growing string. The constructor
 * forks and executes; the waiting methods share a single reader that polls the pipe and appends to
 * the string, so output is gathered only while one of them runs. Once the child has been reaped
 * its status is kept, which stops later signals and lets the exit code be asked for again.
 */
#pragma once

// Starts a program with its standard output (and error) on a pipe, so a test
// can wait for a line and for its exit code.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::lib::testing {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& command,
                        const std::vector<std::string>& environment = {}) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      // putenv keeps the pointer rather than a copy, which holds here because execv follows while
      // the strings still exist.
      for (const auto& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> argv;
      for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The write end is closed first, so a read reports end of file once no process holds the
    // child's output.
    out_ = out[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait_exit(std::chrono::seconds(5));
    }
    if (out_ >= 0) ::close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Reads output until `text` appears in it or the time is up.
  bool wait_for_output(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count())))
        return output_.find(text) != std::string::npos;
    }
    return true;
  }

  // The exit code, or none when the process did not end in time or was killed.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      // Does not block, so the loop can keep emptying the pipe; a child stuck writing to a full
      // pipe could not exit.
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = status;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      read_some(10);
    }
    while (read_some(0)) {
    }
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  void terminate() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGTERM);
  }
  void kill_now() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
  }

  const std::string& output() const { return output_; }

 private:
  bool read_some(int timeout_ms) {
    if (out_ < 0) return false;
    pollfd fd{out_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t got = ::read(out_, buffer, sizeof(buffer));
    if (got <= 0) {
      // At end of file poll returns at once, so the pause keeps the loop in wait_exit from
      // spinning.
      if (timeout_ms > 0) ::usleep(static_cast<useconds_t>(timeout_ms) * 1000);
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  // Stays -1 when no child was started; the checks for a positive value matter because kill with
  // -1 signals every process it may reach.
  pid_t pid_ = -1;
  int out_ = -1;
  std::optional<int> status_;
  std::string output_;
};

}  // namespace zorvane::lib::testing
