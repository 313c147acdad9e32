// The small interface between the application and the windowing system. The GTK + WebKitGTK back end
// (gtk_*.cpp) implements it; the application logic only ever sees these two classes.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/window_state.h"
#include "bridge/call.h"

namespace tessalind::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots; matched without regard to case
};

struct OpenDialog {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path;
  bool directory = false;
  bool multiple = false;
};

struct SaveDialog {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path;  // a file name, or a path whose folder the dialog opens in
};

struct MessageDialog {
  std::string title;
  std::string message;
  std::string kind;  // "info", "warning" or "error"
};

struct WindowInfo {
  Rect inner;  // position of the window, inner size
  Rect outer;  // the frame including decorations
  bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = false;
  bool decorated = true, resizable = true;
  double scale = 1;
  std::string title;
};

struct MonitorInfo {
  std::string name;
  Rect geometry;
  Rect workarea;
  double scale = 1;
};

// Calls from the application into the windowing system. Everything except post() runs on the main
// thread.
class Platform {
 public:
  virtual ~Platform() = default;
  // Thread-safe: runs fn on the main loop, in the order posted.
  virtual void post(std::function<void()> fn) = 0;
  // Runs a script in the page; done(true) once it ran, done(false) when the page could not run it.
  virtual void run_script(const std::string& js, std::function<void(bool)> done = {}) = 0;
  virtual void open_dialog(const OpenDialog& d,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void save_dialog(const SaveDialog& d, std::function<void(std::optional<std::string>)> done) = 0;
  virtual void message_dialog(const MessageDialog& d, std::function<void()> done) = 0;
  // Hands an address to the desktop's default handler, never through a shell.
  virtual std::string open_external(const std::string& uri) = 0;
  virtual WindowInfo window_info() = 0;
  virtual std::vector<MonitorInfo> monitors() = 0;
  virtual std::optional<Rect> cursor_position() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void toggle_maximize() = 0;
  virtual void destroy_window() = 0;
  // As the window manager's close button does: the close request goes through the close guard.
  virtual void request_close() = 0;
  virtual void add_timer(unsigned ms, std::function<void()> fn) = 0;
  // Loads the interface's start page afresh (after the page's process ended).
  virtual void reload_page() {}
};

// Calls from the windowing system into the application, all on the main thread.
class Delegate {
 public:
  virtual ~Delegate() = default;
  virtual void attach(Platform* platform) = 0;
  // The main loop has ended and the platform is about to go: nothing may reach it any more.
  virtual void detach() {}
  // The view has committed to a new document (a reload, a navigation): the old page's state is gone.
  virtual void page_changed() {}
  // The page's process ended (`reason`: what the system says of it); the window shows nothing until the
  // delegate reloads it.
  virtual void page_ended(const std::string& reason) { (void)reason; }
  // The view finished loading a page.
  virtual void page_loaded() {}
  // After the window exists and started loading: the setup step. An error text fails the start.
  virtual std::string setup() = 0;
  // A call from the top frame of a page of our own origin.
  virtual void invoke(BridgeCall call, ReplyFn reply) = 0;
  virtual std::optional<WindowState> saved_window_state() = 0;
  virtual void window_state_changed(const WindowState& state) = 0;
  // The user asked to close the window. True: close now; false: the page was asked and decides.
  virtual bool close_requested(bool page_alive) = 0;
  // The script injected into the top frame of every page of our own origin at document start. `key` is the
  // secret the script puts into every call; the platform refuses a call without it, so a frame that can
  // reach the message handler or the scheme but not the script's own closure (a sandboxed or blob frame
  // of opaque origin) cannot call the host.
  virtual std::string page_script(const std::string& key) = 0;
  // An address the page tried to open in a new window or navigate the main frame to.
  virtual void external_navigation(const std::string& uri) = 0;
};

struct RunOptions {
  bool automation = false;
};

// Runs the program's window and event loop; returns the exit code.
int run(const AppContext& ctx, const Folders& folders, const RunOptions& options, Delegate& delegate);

}  // namespace tessalind::platform
