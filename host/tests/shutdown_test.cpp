#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <mutex>
#include <thread>

#include "app/application.h"
#include "app/main_link.h"
#include "core/job_pool.h"
#include "quiet_platform.h"

using namespace tessalind;
using namespace std::chrono_literals;

namespace {

// Keeps posted work until the test runs it, as a main loop would some time later.
class QueueingPlatform final : public test_support::QuietPlatform {
 public:
  void post(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(fn));
    posters.push_back(std::this_thread::get_id());
  }
  void run_all() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex);
      now.swap(queue);
    }
    for (auto& fn : now) fn();
  }
  std::thread::id last_poster() {
    std::lock_guard<std::mutex> lock(mutex);
    return posters.back();
  }
  size_t queued() {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
  }
  void run_script(const std::string& js, std::function<void(bool)>) override { scripts.push_back(js); }

  std::mutex mutex;
  std::vector<std::function<void()>> queue;
  std::vector<std::thread::id> posters;
  std::vector<std::string> scripts;
};

}  // namespace

TEST(MainLink, NothingReachesThePlatformOnceCut) {
  QueueingPlatform p;
  auto link = std::make_shared<MainLink>(&p);
  int ran = 0;
  EXPECT_TRUE(link->post([&](platform::Platform&) { ++ran; }));
  link->cut();
  EXPECT_FALSE(link->post([&](platform::Platform&) { ++ran; }));
  EXPECT_EQ(p.queued(), 1u);
  p.run_all();  // posted before the cut, its turn comes after it
  EXPECT_EQ(ran, 0);
}

TEST(JobPool, StopDropsQueuedJobsAndWaitsOnlyAsLongAsItIsTold) {
  JobPool pool(1);
  std::promise<void> started, release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> ran{0};
  pool.submit([&] {
    started.set_value();
    gate.wait();
    ++ran;
  });
  pool.submit([&] { ++ran; });  // waits behind the first and is dropped
  started.get_future().wait();
  EXPECT_FALSE(pool.stop(false, 20ms));  // the running job is not waited for past the limit
  pool.submit([&] { ++ran; });          // a stopped pool takes nothing
  release.set_value();
  EXPECT_TRUE(pool.stop(false, 10s));
  EXPECT_EQ(ran.load(), 1);
}

TEST(JobPool, StopCanFinishWhatIsQueued) {
  JobPool pool(1);
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i) pool.submit([&] {
      std::this_thread::sleep_for(1ms);
      ++ran;
    });
  EXPECT_TRUE(pool.stop(true, 10s));
  EXPECT_EQ(ran.load(), 20);
}

TEST(Shutdown, AnswersAndChannelMessagesOfJobsThatOutliveTheWindowAreDropped) {
  AppContext ctx = build_app_context({});
  Folders folders = resolve_folders({"/nonexistent/c", "/nonexistent/d", "/nonexistent/k", "/tmp", "/bin"},
                                    "com.kelvarin.tessalind");
  QueueingPlatform p;
  Application app(ctx, folders, true);
  app.attach(&p);
  std::atomic<bool> answered{false};
  // A worker sends three channel messages and answers, whether before or after the window goes.
  app.invoke({"test_channel_burst", {{"channel", {{"__channel__", 1}}}, {"count", 3}}, std::nullopt, {}},
             [&](BridgeReply) { answered = true; });
  app.detach();
  EXPECT_TRUE(app.finish(10s));
  p.run_all();
  EXPECT_FALSE(answered.load());
  EXPECT_TRUE(p.scripts.empty());
}

TEST(MainThread, FileWorkLogRecordsAndTheWindowStateLeaveIt) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("tessalind-main-thread-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  AppContext ctx = build_app_context({});
  Folders folders = resolve_folders({root / "c", root / "d", root / "k", root / "t", root / "r"}, "com.kelvarin.tessalind");
  QueueingPlatform p;
  {
    Application app(ctx, folders, false);
    app.attach(&p);
    ASSERT_EQ(app.setup(), "");
    const std::string dir = (root / "work").string();
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"plugin:fs|mkdir", {{"path", dir}, {"recursive", true}}},
             {"plugin:fs|exists", {{"path", dir}}},
             {"plugin:fs|read_dir", {{"path", root.string()}}},
             {"plugin:fs|exists", {{"path", (folders.webview_data / "x").string()}}},  // refused, also off it
             {"plugin:log|log", {{"level", 3}, {"message", "off the main thread"}}}}) {
      SCOPED_TRACE(name);
      size_t before = p.queued();
      app.invoke({name, args, std::nullopt, {}}, [](BridgeReply) {});
      for (int i = 0; i < 5000 && p.queued() == before; ++i) std::this_thread::sleep_for(1ms);
      ASSERT_EQ(p.queued(), before + 1);
      // The answer was handed to the main loop by the thread that did the work: never this one.
      EXPECT_NE(p.last_poster(), std::this_thread::get_id());
    }
    app.window_state_changed({1000, 700, 40, 30, true, false, true, true, false});
    EXPECT_TRUE(app.finish(10s));
    p.run_all();
  }
  // What was queued for the writer is on disk once the application has finished.
  auto read = [](const fs::path& f) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  EXPECT_NE(read(folders.config / kWindowStateFile).find("1000"), std::string::npos);
  EXPECT_NE(read(folders.log / "Tessalind.log").find("off the main thread"), std::string::npos);
  fs::remove_all(root);
}

TEST(FileService, ReadsOnlyFilesNeverADeviceOrAPipeThatCouldHoldAWorker) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("tessalind-read-kinds-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  AppContext ctx = build_app_context({});
  Folders folders = resolve_folders({root / "c", root / "d", root / "k", root / "t", root / "r"}, "com.kelvarin.tessalind");
  Application app(ctx, folders, false);
  for (const std::string& path : {std::string("/dev/zero"), (root / "pipe").string()}) {
    std::promise<BridgeReply> done;
    app.invoke({"plugin:fs|read_file", {{"path", path}}, std::nullopt, {}},
               [&](BridgeReply r) { done.set_value(std::move(r)); });
    auto answer = done.get_future();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << path;
    BridgeReply r = answer.get();
    ASSERT_TRUE(r.error) << path;
    EXPECT_EQ(*r.error, path + ": not a regular file");
  }
  fs::remove_all(root);
}
