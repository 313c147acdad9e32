// What the host and its typesetting process say to each other on their socket: one job at a time, and
// for it page frames and then one final frame. Both sides are built together, so the frames carry no
// version. Every field is a little-endian length or number followed by its bytes; a reader refuses a
// frame that runs out or names a length past its limit.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessalind::wire {

// The socket sits at this descriptor in the typesetting process.
inline constexpr int kSocketFd = 3;
// Given only by a host in test mode: the process then honours a job's fault.
inline constexpr const char* kTestFaultsFlag = "--test-faults";
inline constexpr const char* kHostPidFlag = "--host-pid=";
inline constexpr const char* kProgramName = "tessalind-typesetter";

enum class Frame : uint8_t {
  PdfJob = 1,
  PreviewJob = 2,
  Page = 'P',         // count, page, name
  Message = 'E',      // the engine's own message
  PdfDone = 'D',      // warnings, the PDF's bytes
  PreviewDone = 'R',  // page count, names, the ten sheet numbers
  Failed = 'F',       // an internal failure's text
  NoMemory = 'M',
};

// Test-only faults, as a job names them.
inline constexpr std::string_view kFaultAbort = "abort";                   // before any work
inline constexpr std::string_view kFaultAbortAfterPage = "abortAfterPage";  // once the first page is reported

struct Job {
  Frame kind = Frame::PreviewJob;
  std::string fault;
  std::string document, print_style, resources;
  std::optional<std::string> bundle;
  double ppi = 0;
  std::vector<uint64_t> wanted;
  std::string dir;
};

// The stream ended or a frame could not be read.
struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Writer {
 public:
  explicit Writer(Frame f) { u8(static_cast<uint8_t>(f)); }
  void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u64(uint64_t v);
  void f64(double v);
  void str(std::string_view s);
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

// Writes all of `bytes`; false when the other side has gone.
bool send_all(int fd, std::string_view bytes);

class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}
  // Throws Broken at the end of the stream.
  Frame frame();
  uint8_t u8();
  uint64_t u64();
  double f64();
  std::string str(uint64_t limit = kMostBytes);
  void read(char* to, size_t n) { fill(to, n); }
  // Bytes already read from the socket and not yet taken.
  bool buffered() const { return at_ != end_; }
  // Strings and lists are refused past this: a job is never this large.
  static constexpr uint64_t kMostBytes = uint64_t{1} << 34;

 private:
  void fill(char* to, size_t n);
  int fd_;
  std::vector<char> buf_ = std::vector<char>(1 << 16);
  size_t at_ = 0, end_ = 0;
};

std::string write_job(const Job& job);
// The job after its kind byte.
Job read_job(Reader& r, Frame kind);

}  // namespace tessalind::wire
