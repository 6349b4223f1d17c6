#pragma once

// The program's log: warnings and errors only, written to standard output and
// to one file. The file never grows past its limit: when it is full at start or
// a record would take it past the limit, it is deleted and started anew, and no
// older copy is kept.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "common/result.hpp"

namespace spdlog {
class logger;
}

namespace zorvane::lib {

inline constexpr std::size_t kLogMaxBytes = 512'000;
inline constexpr const char* kLogFileName = "Zorvane.log";

// Makes a file only its owner may read, creating it empty when missing, before
// the log writes to it. None where the log's folder already keeps others out.
using FileNarrower = std::function<void(const std::filesystem::path& file)>;

struct LogOptions {
  std::filesystem::path folder;
  std::size_t max_bytes = kLogMaxBytes;
  bool to_stdout = true;
  FileNarrower narrow_file{};
};

class LogService {
 public:
  // Creates the folder and opens the file; the error says why that failed.
  static Result<std::unique_ptr<LogService>> open(const LogOptions& options);
  ~LogService();
  LogService(const LogService&) = delete;
  LogService& operator=(const LogService&) = delete;

  void warn(std::string_view message);
  void error(std::string_view message);
  void info(std::string_view message);  // below the level: dropped
  std::filesystem::path file_path() const;

  // Makes this the log that log_warning / log_error write to.
  void install_as_process_log();

 private:
  explicit LogService(std::shared_ptr<spdlog::logger> logger, std::filesystem::path file);
  std::shared_ptr<spdlog::logger> logger_;
  std::filesystem::path file_;
};

// Writes to the process log once it is open; before that, to standard error,
// so that a failure of a thread is never lost.
void log_warning(std::string_view message);
void log_error(std::string_view message);

}  // namespace zorvane::lib
