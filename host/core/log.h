// The log file: one file, keep-one rotation, one record per line.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessalind {

enum class LogLevel { Trace = 1, Debug = 2, Info = 3, Warn = 4, Error = 5 };

inline constexpr uint64_t kLogMaxBytes = 2'000'000;

// "[2026-03-01][14:05:09][webview][ERROR] message\n" with the time in UTC. Carriage returns and line feeds
// in the target or message are written as \r and \n, so no record can begin a line of its own.
std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message);

// Page levels 1 (trace) to 5 (error); anything else is none.
bool log_level_from_page(int64_t n, LogLevel* out);

class LogFile {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // Creates the folder with its parents and opens the file for appending; a file already at the limit is
  // begun afresh. Returns an error text, or empty on success.
  std::string open(const std::filesystem::path& folder, const std::string& file_name,
                   uint64_t max_bytes = kLogMaxBytes);

  // Writes one record; Trace and Debug are dropped. Returns false when the file cannot be written.
  bool write(LogLevel level, std::string_view target, std::string_view message);
  bool write_line(std::string_view line);

  const std::filesystem::path& path() const { return path_; }
  uint64_t size() const { return size_; }

 private:
  bool rotate();

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t max_ = kLogMaxBytes;
};

}  // namespace tessalind
