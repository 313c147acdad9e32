// The application as the platform sees it: services, dispatcher, log file, window state and close guard.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/log.h"
#include "app/main_link.h"
#include "bridge/dispatcher.h"
#include "platform/platform.h"
#include "services/env.h"

namespace tessalind {

class Application final : public platform::Delegate {
 public:
  Application(const AppContext& ctx, const Folders& folders, bool test_mode);
  // Finishes as finish() does.
  ~Application() override;

  void attach(platform::Platform* platform) override;
  void detach() override;
  void page_changed() override;
  void page_ended(const std::string& reason) override;
  void page_loaded() override;
  std::string setup() override;
  void invoke(BridgeCall call, ReplyFn reply) override;
  std::optional<WindowState> saved_window_state() override;
  void window_state_changed(const WindowState& state) override;
  bool close_requested(bool page_alive) override;
  std::string page_script(const std::string& key) override;
  void external_navigation(const std::string& uri) override;

  const Dispatcher& dispatcher() const { return dispatcher_; }

  // After the platform has gone: drops the jobs still queued, waits up to `wait` for the running ones and
  // then writes what is left of the log and the window state. False when a job is still running, which
  // then must not outlive the program's own objects: the caller ends the process at once.
  bool finish(std::chrono::milliseconds wait);

 private:
  // The setup step: the log file exists from here on; records raised before it are dropped.
  std::string setup_logging();
  void write_log(LogLevel level, std::string target, std::string message, std::function<void()> written);

  const AppContext& ctx_;
  const Folders& folders_;
  ServiceEnv env_;
  Dispatcher dispatcher_;
  // The log file and the window-state file are written here, in order, off the main thread; only this
  // pool's one worker touches log_ after setup.
  std::shared_ptr<JobPool> writes_ = std::make_shared<JobPool>(1);
  LogFile log_;
  std::atomic<bool> log_ready_{false};
  platform::Platform* platform_ = nullptr;
  std::shared_ptr<MainLink> link_;
  bool finished_ = false;
  std::string last_state_text_;
  std::vector<int64_t> page_ends_ms_;  // when the page's process ended, recent ones only
  std::string reload_notice_;          // said once the reloaded page is there
  bool close_pending_ = false;
  int64_t close_asked_ms_ = 0;
};

}  // namespace tessalind
