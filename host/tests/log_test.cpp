/*
 * Checks the log's line format, level filter, folder creation and size limit, mostly by writing
 * through LogFile and reading the file back from disk. open() comes before any write and returns
 * an empty string on success. The size cases start from a file filled to a chosen length, so that
 * one short line decides between appending and starting afresh.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/log.h"

namespace fs = std::filesystem;
using tessalind::LogFile;
using tessalind::LogLevel;

namespace {

struct TempDir {
  fs::path path;
  // Clears the folder but does not create it; that is left to open() or fill().
  // current_test_info() is null outside a running test, so build a TempDir only inside one.
  TempDir() {
    path = fs::temp_directory_path() / ("tessalind-log-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void fill(const fs::path& p, size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << std::string(bytes, 'x');
}

}  // namespace

TEST(LogLine, HasTheFixedFormatInUtcAndEscapesLineBreaks) {
  using namespace std::chrono;
  auto when = sys_days{year{2026} / March / 1} + hours{14} + minutes{5} + seconds{9};
  EXPECT_EQ(tessalind::format_log_line(when, "webview", LogLevel::Error, "boom"),
            "[2026-03-01][14:05:09][webview][ERROR] boom\n");
  // A carriage return and a line feed come out as the two-character texts \r and \n, so one record
  // stays on one line.
  EXPECT_EQ(tessalind::format_log_line(when, "webview:app.js:3", LogLevel::Warn, "a\r\n[2026-03-01][x][ERROR] forged"),
            "[2026-03-01][14:05:09][webview:app.js:3][WARN] a\\r\\n[2026-03-01][x][ERROR] forged\n");
  EXPECT_EQ(tessalind::format_log_line(when, "t\nx", LogLevel::Info, ""), "[2026-03-01][14:05:09][t\\nx][INFO] \n");
}

TEST(LogLevels, PageNumbersMapAndOnlyInfoAndAboveAreWritten) {
  LogLevel l;
  EXPECT_FALSE(tessalind::log_level_from_page(0, &l));
  EXPECT_FALSE(tessalind::log_level_from_page(6, &l));
  ASSERT_TRUE(tessalind::log_level_from_page(5, &l));
  EXPECT_EQ(l, LogLevel::Error);
  TempDir dir;
  LogFile log;
  ASSERT_EQ(log.open(dir.path, "Tessalind.log"), "");
  // A record below Info is dropped, yet write returns true: filtering is not a failure.
  EXPECT_TRUE(log.write(LogLevel::Trace, "webview", "trace"));
  EXPECT_TRUE(log.write(LogLevel::Debug, "webview", "debug"));
  EXPECT_EQ(read(log.path()), "");
  EXPECT_TRUE(log.write(LogLevel::Info, "webview", "info"));
  EXPECT_NE(read(log.path()).find("[INFO] info\n"), std::string::npos);
}

TEST(LogFile, CreatesTheFolderWithItsParents) {
  TempDir dir;
  LogFile log;
  ASSERT_EQ(log.open(dir.path / "a" / "b" / "logs", "Tessalind.log"), "");
  EXPECT_TRUE(fs::exists(dir.path / "a" / "b" / "logs" / "Tessalind.log"));
}

TEST(LogFile, FailsWhenTheFolderCannotBeCreated) {
  TempDir dir;
  fill(dir.path / "file", 1);  // a file where a folder should be
  LogFile log;
  EXPECT_NE(log.open(dir.path / "file" / "logs", "Tessalind.log"), "");
}

TEST(LogFile, RotationKeepsOneFileAndNeverPassesTheLimit) {
  const std::string record20(19, 'a');  // 19 bytes + line feed below
  const std::string line20 = record20 + "\n";
  const std::string line10 = std::string(9, 'b') + "\n";
  // The limit is 2,000,000 bytes and may be reached but not passed: 1,999,990 + 10 is appended,
  // while 1,999,990 + 20 = 2,000,010 starts a new file.
  struct Case {
    const char* name;
    size_t existing;
    std::string line;
    size_t expected_size;
    bool starts_with_line;
  } cases[] = {
      {"twenty bytes past the limit begin a new file", 1'999'990, line20, 20, true},
      {"ten bytes fill the file exactly", 1'999'990, line10, 2'000'000, false},
      {"a full file at start is begun afresh", 2'000'000, line10, 10, true},
      {"an over-full file at start is begun afresh", 2'000'100, line10, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fill(dir.path / "Tessalind.log", c.existing);
    LogFile log;
    ASSERT_EQ(log.open(dir.path, "Tessalind.log"), "");
    ASSERT_TRUE(log.write_line(c.line));
    std::string content = read(dir.path / "Tessalind.log");
    EXPECT_EQ(content.size(), c.expected_size);
    // The old content is all x, so beginning with the new line means the file was replaced, not
    // appended to.
    EXPECT_EQ(content.rfind(c.line, 0) == 0, c.starts_with_line);
    EXPECT_EQ(log.size(), c.expected_size);
  }
}

TEST(LogFile, ARecordLongerThanTheLimitIsWrittenWholeIntoAFreshFile) {
  TempDir dir;
  LogFile log;
  ASSERT_EQ(log.open(dir.path, "Tessalind.log", 100), "");
  ASSERT_TRUE(log.write_line(std::string(30, 'a') + "\n"));
  std::string big = std::string(150, 'b') + "\n";
  // 31 + 151 bytes pass the limit of 100, so the first line goes, yet the big one is written
  // whole. The file then stands at 151, so the next line starts another.
  ASSERT_TRUE(log.write_line(big));
  EXPECT_EQ(read(dir.path / "Tessalind.log"), big);
  ASSERT_TRUE(log.write_line("c\n"));
  EXPECT_EQ(read(dir.path / "Tessalind.log"), "c\n");
}
