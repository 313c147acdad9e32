// The typesetting commands with their jobs in typesetting processes: the real program beside the tests,
// the engine on a small book, and the test-only faults that make it abort.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "commands/typesetter_processes.h"

using namespace tessalind;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Our own children that are typesetting processes and still running (a zombie counts as gone).
std::vector<pid_t> typesetter_children(pid_t parent = ::getpid()) {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_text(e.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(tessalind-type") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') out.push_back(std::stoi(name));
  }
  return out;
}

bool running(pid_t pid) {
  std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && stat[close + 2] != 'Z';
}

// Until every thread of our child has ended (a killed process's first thread may be a zombie while the
// others still hold its files); the child is left for its owner to reap.
bool child_running(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

// Waits for a condition the system brings about in its own time; the budget only keeps a broken build
// from hanging.
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

class Channel final : public ChannelSink {
 public:
  std::function<void(const std::string&)> on_message;
  void send(Json m) override { send_text(m.dump()); }
  void send_text(std::string json) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      messages.push_back(json);
    }
    if (on_message) on_message(json);
  }
  uint64_t sent() const override { return messages.size(); }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages.size();
  }
  std::mutex mutex;
  std::vector<std::string> messages;
};

struct Host {
  fs::path root = fs::temp_directory_path() / ("tessalind-process-test-" + std::to_string(::getpid()));
  AppContext ctx = build_app_context({});
  Folders folders;
  std::unique_ptr<ServiceEnv> env;
  Dispatcher d;
  std::shared_ptr<TypesetterProcesses> procs;
  std::vector<std::string> logged;
  std::mutex log_mutex;
  std::string document = read_text(fs::path(HOST_TEST_BOOK) / "manuscript.json");
  std::string style = read_text(fs::path(HOST_TEST_BOOK) / "style.json");

  explicit Host(bool test_mode = true, TypesetterProcesses::Options o = {}) {
    fs::remove_all(root);
    fs::create_directories(root / "job");
    folders = resolve_folders({root / "c", root / "d", root / "k", root / "t", root / "r"}, "com.kelvarin.tessalind");
    env = std::make_unique<ServiceEnv>(ctx, folders);
    env->test_mode = test_mode;
    o.test_faults = test_mode;
    o.log = [this](const std::string& m) {
      std::lock_guard<std::mutex> lock(log_mutex);
      logged.push_back(m);
    };
    procs = std::make_shared<TypesetterProcesses>(std::move(o));
    register_typesetting_commands(d, *env, process_engine(procs), 4);
  }
  ~Host() {
    procs->stop();
    fs::remove_all(root);
  }

  BridgeReply call(const std::string& name, Json args, std::shared_ptr<Channel> channel = nullptr) {
    std::promise<BridgeReply> done;
    BridgeCall c{name, std::move(args), std::nullopt, {}};
    if (channel) c.channels[1] = channel;
    d.dispatch(std::move(c), [&](BridgeReply r) { done.set_value(std::move(r)); });
    return done.get_future().get();
  }
  BridgeReply arm(const std::string& fault) { return call("test_typesetter_fault", {{"fault", fault}}); }

  Json pdf(const std::string& name = "book.pdf") {
    return {{"document", document}, {"printStyle", style}, {"resources", HOST_TEST_RESOURCES},
            {"out", (root / "job" / name).string()}};
  }
  Json preview() {
    return {{"document", document}, {"printStyle", style},          {"resources", HOST_TEST_RESOURCES},
            {"ppi", 24},            {"wanted", Json::array()},      {"dir", (root / "job").string()},
            {"onPage", {{"__channel__", 1}}}};
  }
  // A sound job of each kind: the engine's real answers.
  void expect_sound_jobs() {
    BridgeReply r = call("typeset_pdf", pdf());
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(read_text(root / "job" / "book.pdf").substr(0, 5), "%PDF-");
    auto ch = std::make_shared<Channel>();
    r = call("typeset_preview", preview(), ch);
    ASSERT_FALSE(r.error) << *r.error;
    Json answer = Json::parse(*r.json_text);
    ASSERT_GE(answer[0].get<int>(), 2);
    EXPECT_EQ(ch->count(), answer[0].get<size_t>());
    EXPECT_EQ(ch->messages[0], R"({"count":)" + std::to_string(answer[0].get<int>()) + R"(,"page":1,"name":"page-00001.png"})");
    EXPECT_TRUE(fs::exists(root / "job" / "page-00002.png"));
  }
};

constexpr const char* kAborted = "the typesetter did not finish: the typesetting process stopped unexpectedly (Aborted)";

}  // namespace

// Each fault ends its job with the error, after the pages reported before it; the next jobs of both
// kinds get the engine's real answers from a fresh process, and the program's own process is untouched.
TEST(TypesetterProcess, AnAbortIsThatJobsErrorAndTheNextJobWorks) {
  Host h;
  h.expect_sound_jobs();
  struct Case {
    const char* fault;
    const char* command;
    size_t pages_before;
  } cases[] = {
      {"abort", "typeset_pdf", 0},
      {"abort", "typeset_preview", 0},
      {"abortAfterPage", "typeset_preview", 1},
      {"abortAfterPage", "typeset_pdf", 0},  // no pages: the book is written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " in " + c.command);
    ASSERT_FALSE(h.arm(c.fault).error);
    auto ch = std::make_shared<Channel>();
    bool pdf = std::string(c.command) == "typeset_pdf";
    BridgeReply r = h.call(c.command, pdf ? h.pdf("faulty.pdf") : h.preview(), ch);
    if (pdf && std::string(c.fault) == "abortAfterPage") {
      ASSERT_FALSE(r.error) << *r.error;
    } else {
      ASSERT_TRUE(r.error);
      EXPECT_EQ(*r.error, kAborted);
      EXPECT_FALSE(fs::exists(h.root / "job" / "faulty.pdf"));
    }
    EXPECT_EQ(ch->count(), c.pages_before);
    h.expect_sound_jobs();
  }
  std::lock_guard<std::mutex> lock(h.log_mutex);
  EXPECT_EQ(h.logged.size(), 3u);
  EXPECT_EQ(h.logged[0], "the typesetting process stopped unexpectedly (Aborted), in the middle of a job");
}

// Two calls overlap, each in its own process: one aborts while the other is between its pages, and the
// other still sends every page and answers.
TEST(TypesetterProcess, AnAbortLeavesAnOverlappingJobWhole) {
  Host h;
  auto ch = std::make_shared<Channel>();
  std::optional<BridgeReply> other;
  ch->on_message = [&](const std::string&) {
    if (other) return;
    h.arm("abort");
    other = h.call("typeset_pdf", h.pdf("other.pdf"));
  };
  BridgeReply r = h.call("typeset_preview", h.preview(), ch);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->error);
  EXPECT_EQ(*other->error, kAborted);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(ch->count(), Json::parse(*r.json_text)[0].get<size_t>());
}

// A process killed from outside: busy, its job fails with the signal's name; idle, it is replaced and
// the job never knows.
TEST(TypesetterProcess, AKilledProcessEndsOnlyItsJob) {
  Host h;
  std::vector<pid_t> killed;
  auto kill_all = [&] {
    for (pid_t pid : typesetter_children()) {
      ::kill(pid, SIGKILL);
      killed.push_back(pid);
    }
  };
  auto ch = std::make_shared<Channel>();
  ch->on_message = [&](const std::string&) {
    if (ch->count() == 1) kill_all();
  };
  // Far more pages than the process can draw between its first page and the kill.
  Json long_job = h.preview();
  long_job["wanted"] = std::vector<uint64_t>(2000, 1);
  BridgeReply r = h.call("typeset_preview", long_job, ch);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "the typesetter did not finish: the typesetting process stopped unexpectedly (Killed)");

  // The spare, killed with the busy one or started after it, is dead before the next job comes.
  ASSERT_TRUE(eventually([&] { return h.procs->alive() >= 1; }));
  kill_all();
  ASSERT_GE(killed.size(), 2u);
  ASSERT_TRUE(eventually([&] { return std::none_of(killed.begin(), killed.end(), child_running); }));
  h.expect_sound_jobs();
}

// The switch is honoured only in test mode, on both sides: the host has no command for it, and a process
// started without the test flag ignores a fault a job carries.
TEST(TypesetterProcess, FaultsOnlyInTestMode) {
  Host h(false);
  EXPECT_EQ(*h.arm("abort").error, "Command test_typesetter_fault not found");
  h.procs->arm_fault("abort");
  h.expect_sound_jobs();

  Host t;
  EXPECT_EQ(*t.arm("explode").error,
            "invalid args `fault` for command `test_typesetter_fault`: unknown fault explode");
}

TEST(TypesetterProcess, AProgramThatCannotStartIsTheJobsError) {
  TypesetterProcesses::Options o;
  o.program = "/nonexistent/tessalind-typesetter";
  Host h(true, o);
  BridgeReply r = h.call("typeset_pdf", h.pdf());
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error,
            "the typesetter did not finish: the typesetting program could not be started: "
            "/nonexistent/tessalind-typesetter: No such file or directory");
}

// No process outlives what started it: stop() ends them all, and a host that dies without a word takes
// its processes with it.
TEST(TypesetterProcess, NoProcessOutlivesTheHost) {
  {
    Host h;
    h.expect_sound_jobs();
    ASSERT_FALSE(typesetter_children().empty());
    h.procs->stop();
    EXPECT_EQ(h.procs->alive(), 0u);
    EXPECT_TRUE(typesetter_children().empty());
    BridgeReply r = h.call("typeset_pdf", h.pdf());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, "the typesetter did not finish: the program is closing");
  }

  // A host that starts its spare and is then killed.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t host = ::fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    auto procs = std::make_shared<TypesetterProcesses>(TypesetterProcesses::Options{});
    pid_t child = 0;
    eventually([&] {
      auto c = typesetter_children();
      if (!c.empty()) child = c[0];
      return child != 0;
    });
    (void)!::write(report[1], &child, sizeof child);
    ::pause();
    _exit(0);
  }
  ::close(report[1]);
  pid_t child = 0;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(report[0]);
  ASSERT_NE(child, 0);
  EXPECT_TRUE(running(child));
  ::kill(host, SIGKILL);
  ::waitpid(host, nullptr, 0);
  EXPECT_TRUE(eventually([&] { return !running(child); }));
}
