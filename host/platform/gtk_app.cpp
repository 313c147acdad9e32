// The GTK application, its one window and the web view in it.
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/window_icon.h"
#include "bridge/body.h"
#include "platform/gtk_internal.hh"

namespace tessalind::platform {

namespace {

// Window state is written this long after the window stops moving.
constexpr unsigned kStateSaveDelayMs = 400;

// A null address becomes empty text, because building a std::string from a null pointer is
// undefined. Empty text is neither our own address nor an inert one, so decide_policy keeps it out
// of the view.
std::string uri_text(const char* uri) { return uri ? std::string(uri) : std::string(); }

// The slash is part of the prefix, so an address whose host merely begins with the same letters as
// ours does not match. The bare origin without a slash is accepted by the second test.
bool is_own_uri(const std::string& uri) {
  return uri.rfind(std::string(kOrigin) + "/", 0) == 0 || uri == kOrigin;
}

// A per-run secret for the page script: 32 random bytes from the system, as hex.
std::string make_bridge_key() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    // One call may give fewer bytes than asked for, so the loop goes on from where it stopped: 20
    // bytes the first time leaves 12 to ask for. A call interrupted by a signal is simply
    // repeated.
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fputs("tessalind: the system gave no random bytes for the bridge key\n", stderr);
      // There is no fallback: without a complete key the program ends here rather than going on
      // with a partly filled one.
      std::abort();
    }
    got += static_cast<size_t>(n);
  }
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (unsigned char b : bytes) {
    // The high half of the byte comes first, so 0x3F gives "3f" and the 32 bytes give 64
    // characters.
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace

bool GtkPlatform::key_matches(const Json& call) const {
  auto it = call.find("key");
  if (it == call.end() || !it->is_string()) return false;
  // A reference avoids copying the text. get_ref throws for a value that is not a string, so the
  // type test above has to come first.
  const std::string& given = it->get_ref<const std::string&>();
  // Equal lengths let the loop below index both texts with one counter. The loop gathers differing
  // bits in diff and has no early exit, so diff is zero only when all characters agree.
  if (given.size() != bridge_key_.size()) return false;
  unsigned char diff = 0;  // the same time for every wrong key
  for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ bridge_key_[i]);
  return diff == 0;
}

// C callbacks that reach into the platform object.
struct GtkCallbacks {
  static void activate(GtkApplication*, gpointer self) { static_cast<GtkPlatform*>(self)->activate(); }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // The window closes unless the delegate answers otherwise. The state is noted before asking,
    // while the window still exists, so destroy has current values to write.
    bool close = true;
    guarded("the close request", [&] {
      p->note_window_state();
      close = p->delegate.close_requested(p->page_alive);
    });
    // TRUE keeps the window: the page was asked and decides.
    return close ? FALSE : TRUE;
  }

  static void destroy(GtkWidget*, gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // The state is written directly below, so a pending save is no longer needed, and it must not
    // fire later with a pointer to this object.
    if (p->save_timer_) {
      g_source_remove(p->save_timer_);
      p->save_timer_ = 0;
    }
    guarded("saving the window state", [&] { p->delegate.window_state_changed(p->last_state_); });
    // A page process busy in a script or a parse would not notice the program going and live on by itself;
    // it is ended with the window.
    p->ending = true;
    // ending is set before this call so that web_process_terminated recognises the end as intended
    // and does not report it to the delegate as a lost page.
    if (p->view) webkit_web_view_terminate_web_process(p->view);
    // Cleared pointers are how the other methods learn that the widgets are gone: run_script,
    // reload_page, is_own_page and note_window_state test them before use.
    p->window = nullptr;
    p->view = nullptr;
  }

  static gboolean configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    static_cast<GtkPlatform*>(self)->note_window_state();
    // FALSE lets GTK's own handling of the event go on; these handlers only observe.
    return FALSE;
  }

  static gboolean window_state(GtkWidget*, GdkEventWindowState*, gpointer self) {
    static_cast<GtkPlatform*>(self)->note_window_state();
    return FALSE;
  }

  static gboolean save_timeout(gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first. Otherwise
    // save_window_state_soon or destroy would try to remove a source that no longer exists.
    p->save_timer_ = 0;
    guarded("saving the window state", [&] { p->delegate.window_state_changed(p->last_state_); });
    return G_SOURCE_REMOVE;
  }

  static void scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    guarded("a request on the scheme", [&] { static_cast<GtkPlatform*>(self)->handle_scheme_request(request); });
  }

  static gboolean script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // This turns true when take_script_message returns, which includes calls it refused with an
    // error of its own. It stays false only if that method did not run to its end, and then the
    // page still gets an error instead of waiting.
    bool answered = false;
    guarded("a call from the page", [&] { answered = p->take_script_message(value, reply); });
    if (!answered) webkit_script_message_reply_return_error_message(reply, "the host could not take the call");
    return TRUE;
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // Response decisions are left to WebKit's default. The cast below is valid only for the
    // navigation and new-window kinds.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    std::string uri = uri_text(webkit_uri_request_get_uri(req));
    // Our own pages, and the inert documents of frames the interface makes (blank, srcdoc, our own blobs).
    bool inert = uri == "about:blank" || uri == "about:srcdoc" || uri.rfind(std::string("blob:") + kOrigin + "/", 0) == 0;
    // The type matters as well as the address: a request for a new window is refused even for our
    // own pages, since the program has a single view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_own_uri(uri) || inert)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // Everything else stays out of the view; the shell's address check decides whether the desktop opens it.
    webkit_policy_decision_ignore(decision);
    // Only a navigation that began with the user's click or key press is offered to the delegate;
    // one started by a script alone is dropped without a word.
    if (webkit_navigation_action_is_user_gesture(action))
      guarded("opening an address", [&] { p->delegate.external_navigation(uri); });
    return TRUE;
  }

  static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason why, gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // Set before the early return, so that delete_event tells the delegate truthfully whether
    // there is still a page that could be asked about closing.
    p->page_alive = false;
    if (p->ending || why == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // ended with the window
    const char* reason = why == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it ran out of memory"
                         : why == WEBKIT_WEB_PROCESS_CRASHED             ? "it crashed"
                                                                         : "it was ended";
    guarded("a page that ended", [&] { p->delegate.page_ended(reason); });
  }

  // Ending the program by a signal (a logout, a kill) goes the way a closed window does, so what the
  // program made is cleaned up.
  static gboolean end_signal(gpointer self) {
    // g_unix_signal_add delivers the signal through the main loop, not inside a signal handler, so
    // GTK calls are allowed here. Destroying the window sends no delete-event, so the page is not
    // asked and cannot hold up the end.
    auto* p = static_cast<GtkPlatform*>(self);
    if (p->window) gtk_widget_destroy(GTK_WIDGET(p->window));
    else if (p->app) g_application_quit(G_APPLICATION(p->app));
    return G_SOURCE_CONTINUE;
  }

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    // A load after a crash starts a new page process, so the page counts as alive again from here.
    if (event == WEBKIT_LOAD_STARTED) p->page_alive = true;
    if (event == WEBKIT_LOAD_COMMITTED) guarded("a new page", [&] { p->delegate.page_changed(); });
    if (event == WEBKIT_LOAD_FINISHED) guarded("a loaded page", [&] { p->delegate.page_loaded(); });
  }

  // The page's own window.close() arrives here. The window is destroyed directly, without passing
  // through delete_event, so a page that was asked about closing is not asked a second time.
  static gboolean view_close(WebKitWebView*, gpointer self) {
    auto* p = static_cast<GtkPlatform*>(self);
    if (p->window) gtk_widget_destroy(GTK_WIDGET(p->window));
    return TRUE;
  }

  static WebKitWebView* automation_create_view(WebKitAutomationSession*, gpointer self) {
    // The session drives the existing view instead of getting a new one. WebKit accepts it because
    // create_window built it with is-controlled-by-automation set.
    return static_cast<GtkPlatform*>(self)->view;
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "tessalind");
    webkit_application_info_set_version(info, TESSALIND_VERSION_MAJOR, TESSALIND_VERSION_MINOR,
                                        TESSALIND_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session object first becomes available in this signal, so its handler is connected here
    // and not in create_window.
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_create_view), self);
  }
};

// Turns a message from the page into a call for the delegate. Refusals are answered at once and
// still return true, so script_message does not answer a second time. An accepted call is answered
// by the callback, possibly long after this method has returned.
bool GtkPlatform::take_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  std::string text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  BridgeCall call;
  Json msg = parse_call_json(text);
  // Every frame of the view can post to the handler; only our own page's script knows the key.
  if (!is_own_page() || !msg.is_object() || !key_matches(msg)) {
    webkit_script_message_reply_return_error_message(reply, "not allowed");
    return true;
  }
  // contains is asked first because the index operator on a changeable JSON object would insert a
  // null member for a missing name.
  if (!msg.contains("cmd") || !msg["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "malformed call");
    return true;
  }
  call.command = msg["cmd"].get<std::string>();
  if (msg.contains("args")) call.args = std::move(msg["args"]);
  // WebKit's own reference may end when the signal handler returns, while the answer may come
  // later. The callback gives back this reference and the one on the context, so it must run
  // exactly once: a second run would use released objects, and no run would leak them.
  webkit_script_message_reply_ref(reply);
  JSCContext* jsc = jsc_value_get_context(value);
  g_object_ref(jsc);
  // The answer holds "err" or "ok", and "m" besides when there are channel counts. An error wins
  // over bytes, and bytes over both forms of result.
  delegate.invoke(std::move(call), [reply, jsc](BridgeReply r) {
    Json out = Json::object();  // never null: an answer written as text is spliced into it
    if (r.error) out["err"] = *r.error;
    else if (r.bytes) out["err"] = "this command answers with bytes; call it through the scheme";
    else if (!r.json_text) out["ok"] = std::move(r.value);
    if (!r.channel_counts.is_null()) out["m"] = std::move(r.channel_counts);
    // The replace handler puts a substitute character in place of invalid UTF-8; the default
    // handler would throw, and the page would get no answer.
    std::string s = out.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The text is already JSON and is inserted without being parsed, so it must be valid. With
    // json_text "[1,2]", an empty object "{}" becomes {"ok":[1,2]}, while {"m":5} becomes
    // {"m":5,"ok":[1,2]}; the size test decides whether a comma is needed.
    if (!r.error && !r.bytes && r.json_text) {
      s.pop_back();  // "}" of the object, "{}" when it is otherwise empty
      s += std::string(s.size() > 1 ? "," : "") + "\"ok\":" + *r.json_text + "}";
    }
    JSCValue* v = jsc_value_new_string(jsc, s.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
    webkit_script_message_reply_unref(reply);
    g_object_unref(jsc);
  });
  return true;
}

GtkPlatform::GtkPlatform(const AppContext& c, const Folders& f, const RunOptions& o, Delegate& d)
    : ctx(c), folders(f), options(o), delegate(d) {}

// Only the context and the application are held by references of our own. The window and the view
// belong to GTK and are gone once the window is destroyed.
GtkPlatform::~GtkPlatform() {
  if (web_context) g_object_unref(web_context);
  if (app) g_object_unref(app);
}

int GtkPlatform::run() {
  // By default a second start only activates the instance already running. NON_UNIQUE lets an
  // automated run have its own process beside an open program.
  GApplicationFlags flags = options.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  app = gtk_application_new(ctx.identity.identifier.c_str(), flags);
  g_signal_connect(app, "activate", G_CALLBACK(GtkCallbacks::activate), this);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, GtkCallbacks::end_signal, this);
  // No arguments are passed on, because run_application has already parsed them and GApplication
  // would reject options it does not know.
  int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  // From here on no job's answer may reach this object.
  delegate.detach();
  // A failed setup leaves the loop through an ordinary quit, whose status can be 0, so the stored
  // message decides the exit status here.
  if (!fatal.empty()) {
    std::fprintf(stderr, "%s\n", fatal.c_str());
    return 1;
  }
  return status;
}

void GtkPlatform::activate() {
  // Starting the program again activates this instance once more. The existing window is brought
  // forward, and neither the window nor setup is made twice.
  if (window) {
    gtk_window_present(window);
    return;
  }
  create_window();
  // The log service exists only from here on.
  std::string err = delegate.setup();
  if (!err.empty()) {
    // The message is kept until run has left the loop and prints it. Destroying the window also
    // resets the pointers, through the destroy callback.
    fatal = "Failed to setup app: error encountered during setup hook: " + err;
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
    g_application_quit(G_APPLICATION(app));
  }
}

void GtkPlatform::create_window() {
  // The web view's storage (IndexedDB, localStorage, caches) lives in the application's own data folder.
  std::string data_dir = (folders.webview_data / "data").string();
  std::string cache_dir = (folders.webview_data / "cache").string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager, nullptr));
  // The context keeps its own reference to the manager, so ours is given back. The same holds
  // below for the script, the content manager, the settings, the icon and the style provider.
  g_object_unref(data_manager);
  // A writing program, not a browser: no back/forward page cache, and no memory cache kept for resources no
  // page uses any more (the print preview's page images come and go by the hundred).
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_automation_allowed(web_context, options.automation ? TRUE : FALSE);
  if (options.automation)
    g_signal_connect(web_context, "automation-started", G_CALLBACK(GtkCallbacks::automation_started), this);

  // The platform object is handed over as a bare pointer with no destroy notice, so it has to
  // outlive every request on the scheme.
  webkit_web_context_register_uri_scheme(web_context, kScheme, GtkCallbacks::scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The name registered here must equal the part after "::" in the signal below, or the page's
  // messages reach no handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tessalind", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tessalind",
                   G_CALLBACK(GtkCallbacks::script_message), this);
  // The key must exist before the script that carries it is made. It is kept in bridge_key_, where
  // key_matches compares each call with it.
  bridge_key_ = make_bridge_key();
  std::string script = delegate.page_script(bridge_key_);
  // The list ends with a null pointer. Together with the top-frame setting it limits the script,
  // and so the key, to our own pages in the main frame; injection at document start puts it ahead
  // of the page's own scripts.
  const char* allow[] = {"tessalind://localhost/*", nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = webkit_settings_new();
  // The inspector is for tests and development, not for the writer's copy.
  webkit_settings_set_enable_developer_extras(settings, options.automation ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  // A view takes its context and content manager only while it is being constructed, so both are
  // prepared above.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                      content, "settings", settings, "is-controlled-by-automation",
                                      options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);

  const WindowConfig& wc = ctx.window;
  // The colour is packed as red, green, blue, alpha from the highest byte down. For 0x1E2A38FF,
  // red is 0x1E, or 30 / 255 = 0.118, and alpha is 255 / 255 = 1.
  GdkRGBA bg{((wc.background_rgba >> 24) & 0xFF) / 255.0, ((wc.background_rgba >> 16) & 0xFF) / 255.0,
             ((wc.background_rgba >> 8) & 0xFF) / 255.0, (wc.background_rgba & 0xFF) / 255.0};
  webkit_web_view_set_background_color(view, &bg);

  window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window, wc.title.c_str());
  // The program's own icon in the title bar, the task bar and the window switcher.
  WindowIcon icon = window_icon();
  // The pixbuf does not copy the pixels, and no release function is given, so icon.rgba must stay
  // valid after this method returns. A row is four bytes per pixel: 64 pixels take 256 bytes.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                               icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  // The widget name serves as the id in the style rule below, so the label must also be a valid
  // CSS identifier.
  gtk_widget_set_name(GTK_WIDGET(window), wc.label.c_str());
  GtkCssProvider* css = gtk_css_provider_new();
  char css_text[96];
  // Shifting by 8 drops alpha: 0x1E2A38FF gives #1E2A38. The fixed text and the colour take 38
  // characters and the terminator one, which leaves room for a label of 57.
  std::snprintf(css_text, sizeof css_text, "window#%s { background-color: #%06X; }", wc.label.c_str(),
                wc.background_rgba >> 8);
  gtk_css_provider_load_from_data(css, css_text, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  GdkGeometry hints{};
  hints.min_width = wc.min_width;
  hints.min_height = wc.min_height;
  // The mask tells GTK which fields to read, so the zeros in the rest of hints set no limits.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);

  std::vector<Rect> monitor_rects;
  for (const MonitorInfo& m : monitors()) monitor_rects.push_back(m.workarea);
  WindowPlacement place = plan_window_placement(delegate.saved_window_state(), wc, monitor_rects);
  // The normal size is set before maximising or full screen, so the window has a size to return to
  // when it leaves those states.
  gtk_window_set_default_size(window, place.width, place.height);
  if (place.position) {
    gtk_window_move(window, place.position->x, place.position->y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (place.maximized) gtk_window_maximize(window);
  if (place.fullscreen) gtk_window_fullscreen(window);
  // Starting from the plan keeps the normal size known even if the window is never seen in its
  // normal state. Opened maximised with a planned 1200 by 800 and closed that way, it still saves
  // 1200 by 800. The values follow the member order of WindowState.
  last_state_ = {place.width, place.height, place.position ? place.position->x : 0,
                 place.position ? place.position->y : 0, place.position.has_value(), place.maximized, true, true,
                 place.fullscreen};

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(GtkCallbacks::delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(GtkCallbacks::destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(GtkCallbacks::configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(GtkCallbacks::window_state), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(GtkCallbacks::decide_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(GtkCallbacks::web_process_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(GtkCallbacks::load_changed), this);
  g_signal_connect(view, "close", G_CALLBACK(GtkCallbacks::view_close), this);

  // The delegate gets the platform before the load begins, since page events may need it at once;
  // run takes it away again with detach.
  delegate.attach(this);
  std::string start = std::string(kOrigin) + "/" + wc.start_page;
  webkit_web_view_load_uri(view, start.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void GtkPlatform::note_window_state() {
  if (!window) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the window is realised there is no GdkWindow, and the state then counts as having no
  // flags.
  GdkWindowState s = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  // Work starts from a copy of the last state, so size and position keep their earlier values
  // whenever the test below skips them.
  WindowState st = last_state_;
  st.maximized = s & GDK_WINDOW_STATE_MAXIMIZED;
  st.fullscreen = s & GDK_WINDOW_STATE_FULLSCREEN;
  st.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  st.decorated = gtk_window_get_decorated(window);
  // Size and position are those of the normal state, so leaving maximised or full screen restores them.
  if (!st.maximized && !st.fullscreen && !(s & GDK_WINDOW_STATE_ICONIFIED) && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    gtk_window_get_size(window, &st.width, &st.height);
    gtk_window_get_position(window, &st.x, &st.y);
    st.has_position = true;
  }
  last_state_ = st;
  save_window_state_soon();
}

void GtkPlatform::save_window_state_soon() {
  // Each change restarts the wait, so a drag with events at 0, 100 and 200 ms leads to one write
  // at about 600 ms.
  if (save_timer_) g_source_remove(save_timer_);
  save_timer_ = g_timeout_add(kStateSaveDelayMs, GtkCallbacks::save_timeout, this);
}

bool GtkPlatform::is_own_page() const {
  if (!view) return false;
  // This is the address of the top page, whichever frame posted the message, which is why
  // take_script_message asks for the key as well.
  const char* uri = webkit_web_view_get_uri(view);
  return uri && is_own_uri(uri);
}

// GLib lets any thread add a source, so jobs can use this to bring work to the main loop's thread.
// The source owns the copied function and deletes it when the source goes, whether or not it ran.
// Default priority puts the work ahead of GTK's redraws.
void GtkPlatform::post(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guarded("posted work", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Fires once. No id is handed back, so a timer cannot be cancelled, and its function must cope
// with a window that has gone in the meantime.
void GtkPlatform::add_timer(unsigned ms, std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer data) -> gboolean {
        guarded("a timer", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkPlatform::run_script(const std::string& js, std::function<void(bool)> done) {
  if (!view) {
    // Without a view the callback runs at once, before run_script returns; otherwise it runs later
    // from the main loop. Callers must allow for both orders.
    if (done) done(false);
    return;
  }
  // WebKit's callback is a plain C function and cannot capture, so the function travels as the
  // data pointer, which is null when the caller wants no answer.
  auto* heap = done ? new std::function<void(bool)>(std::move(done)) : nullptr;
  webkit_web_view_evaluate_javascript(
      view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        GError* err = nullptr;
        JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, &err);
        if (v) g_object_unref(v);
        auto* cb = static_cast<std::function<void(bool)>*>(data);
        if (cb) {
          // Only success or failure is passed on; the script's value has been dropped. The error
          // is freed after this call because the test still needs it.
          guarded("a script's answer", [&] { (*cb)(err == nullptr); });
          delete cb;
        }
        if (err) g_error_free(err);
      },
      heap);
}

WindowInfo GtkPlatform::window_info() {
  WindowInfo w;
  if (!window) return w;
  gtk_window_get_position(window, &w.inner.x, &w.inner.y);
  gtk_window_get_size(window, &w.inner.width, &w.inner.height);
  // The outer frame equals the inner one until the window is realised and GDK can report the frame
  // with its decorations.
  w.outer = w.inner;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    w.outer = {frame.x, frame.y, frame.width, frame.height};
    GdkWindowState s = gdk_window_get_state(gdk);
    w.maximized = s & GDK_WINDOW_STATE_MAXIMIZED;
    w.minimized = s & GDK_WINDOW_STATE_ICONIFIED;
    w.fullscreen = s & GDK_WINDOW_STATE_FULLSCREEN;
    w.focused = s & GDK_WINDOW_STATE_FOCUSED;
    w.scale = gdk_window_get_scale_factor(gdk);
  }
  w.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  w.decorated = gtk_window_get_decorated(window);
  w.resizable = gtk_window_get_resizable(window);
  const char* t = gtk_window_get_title(window);
  w.title = t ? t : "";
  return w;
}

std::vector<MonitorInfo> GtkPlatform::monitors() {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g, wa;
    gdk_monitor_get_geometry(m, &g);
    // The work area leaves out panels and docks; create_window plans the window's place with it,
    // not with the full geometry.
    gdk_monitor_get_workarea(m, &wa);
    const char* model = gdk_monitor_get_model(m);
    out.push_back({model ? model : "", {g.x, g.y, g.width, g.height}, {wa.x, wa.y, wa.width, wa.height},
                   static_cast<double>(gdk_monitor_get_scale_factor(m))});
  }
  return out;
}

std::optional<Rect> GtkPlatform::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // A point is given as a rectangle with no width or height. A missing display, seat or pointer
  // gives no value at all, which differs from a pointer at 0, 0.
  return Rect{x, y, 0, 0};
}

void GtkPlatform::set_fullscreen(bool on) {
  if (!window) return;
  if (on) gtk_window_fullscreen(window);
  else gtk_window_unfullscreen(window);
}

void GtkPlatform::toggle_maximize() {
  if (!window) return;
  // The change is a request to the window manager. The new state is recorded when the window-state
  // event arrives, not here.
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  else gtk_window_maximize(window);
}

void GtkPlatform::reload_page() {
  if (!view) return;
  // Loads the start page afresh instead of repeating the current address, so it also serves after
  // the page process has ended.
  std::string start = std::string(kOrigin) + "/" + ctx.window.start_page;
  webkit_web_view_load_uri(view, start.c_str());
}

void GtkPlatform::destroy_window() {
  // Closes without asking the page, unlike request_close, which sends a delete-event and so goes
  // through delete_event and the delegate's decision.
  if (window) gtk_widget_destroy(GTK_WIDGET(window));
}

void GtkPlatform::request_close() {
  if (window) gtk_window_close(window);
}

std::string GtkPlatform::open_external(const std::string& uri) {
  GError* err = nullptr;
  // The address goes to the desktop's handler as one argument; no shell ever parses it.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) {
    // The message is copied before the error that owns it is freed. A caller tells success from
    // failure by the empty text returned at the end.
    std::string msg = err ? err->message : "could not open the address";
    if (err) g_error_free(err);
    return msg;
  }
  return {};
}

int run(const AppContext& ctx, const Folders& folders, const RunOptions& options, Delegate& delegate) {
  // The object lives on this stack frame for the whole event loop, which keeps the bare pointers
  // given to the GTK callbacks valid while the loop runs.
  GtkPlatform platform(ctx, folders, options, delegate);
  return platform.run();
}

}  // namespace tessalind::platform
