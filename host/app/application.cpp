#include "app/application.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/files.h"
#include "core/permissions.h"
#include "bridge/body.h"
#include "bridge/page_script.h"
#include "commands/typesetting.h"

namespace tessalind {

namespace fs = std::filesystem;

namespace {

// A close request the page has not taken up in this time counts as a hung page: the window closes.
constexpr int64_t kCloseAnswerMs = 3000;
// How long the objects' own end waits for jobs, and for the last log records and window state.
constexpr int64_t kFinishWaitMs = 2000;
constexpr int64_t kFinishWritesMs = 5000;
// A page that ends more often than this within this time is not reloaded again.
constexpr size_t kMostPageReloads = 3;
constexpr int64_t kPageEndWindowMs = 60000;
constexpr const char* kReloadTitle = "The window was reloaded";

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class PageChannel final : public ChannelSink {
 public:
  PageChannel(std::shared_ptr<MainLink> link, int64_t id) : link_(std::move(link)), id_(id) {}
  void send(Json message) override { send_text(message.dump(-1, ' ', false, Json::error_handler_t::replace)); }
  void send_text(std::string json) override {
    uint64_t seq = next_.fetch_add(1);
    if (!link_) return;
    std::string js = "window.__TESSALIND__&&window.__TESSALIND__._deliver(" + std::to_string(id_) + "," +
                     std::to_string(seq) + "," + json + ")";
    // Posting keeps the order; a page or window that has gone away simply never sees the message.
    link_->post([js = std::move(js)](platform::Platform& p) { p.run_script(js); });
  }
  uint64_t sent() const override { return next_.load(); }

 private:
  std::shared_ptr<MainLink> link_;
  int64_t id_;
  std::atomic<uint64_t> next_{0};
};

void find_channels(const Json& v, const std::shared_ptr<MainLink>& link,
                   std::map<int64_t, std::shared_ptr<ChannelSink>>& out) {
  if (v.is_object()) {
    if (v.size() == 1 && v.contains("__channel__") && v["__channel__"].is_number_integer()) {
      int64_t id = v["__channel__"].get<int64_t>();
      if (!out.count(id)) out[id] = std::make_shared<PageChannel>(link, id);
      return;
    }
    for (const auto& [k, e] : v.items()) find_channels(e, link, out);
  } else if (v.is_array()) {
    for (const Json& e : v) find_channels(e, link, out);
  }
}

}  // namespace

Application::Application(const AppContext& ctx, const Folders& folders, bool test_mode)
    : ctx_(ctx), folders_(folders), env_(ctx, folders) {
  env_.test_mode = test_mode;
  if (const char* pause = std::getenv("TESSALIND_TEST_WRITE_PAUSE_MS"); test_mode && pause) {
    env_.write_pause_ms = static_cast<unsigned>(std::strtoul(pause, nullptr, 10));
  }
  env_.log = [this](LogLevel level, std::string target, std::string message, std::function<void()> written) {
    write_log(level, std::move(target), std::move(message), std::move(written));
  };
  // Job folders left by an instance that no longer runs are removed off the window's thread: the
  // temporary folder may be large.
  env_.job_folders = std::make_shared<JobFolders>(folders.temp);
  env_.job_folders->claim();
  env_.run_job([jobs = env_.job_folders] { jobs->sweep(); });
  register_window_state_service(dispatcher_, env_);
  register_fs_service(dispatcher_, env_);
  register_shell_service(dispatcher_, env_);
  register_dialog_service(dispatcher_, env_);
  register_app_service(dispatcher_, env_);
  register_event_service(dispatcher_, env_);
  register_path_service(dispatcher_, env_);
  register_window_service(dispatcher_, env_);
  register_log_service(dispatcher_, env_);
  register_typesetting_commands(dispatcher_, env_);
  if (test_mode) register_test_commands(dispatcher_, env_);
}

Application::~Application() { finish(std::chrono::milliseconds(kFinishWaitMs)); }

void Application::attach(platform::Platform* platform) {
  if (link_) link_->cut();
  platform_ = platform;
  env_.platform = platform;
  link_ = platform ? std::make_shared<MainLink>(platform) : nullptr;
}

void Application::detach() {
  // Jobs still running answer into nothing from here on.
  if (link_) link_->cut();
  platform_ = nullptr;
  env_.platform = nullptr;
}

void Application::page_changed() {
  // A close listener of the page before would keep the window open with nobody left to decide.
  env_.events.clear();
  env_.file_handles.clear();
}

void Application::page_ended(const std::string& reason) {
  // A page that keeps ending (it dies as it starts) is not reloaded for ever: the window then says so and
  // stays as it is, and closing it still works (the close guard knows the page is gone).
  int64_t now = now_ms();
  std::erase_if(page_ends_ms_, [now](int64_t t) { return now - t > kPageEndWindowMs; });
  page_ends_ms_.push_back(now);
  bool reload = page_ends_ms_.size() <= kMostPageReloads;
  write_log(LogLevel::Warn, "host", "the page's process ended: " + reason + (reload ? "; reloading it" : ""), {});
  if (!platform_) return;
  if (!reload) {
    platform_->message_dialog({"Tessalind",
                               "Tessalind's window stopped working again (" + reason +
                                   ") and was not reloaded. Close Tessalind and open it again; your manuscript "
                                   "is kept in the program's own storage.",
                               "error"},
                              [] {});
    return;
  }
  reload_notice_ = "Tessalind's window stopped working (" + reason +
                   ") and has been reloaded. Your manuscript is kept in the program's own storage; check the "
                   "last changes you made.";
  platform_->reload_page();
}

void Application::page_loaded() {
  if (reload_notice_.empty() || !platform_) return;
  std::string notice = std::move(reload_notice_);
  reload_notice_.clear();
  write_log(LogLevel::Info, "host", "the interface was reloaded", {});
  platform_->message_dialog({kReloadTitle, notice, "warning"}, [] {});
}

bool Application::finish(std::chrono::milliseconds wait) {
  if (finished_) return true;
  finished_ = true;
  if (link_) link_->cut();
  auto until = std::chrono::steady_clock::now() + wait;
  bool quiet = true;
  for (const auto& pool : env_.pools) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    quiet = pool->stop(false, std::max(left, std::chrono::milliseconds(0))) && quiet;
  }
  // The job folders go even when a job is still running in one: the process ends right after.
  if (env_.job_folders) env_.job_folders->finish();
  // The log and the window state are small and local: what was queued is written in full.
  quiet = writes_->stop(true, std::chrono::milliseconds(kFinishWritesMs)) && quiet;
  return quiet;
}

std::string Application::setup() { return setup_logging(); }

std::string Application::setup_logging() {
  std::string err = log_.open(folders_.log, ctx_.identity.name + ".log");
  if (!err.empty()) return err;
  log_ready_ = true;
  return {};
}

void Application::write_log(LogLevel level, std::string target, std::string message,
                            std::function<void()> written) {
  if (!log_ready_) {
    if (written) writes_->submit(std::move(written));
    return;
  }
  // One writer, one record at a time and in order; a slow disk holds up the writer, not the window.
  writes_->submit([this, level, target = std::move(target), message = std::move(message),
                   written = std::move(written)] {
    try {
      log_.write(level, target, message);
    } catch (...) {
    }
    if (written) written();
  });
}

void Application::invoke(BridgeCall call, ReplyFn reply) {
  find_channels(call.args, link_, call.channels);
  std::vector<std::shared_ptr<ChannelSink>> channels;
  for (auto& [id, c] : call.channels) channels.push_back(c);
  std::shared_ptr<MainLink> link = link_;
  // Every answer goes through the main loop after the call's channel messages, which were posted first.
  ReplyFn answer = [link, reply, channels, ids = std::vector<int64_t>([&] {
                      std::vector<int64_t> v;
                      for (auto& [id, c] : call.channels) v.push_back(id);
                      return v;
                    }())](BridgeReply r) {
    if (!ids.empty()) {
      r.channel_counts = Json::object();
      for (size_t i = 0; i < ids.size(); ++i) r.channel_counts[std::to_string(ids[i])] = channels[i]->sent();
    }
    if (!link) {
      reply(std::move(r));
      return;
    }
    // Once the window has gone the answer is dropped: nothing is left to take it.
    link->post([reply, r = std::move(r)](platform::Platform&) mutable { reply(std::move(r)); });
  };
  if (auto error = take_body_texts(call)) {
    answer(BridgeReply::fail(std::move(*error)));
    return;
  }
  dispatcher_.dispatch(std::move(call), std::move(answer));
}

std::optional<WindowState> Application::saved_window_state() {
  std::ifstream in(folders_.config / kWindowStateFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  last_state_text_ = ss.str();
  return parse_window_state(last_state_text_, ctx_.window.label);
}

void Application::window_state_changed(const WindowState& state) {
  std::string text = write_window_state(last_state_text_, ctx_.window.label, state);
  if (text == last_state_text_) return;
  last_state_text_ = text;
  // The write syncs the file to the disk, which can take long: the writer does it, in order with the
  // others, and a failed one is written again with the next change.
  writes_->submit([this, text, dir = folders_.config] {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string err = write_file_atomically(dir / kWindowStateFile, text);
    if (err.empty()) return;
    if (log_ready_) log_.write(LogLevel::Warn, "window-state", "could not save the window state: " + err);
  });
}

bool Application::close_requested(bool page_alive) {
  if (!page_alive || !env_.events.has_listener(kCloseRequestedEvent)) return true;
  int64_t now = now_ms();
  if (close_pending_ && now - close_asked_ms_ >= kCloseAnswerMs) return true;
  if (close_pending_) return false;
  close_pending_ = true;
  close_asked_ms_ = now;
  platform::Platform* p = platform_;
  if (!p) return true;
  std::string js = "window.__TESSALIND__&&window.__TESSALIND__._emit(" + Json(kCloseRequestedEvent).dump() + ",null)";
  p->run_script(js, [this, p](bool ran) {
    close_pending_ = false;
    if (!ran) p->destroy_window();
  });
  // A page that never runs the script is hung: close anyway.
  int64_t asked = close_asked_ms_;
  p->add_timer(static_cast<unsigned>(kCloseAnswerMs), [this, p, asked] {
    if (close_pending_ && close_asked_ms_ == asked) p->destroy_window();
  });
  return false;
}

std::string Application::page_script(const std::string& key) {
  return tessalind::page_script({"plugin:fs|read_file"}, key);
}

void Application::external_navigation(const std::string& uri) {
  // Leaving the program's pages is refused; an address of the maker's site opens in the browser instead.
  if (!platform_ || !shell_address_allowed(ctx_.shell_pattern, uri)) return;
  if (env_.test_mode) env_.opened_addresses.push_back(uri);
  else platform_->open_external(uri);
}

}  // namespace tessalind
