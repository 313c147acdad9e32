// Shared state of the GTK + WebKitGTK back end.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <exception>
#include <functional>

#include "platform/platform.h"

namespace tessalind::platform {

inline constexpr const char* kScheme = "tessalind";
inline constexpr const char* kOrigin = "tessalind://localhost";

// Runs fn from a GLib or GTK callback: an exception must never unwind through C frames, so one that
// escapes is reported and stops there.
template <typename F>
void guarded(const char* what, F&& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessalind: %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "tessalind: %s failed\n", what);
  }
}

class GtkPlatform final : public Platform {
 public:
  GtkPlatform(const AppContext& ctx, const Folders& folders, const RunOptions& options, Delegate& delegate);
  ~GtkPlatform() override;

  int run();

  void post(std::function<void()> fn) override;
  void run_script(const std::string& js, std::function<void(bool)> done) override;
  void open_dialog(const OpenDialog& d,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void save_dialog(const SaveDialog& d, std::function<void(std::optional<std::string>)> done) override;
  void message_dialog(const MessageDialog& d, std::function<void()> done) override;
  std::string open_external(const std::string& uri) override;
  WindowInfo window_info() override;
  std::vector<MonitorInfo> monitors() override;
  std::optional<Rect> cursor_position() override;
  void set_fullscreen(bool on) override;
  void toggle_maximize() override;
  void destroy_window() override;
  void request_close() override;
  void add_timer(unsigned ms, std::function<void()> fn) override;
  void reload_page() override;

  // Scheme requests (gtk_scheme.cpp).
  void handle_scheme_request(WebKitURISchemeRequest* request);
  bool is_own_page() const;
  // A call that carries the page script's key; the call is the parsed JSON of a message or request.
  bool key_matches(const Json& call) const;
  // Takes a script message; false when it could not be answered.
  bool take_script_message(JSCValue* value, WebKitScriptMessageReply* reply);

  const AppContext& ctx;
  const Folders& folders;
  RunOptions options;
  Delegate& delegate;

  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  bool page_alive = true;
  bool ending = false;  // the window is going: a page that ends now is not reloaded
  int exit_code = 0;
  std::string fatal;

 private:
  friend struct GtkCallbacks;
  void activate();
  void create_window();
  void note_window_state();
  void save_window_state_soon();

  WindowState last_state_{};
  std::string bridge_key_;
  guint save_timer_ = 0;
};

}  // namespace tessalind::platform
