// The program's entry: builds the application context on a thread with an 8 MiB stack, then runs the
// window and its event loop on the main thread.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glib.h>

#include "app/application.h"
#include "core/config.h"
#include "platform/platform.h"

namespace tessalind {

namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;
constexpr int kContextFailedExit = 101;
// How long a closed program waits for jobs still running (a file being written, a page being typeset).
constexpr int kJobsWaitMs = 3000;

void* context_thread(void* out) {
  try {
    *static_cast<AppContext*>(out) = build_app_context(embedded_interface_files());
  } catch (...) {
    std::fputs("the generated application context failed while it was being created\n", stderr);
    std::_Exit(kContextFailedExit);
  }
  return nullptr;
}

// Resources are installed beside the program; in the build tree they sit one folder up, beside host/.
std::filesystem::path resource_dir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::current_path() : exe.parent_path();
  if (!std::filesystem::exists(dir / "resources", ec) && std::filesystem::exists(dir.parent_path() / "resources", ec))
    return dir.parent_path();
  return dir;
}

}  // namespace

int run_application(int argc, char** argv) {
  // Test mode is settled here, before any WebKit object exists.
  std::vector<std::string> args(argv + 1, argv + argc);
  LaunchOptions options = parse_launch_options(args);
  if (!options.error.empty()) {
    std::fprintf(stderr, "tessalind: %s\n", options.error.c_str());
    return 2;
  }

  AppContext ctx;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread, &ctx);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return kContextFailedExit;
  }
  pthread_join(thread, nullptr);

  BaseDirs base{g_get_user_config_dir(), g_get_user_data_dir(), g_get_user_cache_dir(), g_get_tmp_dir(),
                resource_dir()};
  if (!options.data_dir.empty()) {
    std::filesystem::path root = std::filesystem::absolute(options.data_dir);
    base.config_home = root / "config";
    base.data_home = root / "data";
    base.cache_home = root / "cache";
  }
  Folders folders = resolve_folders(base, ctx.identity.identifier);

  Application app(ctx, folders, options.automation);
  int status = platform::run(ctx, folders, {options.automation}, app);
  if (status != 0) std::fprintf(stderr, "error while running the application (exit status %d)\n", status);
  // A typesetting job cannot be interrupted, and a long book must not hold the program open after its
  // window has gone. A job still running after the wait would outlive the objects it uses, so the
  // process ends here, once the log and the window state are written.
  if (!app.finish(std::chrono::milliseconds(kJobsWaitMs))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace tessalind

int main(int argc, char** argv) { return tessalind::run_application(argc, argv); }
