// The typesetting process: runs the host's typesetting jobs one at a time, so that an abort in the engine
// or in a library it uses ends this process and that one job, never the program. The host starts it from
// beside its own executable with the socket at descriptor 3; it ends when the host closes the socket, and
// with the host.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "typeset/book.h"
#include "typesetter/memory.h"
#include "typesetter/wire.h"

using namespace tessalind;
namespace fs = std::filesystem;

namespace {

std::mutex send_mutex;

constexpr int kTrimAfterMs = 2000;

void send_or_end(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(send_mutex);
  // Nobody is left to take the answer.
  if (!wire::send_all(wire::kSocketFd, bytes)) _exit(0);
}

void send_text(wire::Frame f, const std::string& text) {
  wire::Writer w(f);
  w.str(text);
  send_or_end(w.bytes());
}

void run_pdf(wire::Job& job) {
  std::vector<std::string> warnings;
  std::optional<fs::path> bundle;
  if (job.bundle) bundle = fs::path(*job.bundle);
  auto r = typeset::render_pdf(std::move(job.document), job.print_style, job.resources, bundle, warnings);
  if (!r) return send_text(wire::Frame::Message, r.error());
  const std::vector<uint8_t>& bytes = *r;
  wire::Writer w(wire::Frame::PdfDone);
  w.u64(warnings.size());
  for (const auto& s : warnings) w.str(s);
  w.u64(bytes.size());
  std::lock_guard<std::mutex> lock(send_mutex);
  // The bytes go straight from the engine's buffer.
  if (!wire::send_all(wire::kSocketFd, w.bytes()) ||
      !wire::send_all(wire::kSocketFd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    _exit(0);
}

void run_preview(wire::Job& job, bool abort_after_page) {
  std::optional<fs::path> bundle;
  if (job.bundle) bundle = fs::path(*job.bundle);
  auto on_page = [abort_after_page](uint64_t count, uint64_t page, const std::string& name) {
    wire::Writer w(wire::Frame::Page);
    w.u64(count);
    w.u64(page);
    w.str(name);
    send_or_end(w.bytes());
    if (abort_after_page) std::abort();
  };
  auto r = typeset::render_preview(std::move(job.document), job.print_style, job.resources, bundle, job.ppi,
                                   job.wanted, job.dir, on_page);
  if (!r) return send_text(wire::Frame::Message, r.error());
  const typeset::PreviewResult& p = *r;
  wire::Writer w(wire::Frame::PreviewDone);
  w.u64(p.page_count);
  w.u64(p.names.size());
  for (const auto& n : p.names) w.str(n);
  const typeset::Sheet& s = p.sheet;
  for (double v : {s.width, s.height, s.trim_width, s.trim_height, s.inside, s.outside, s.top, s.bottom,
                   s.safe_gutter, s.safe_edge})
    w.f64(v);
  send_or_end(w.bytes());
}

void run(wire::Job& job, bool test_faults) {
  bool fault = test_faults && !job.fault.empty();
  if (fault && job.fault == wire::kFaultAbort) std::abort();
  try {
    if (job.kind == wire::Frame::PdfJob) run_pdf(job);
    else run_preview(job, fault && job.fault == wire::kFaultAbortAfterPage);
  } catch (const std::bad_alloc&) {
    send_or_end(wire::Writer(wire::Frame::NoMemory).bytes());
  } catch (const std::exception& e) {
    send_text(wire::Frame::Failed, e.what());
  } catch (...) {
    send_text(wire::Frame::Failed, "the job stopped on an unknown failure");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool test_faults = false;
  pid_t host = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == wire::kTestFaultsFlag) test_faults = true;
    else if (a.rfind(wire::kHostPidFlag, 0) == 0) host = static_cast<pid_t>(std::atol(a.c_str() + std::strlen(wire::kHostPidFlag)));
  }
  // Ends with the host's thread that started it, which lives as long as the host's typesetting does.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (host == 0 || getppid() != host) return 0;  // started by someone else, or the host already ended
  signal(SIGPIPE, SIG_IGN);
  // An abort here is a job's error, answered to the page; it leaves no core file of a whole book behind.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  keep_freed_memory_between_jobs();

  // The host closing its end, or ending, ends this process at once, also in the middle of a job: the
  // watcher asks only for the hang-up, so requests stay for the loop below to read.
  std::thread([] {
    pollfd pfd{wire::kSocketFd, POLLRDHUP, 0};
    while (::poll(&pfd, 1, -1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }).detach();

  wire::Reader r(wire::kSocketFd);
  bool trimmed = true;
  IdleGiveBack give_back;
  for (;;) {
    // A book frees hundreds of megabytes that glibc keeps mapped: they go back once no job has come for a
    // while. Not after every job, nor what a live sample uses: the next job, often a moment later, would pay
    // to fault them in again.
    if (!trimmed && !r.buffered()) {
      pollfd pfd{wire::kSocketFd, POLLIN, 0};
      if (::poll(&pfd, 1, kTrimAfterMs) == 0) {
        give_back.on_idle();
        trimmed = true;
      }
    }
    wire::Job job;
    try {
      wire::Frame f = r.frame();
      if (f != wire::Frame::PdfJob && f != wire::Frame::PreviewJob) _exit(2);
      job = wire::read_job(r, f);
    } catch (...) {
      _exit(0);
    }
    run(job, test_faults);
    job = {};
    trimmed = false;
  }
}
