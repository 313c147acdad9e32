/*
 * Turns a message into one text record and appends it to a file that starts over when full.
 * write() filters by level, stamps the current time and passes the record to write_line(), which
 * calls rotate() before a record that would cross the limit. open() has to succeed first, because
 * write_line() refuses while file_ is null.
 */
#include "core/log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

namespace tessalind {

namespace {

const char* level_name(LogLevel l) {
  switch (l) {
    case LogLevel::Trace: return "TRACE";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
}

}  // namespace

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  // gmtime_r fills the caller's tm, not shared storage. Years count from 1900 and months from 0,
  // so 126 and 2 print as 2026-03.
  gmtime_r(&t, &tm);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  line += '[';
  append_escaped(line, target);
  line += "][";
  line += level_name(level);
  line += "] ";
  append_escaped(line, message);
  line += '\n';
  return line;
}

bool log_level_from_page(int64_t n, LogLevel* out) {
  if (n < 1 || n > 5) return false;
  *out = static_cast<LogLevel>(n);
  return true;
}

LogFile::~LogFile() {
  if (file_) std::fclose(file_);
}

std::string LogFile::open(const std::filesystem::path& folder, const std::string& file_name,
                          uint64_t max_bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "could not create the log folder " + folder.string() + ": " + ec.message();
  path_ = folder / file_name;
  max_ = max_bytes;
  file_ = std::fopen(path_.c_str(), "ab");
  if (!file_) return "could not open the log file " + path_.string() + ": " + std::strerror(errno);
  auto existing = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : existing;
  if (size_ >= max_ && !rotate()) return "could not begin the log file " + path_.string() + " afresh";
  return {};
}

// Deletes the old records without keeping a copy. If reopening fails, file_ stays null and later
// writes return false.
bool LogFile::rotate() {
  if (file_) std::fclose(file_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  file_ = std::fopen(path_.c_str(), "wb");
  size_ = 0;
  return file_ != nullptr;
}

bool LogFile::write_line(std::string_view line) {
  if (!file_) return false;
  // An empty file takes a record of any length, since starting over would gain no room. With max_
  // 100 and size_ 90, a 20-byte line would reach 110, so the file restarts and ends at 20.
  if (size_ > 0 && size_ + line.size() > max_ && !rotate()) return false;
  size_t n = std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
  size_ += n;
  return n == line.size();
}

bool LogFile::write(LogLevel level, std::string_view target, std::string_view message) {
  // A dropped record counts as success.
  if (level < LogLevel::Info) return true;
  return write_line(format_log_line(std::chrono::system_clock::now(), target, level, message));
}

}  // namespace tessalind
