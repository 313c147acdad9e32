#include "commands/typesetter_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "typesetter/wire.h"

extern char** environ;

namespace tessalind {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kClosing = "the program is closing";

void end_now(int pid) {
  if (pid > 0) ::kill(pid, SIGKILL);
}

std::string reap(int pid) {
  int status = 0;
  pid_t got;
  do got = ::waitpid(pid, &status, 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) return "the typesetting process stopped unexpectedly";
  if (WIFSIGNALED(status))
    return std::string("the typesetting process stopped unexpectedly (") + ::strsignal(WTERMSIG(status)) + ")";
  return "the typesetting process stopped unexpectedly (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

// Ends a process that is not (or no longer) running a job, closes its socket and answers how it ended.
std::string retire(const TypesetterProcesses::Process& p) {
  end_now(p.pid);
  ::close(p.fd);
  return reap(p.pid);
}

}  // namespace

fs::path typesetter_program() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::current_path() : exe.parent_path()) / wire::kProgramName;
}

TypesetterProcesses::TypesetterProcesses(Options options) : options_(std::move(options)) {
  keeper_ = std::thread([this] { keep(); });
}

TypesetterProcesses::~TypesetterProcesses() {
  stop();
  if (keeper_.joinable()) keeper_.join();
}

void TypesetterProcesses::stop() {
  std::vector<Process> idle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    idle.swap(idle_);
    // Under the lock: a busy process is reaped only after it has left the set, so its number is never
    // someone else's here.
    for (int pid : busy_) end_now(pid);
    wake_.notify_all();
    started_.notify_all();
  }
  for (const Process& p : idle) retire(p);
}

size_t TypesetterProcesses::alive() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size() + busy_.size();
}

void TypesetterProcesses::arm_fault(std::string fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = std::move(fault);
}

std::string TypesetterProcesses::take_fault() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(fault_, {});
}

TypesetterProcesses::Process TypesetterProcesses::start(std::string& error) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    error = std::strerror(errno);
    return {};
  }
  // The child's end must not already sit at the descriptor it is moved to, or it would keep close-on-exec.
  if (sv[1] <= wire::kSocketFd) {
    int moved = ::fcntl(sv[1], F_DUPFD_CLOEXEC, wire::kSocketFd + 1);
    ::close(sv[1]);
    sv[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);  // nothing the engine prints can reach the socket
  posix_spawn_file_actions_adddup2(&actions, sv[1], wire::kSocketFd);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The program and its arguments are fixed: nothing a job holds reaches them.
  std::string program = options_.program.string();
  std::string host = wire::kHostPidFlag + std::to_string(::getpid());
  std::vector<char*> argv{program.data(), host.data()};
  std::string faults = wire::kTestFaultsFlag;
  if (options_.test_faults) argv.push_back(faults.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    error = program + ": " + std::strerror(rc);
    return {};
  }
  return {pid, sv[0], Clock::now()};
}

// Runs on its own thread for the whole life of the processes: each process is started here, so each ends
// with this thread (the parent-death signal is the starting thread's), and never with a pool worker that
// ends while idle.
void TypesetterProcesses::keep() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopped_) {
    size_t want = hungry_ + (spares_held_ ? 0 : options_.spares);
    if (idle_.size() < want) {
      lock.unlock();
      std::string error;
      Process p = start(error);
      lock.lock();
      if (p.pid == 0) {
        start_error_ = std::move(error);
        ++failed_starts_;
        spares_held_ = true;
        started_.notify_all();
        // The jobs that asked have their answer; the next one asks again.
        uint64_t seen = asks_;
        wake_.wait(lock, [&] { return stopped_ || asks_ != seen; });
        continue;
      }
      spares_held_ = false;
      if (stopped_) {
        lock.unlock();
        retire(p);
        lock.lock();
        break;
      }
      idle_.push_back(p);
      started_.notify_all();
      continue;
    }
    // Processes beyond the spares end after a while idle, the oldest first.
    if (idle_.size() > options_.spares) {
      auto until = idle_.front().idle_since + options_.idle_life;
      if (Clock::now() >= until) {
        Process p = idle_.front();
        idle_.erase(idle_.begin());
        lock.unlock();
        retire(p);
        lock.lock();
        continue;
      }
      wake_.wait_until(lock, until);
    } else {
      wake_.wait(lock);
    }
  }
}

TypesetterProcesses::Process TypesetterProcesses::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t failures = failed_starts_;
  bool asked = false;
  for (;;) {
    if (stopped_) {
      if (asked) --hungry_;
      throw std::runtime_error(kClosing);
    }
    // A waiting process never speaks: one whose socket reads or has hung up has ended.
    while (!idle_.empty()) {
      pollfd pfd{idle_.back().fd, POLLIN, 0};
      if (::poll(&pfd, 1, 0) == 0) break;
      Process gone = idle_.back();
      idle_.pop_back();
      std::string reason = retire(gone);
      if (options_.log) options_.log(reason + ", while it waited for a job");
    }
    if (!idle_.empty()) {
      if (asked) --hungry_;
      // The most recently used: the others may end idle.
      Process p = idle_.back();
      idle_.pop_back();
      busy_.insert(p.pid);
      wake_.notify_all();  // a spare to start in its place
      return p;
    }
    if (failed_starts_ != failures) {
      if (asked) --hungry_;
      throw std::runtime_error("the typesetting program could not be started: " + start_error_);
    }
    if (!asked) {
      asked = true;
      ++hungry_;
      ++asks_;
      wake_.notify_all();
    }
    started_.wait(lock);
  }
}

void TypesetterProcesses::give_back(Process p) {
  std::unique_lock<std::mutex> lock(mutex_);
  busy_.erase(p.pid);
  if (stopped_) {
    lock.unlock();
    retire(p);
    return;
  }
  p.idle_since = Clock::now();
  idle_.push_back(p);
  started_.notify_all();
  wake_.notify_all();
}

std::string TypesetterProcesses::end_busy(Process p, bool in_job) {
  bool closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_.erase(p.pid);
    closing = stopped_;
  }
  std::string reason = retire(p);  // still running when its answer could not be read
  if (closing) return kClosing;
  if (options_.log) options_.log(reason + (in_job ? ", in the middle of a job" : ", before it took a job"));
  return reason;
}

namespace {

// One job in one process: the request goes out, page frames come back in order, then the final frame.
// A process found gone before it took the job (it was ended while waiting) is replaced once.
template <typename OnFrame>
auto run_job(TypesetterProcesses& procs, wire::Job& job, OnFrame on_frame) {
  std::string request;
  job.fault = procs.take_fault();
  request = wire::write_job(job);
  job.document = {};  // the request holds the only copy now
  for (int attempt = 0;; ++attempt) {
    TypesetterProcesses::Process p = procs.take();
    if (!wire::send_all(p.fd, request)) {
      std::string reason = procs.end_busy(p, false);
      if (attempt == 0) continue;
      throw std::runtime_error(reason);
    }
    request = {};
    wire::Reader r(p.fd);
    bool answered = false;  // the final frame has come: the process is sound whatever it said
    try {
      for (;;) {
        wire::Frame f = r.frame();
        if (f == wire::Frame::Page) {
          uint64_t count = r.u64(), page = r.u64();
          on_frame(f, r, count, page, r.str());
          continue;
        }
        answered = f == wire::Frame::Message || f == wire::Frame::PdfDone || f == wire::Frame::PreviewDone ||
                   f == wire::Frame::Failed || f == wire::Frame::NoMemory;
        auto result = on_frame(f, r, 0, 0, std::string());
        procs.give_back(p);
        return result;
      }
    } catch (const wire::Broken&) {
      throw std::runtime_error(procs.end_busy(p, true));
    } catch (...) {
      if (answered) procs.give_back(p);
      else procs.end_busy(p, true);
      throw;
    }
  }
}

[[noreturn]] void final_failure(wire::Frame f, wire::Reader& r) {
  if (f == wire::Frame::NoMemory) throw std::bad_alloc();
  if (f == wire::Frame::Failed) throw std::runtime_error(r.str());
  throw wire::Broken("an answer that cannot be read");
}

}  // namespace

TypesetEngine process_engine(std::shared_ptr<TypesetterProcesses> procs) {
  TypesetEngine e;
  e.render_pdf = [procs](std::string&& document, const std::string& print_style, const fs::path& resources,
                         const std::optional<fs::path>& bundle,
                         std::vector<std::string>& warnings) -> std::variant<std::string, std::vector<uint8_t>> {
    wire::Job job;
    job.kind = wire::Frame::PdfJob;
    job.document = std::move(document);
    job.print_style = print_style;
    job.resources = resources.string();
    if (bundle) job.bundle = bundle->string();
    return run_job(*procs, job,
                   [&](wire::Frame f, wire::Reader& r, uint64_t, uint64_t,
                       std::string) -> std::variant<std::string, std::vector<uint8_t>> {
                     if (f == wire::Frame::Message) return r.str();
                     if (f != wire::Frame::PdfDone) final_failure(f, r);
                     uint64_t n = r.u64();
                     for (uint64_t i = 0; i < n; ++i) warnings.push_back(r.str());
                     uint64_t size = r.u64();
                     if (size > wire::Reader::kMostBytes) throw wire::Broken("a PDF larger than any book's");
                     std::vector<uint8_t> bytes(static_cast<size_t>(size));
                     r.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
                     return bytes;
                   });
  };
  e.render_preview = [procs](std::string&& document, const std::string& print_style, const fs::path& resources,
                             const std::optional<fs::path>& bundle, double ppi, const std::vector<uint64_t>& wanted,
                             const fs::path& dir, PageReport on_page) -> std::variant<std::string, PreviewOutcome> {
    wire::Job job;
    job.kind = wire::Frame::PreviewJob;
    job.document = std::move(document);
    job.print_style = print_style;
    job.resources = resources.string();
    if (bundle) job.bundle = bundle->string();
    job.ppi = ppi;
    job.wanted = wanted;
    job.dir = dir.string();
    return run_job(*procs, job,
                   [&](wire::Frame f, wire::Reader& r, uint64_t count, uint64_t page,
                       std::string name) -> std::variant<std::string, PreviewOutcome> {
                     if (f == wire::Frame::Page) {
                       on_page(count, page, name);
                       return std::string();
                     }
                     if (f == wire::Frame::Message) return r.str();
                     if (f != wire::Frame::PreviewDone) final_failure(f, r);
                     PreviewOutcome out;
                     out.page_count = r.u64();
                     uint64_t n = r.u64();
                     for (uint64_t i = 0; i < n; ++i) out.names.push_back(r.str());
                     SheetGeometry& s = out.sheet;
                     for (double* v : {&s.width, &s.height, &s.trim_width, &s.trim_height, &s.inside, &s.outside,
                                       &s.top, &s.bottom, &s.safe_gutter, &s.safe_edge})
                       *v = r.f64();
                     return out;
                   });
  };
  e.arm_fault = [procs](std::string fault) { procs->arm_fault(std::move(fault)); };
  e.stop = [procs] { procs->stop(); };
  return e;
}

}  // namespace tessalind
