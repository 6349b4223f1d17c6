/*
 * Writes the log through an spdlog logger with an optional standard output sink and a file sink
 * that limits its own size. Opening a LogService builds the logger but does not register it;
 * install_as_process_log puts it in spdlog's registry under a fixed name, where log_warning and
 * log_error look it up on every call. While no logger has that name, those two write to standard
 * error.
 */
#include "lib/core/log_service.hpp"

#include <spdlog/details/file_helper.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <system_error>

namespace zorvane::lib {

namespace {

constexpr const char* kLoggerName = "zorvane";

// A file sink with a hard size limit and a single generation.
class CappedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  CappedFileSink(std::filesystem::path path, std::size_t max_bytes, FileNarrower narrow)
      : path_(std::move(path)), max_bytes_(max_bytes), narrow_(std::move(narrow)) {
    std::error_code ignored;
    const auto existing = std::filesystem::file_size(path_, ignored);
    // A missing file makes file_size report an error and so counts as not full. With a limit of
    // 512000, a file of exactly 512000 bytes is removed and one of 511999 is kept.
    const bool full = !ignored && existing >= max_bytes_;
    if (full) std::filesystem::remove(path_, ignored);
    // Runs after the removal and before the open, so that a new file is narrowed before any record
    // reaches it.
    restrict_to_owner();
    // False means append: what an earlier run left stays, and its size counts towards the limit.
    file_.open(path_.native(), false);
    size_ = file_.size();
  }

 protected:
  // The base sink calls this with its mutex held, so the size and the file need no lock of their
  // own.
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    std::size_t length = formatted.size();
    // With a limit of 100 and 90 bytes written, a record of 10 still fits and one of 11 restarts
    // the file. One of 250 restarts it too and is then cut to 100.
    if (size_ + length > max_bytes_) restart();
    // A single record longer than the whole limit is cut so the file never
    // holds more than the limit.
    if (length > max_bytes_) {
      length = max_bytes_;
      formatted.resize(length);
    }
    file_.write(formatted);
    file_.flush();
    size_ += length;
  }

  void flush_() override { file_.flush(); }

 private:
  // The log tells what the user did, so only the user may read it. The sink
  // opens the file by its native (on Windows wide) name, so any folder works.
  void restrict_to_owner() {
    if (narrow_) narrow_(path_);
  }

  void restart() {
    // Closed first, because Windows generally refuses to delete a file that is still open.
    file_.close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    restrict_to_owner();
    // True truncates, so the size of 0 set below holds even if the removal failed.
    file_.open(path_.native(), true);
    size_ = 0;
  }

  std::filesystem::path path_;
  std::size_t max_bytes_;
  FileNarrower narrow_;
  std::size_t size_ = 0;
  spdlog::details::file_helper file_;
};

void fallback_write(std::string_view level, std::string_view message) {
  if (auto logger = spdlog::get(kLoggerName)) {
    // The message is passed as an argument, not as the format, so braces in it are printed as they
    // stand.
    logger->log(level == "error" ? spdlog::level::err : spdlog::level::warn, "{}", message);
    return;
  }
  // A string_view need not end in a null character, so the lengths are passed explicitly.
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(level.size()), level.data(),
               static_cast<int>(message.size()), message.data());
}

}  // namespace

Result<std::unique_ptr<LogService>> LogService::open(const LogOptions& options) {
  try {
    std::filesystem::create_directories(options.folder);
    auto file = options.folder / kLogFileName;
    std::vector<spdlog::sink_ptr> sinks;
    if (options.to_stdout) sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    sinks.push_back(std::make_shared<CappedFileSink>(file, options.max_bytes, options.narrow_file));
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::warn);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    logger->flush_on(spdlog::level::warn);
    return std::unique_ptr<LogService>(new LogService(std::move(logger), std::move(file)));
  } catch (const std::exception& failure) {
    return make_error(std::string("The log could not be opened: ") + failure.what());
  }
}

LogService::LogService(std::shared_ptr<spdlog::logger> logger, std::filesystem::path file)
    : logger_(std::move(logger)), file_(std::move(file)) {}

LogService::~LogService() {
  // A service installed later under the same name has replaced this logger in the registry and
  // must stay registered.
  if (spdlog::get(kLoggerName) == logger_) spdlog::drop(kLoggerName);
}

void LogService::warn(std::string_view message) { logger_->warn("{}", message); }
void LogService::error(std::string_view message) { logger_->error("{}", message); }
void LogService::info(std::string_view message) { logger_->info("{}", message); }
std::filesystem::path LogService::file_path() const { return file_; }

void LogService::install_as_process_log() {
  // register_logger throws if the name is taken, so the earlier holder is dropped first.
  spdlog::drop(kLoggerName);
  spdlog::register_logger(logger_);
}

void log_warning(std::string_view message) { fallback_write("warning", message); }
void log_error(std::string_view message) { fallback_write("error", message); }

}  // namespace zorvane::lib
