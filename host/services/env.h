// What the desktop services share: the configuration, the folders, the platform and the application's
// small hubs (log, events, scripted dialog answers).
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "core/config.h"
#include "core/job_folders.h"
#include "core/log.h"
#include "core/permissions.h"
#include "bridge/dispatcher.h"
#include "core/job_pool.h"
#include "platform/platform.h"
#include "services/file_handles.h"

namespace tessalind {

// Page listeners by event name; main thread only.
class EventHub {
 public:
  void listen(const std::string& event, int64_t id) { listeners_[event].insert(id); }
  void unlisten(const std::string& event, int64_t id);
  bool has_listener(const std::string& event) const;
  // A new page starts with no listeners: those of the page before it went with it.
  void clear() { listeners_.clear(); }

 private:
  std::map<std::string, std::set<int64_t>> listeners_;
};

inline constexpr const char* kCloseRequestedEvent = "tessalind://close-requested";

struct ServiceEnv {
  ServiceEnv(const AppContext& c, const Folders& f) : ctx(c), folders(f) {}
  const AppContext& ctx;
  const Folders& folders;
  bool test_mode = false;
  platform::Platform* platform = nullptr;  // set once the window exists
  // Writes a record to the log file from any thread (dropped before the log service starts); `written`
  // runs on the writer once the record is in the file.
  std::function<void(LogLevel, std::string target, std::string message, std::function<void()> written)> log;
  EventHub events;
  // The print job folders the page makes in the temporary folder: marked as ours, removed at the end.
  std::shared_ptr<JobFolders> job_folders;
  // Files the page opened with `plugin:fs|open`; closed when the page goes.
  FileHandles file_handles;
  // In test mode, answers queued by the test for the next dialogs, in order; an answer is a JSON value as
  // the dialog would give it (a path, a list of paths, or null for a cancelled dialog).
  std::deque<Json> dialog_answers;
  // In test mode the shell records the addresses it would open instead of starting a browser.
  std::vector<std::string> opened_addresses;
  // In test mode, how long every file the page writes is held half-written (TESSALIND_TEST_WRITE_PAUSE_MS).
  unsigned write_pause_ms = 0;

  // File operations run on a small bounded pool, so a slow disk never holds up the window and a burst of
  // calls never starts a thread for each.
  static constexpr unsigned kFileWorkers = 4;
  std::shared_ptr<JobPool> file_jobs = std::make_shared<JobPool>(kFileWorkers);
  // Every pool whose jobs answer the page, so that shutting down can stop them all.
  std::vector<std::shared_ptr<JobPool>> pools{file_jobs};

  // Runs work on the file pool; it answers through reply, which is safe from any thread.
  void run_job(std::function<void()> work) { file_jobs->submit(std::move(work)); }
  // Sends an event to the page's listeners.
  void emit(const std::string& event, const Json& payload);
};

// The path rules of the page's file operations; the typesetting commands check their folders with them too.
PathRules page_path_rules(const Folders& folders);

// An operation of a service: one function, registered under the name the page calls it by.
struct ServiceOperation {
  const char* name;
  void (*run)(ServiceEnv& env, BridgeCall& call, ReplyFn reply);
};
void add_operations(Dispatcher& d, ServiceEnv& env, std::span<const ServiceOperation> ops);

void register_app_service(Dispatcher& d, ServiceEnv& env);
void register_event_service(Dispatcher& d, ServiceEnv& env);
void register_path_service(Dispatcher& d, ServiceEnv& env);
void register_window_service(Dispatcher& d, ServiceEnv& env);
void register_log_service(Dispatcher& d, ServiceEnv& env);
void register_shell_service(Dispatcher& d, ServiceEnv& env);
void register_dialog_service(Dispatcher& d, ServiceEnv& env);
void register_fs_service(Dispatcher& d, ServiceEnv& env);
void register_window_state_service(Dispatcher& d, ServiceEnv& env);
void register_test_commands(Dispatcher& d, ServiceEnv& env);

}  // namespace tessalind
