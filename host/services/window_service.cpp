// Queries and the few actions the page may take on its window. The program has one window, "main".
#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

namespace {

Json rect_position(const Rect& r) { return {{"x", r.x}, {"y", r.y}}; }
Json rect_size(const Rect& r) { return {{"width", r.width}, {"height", r.height}}; }
Json monitor_json(const platform::MonitorInfo& m) {
  return {{"name", m.name},
          {"position", rect_position(m.geometry)},
          {"size", rect_size(m.geometry)},
          {"workArea", {{"position", rect_position(m.workarea)}, {"size", rect_size(m.workarea)}}},
          {"scaleFactor", m.scale}};
}

// The platform, or the error every window call gives when the window is gone.
platform::Platform& window_of(const ServiceEnv& env) {
  // Thrown before the callers below have replied, so the error becomes the call's one answer.
  if (!env.platform) throw CallError("the window does not exist");
  return *env.platform;
}

std::vector<platform::MonitorInfo> monitors(const ServiceEnv& env) { return window_of(env).monitors(); }

// The right and bottom edges are left out, so side-by-side monitors do not both claim a point:
// with x 0 and width 1920, 1919.5 is inside and 1920 belongs to the neighbour that starts there.
bool contains(const Rect& g, double x, double y) {
  return x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
}

// Questions answered from the window's state alone.
struct Query {
  const char* name;
  // A plain function pointer: the lambdas in kQueries capture nothing, which lets them convert to
  // it and keeps the table constexpr.
  Json (*answer)(const platform::WindowInfo& w);
};

// An answer runs after register_window_service has fetched the window's state, so even entries
// that ignore `w`, such as is_closable, fail once the window is gone. is_maximizable is answered
// from the resizable flag.
constexpr Query kQueries[] = {
    {"plugin:window|scale_factor", [](const platform::WindowInfo& w) { return Json(w.scale); }},
    {"plugin:window|inner_position", [](const platform::WindowInfo& w) { return rect_position(w.inner); }},
    {"plugin:window|outer_position", [](const platform::WindowInfo& w) { return rect_position(w.outer); }},
    {"plugin:window|inner_size", [](const platform::WindowInfo& w) { return rect_size(w.inner); }},
    {"plugin:window|outer_size", [](const platform::WindowInfo& w) { return rect_size(w.outer); }},
    {"plugin:window|is_fullscreen", [](const platform::WindowInfo& w) { return Json(w.fullscreen); }},
    {"plugin:window|is_minimized", [](const platform::WindowInfo& w) { return Json(w.minimized); }},
    {"plugin:window|is_maximized", [](const platform::WindowInfo& w) { return Json(w.maximized); }},
    {"plugin:window|is_focused", [](const platform::WindowInfo& w) { return Json(w.focused); }},
    {"plugin:window|is_decorated", [](const platform::WindowInfo& w) { return Json(w.decorated); }},
    {"plugin:window|is_resizable", [](const platform::WindowInfo& w) { return Json(w.resizable); }},
    {"plugin:window|is_maximizable", [](const platform::WindowInfo& w) { return Json(w.resizable); }},
    {"plugin:window|is_minimizable", [](const platform::WindowInfo&) { return Json(true); }},
    {"plugin:window|is_closable", [](const platform::WindowInfo&) { return Json(true); }},
    {"plugin:window|is_visible", [](const platform::WindowInfo& w) { return Json(w.visible); }},
    {"plugin:window|is_enabled", [](const platform::WindowInfo&) { return Json(true); }},
    {"plugin:window|is_always_on_top", [](const platform::WindowInfo&) { return Json(false); }},
    {"plugin:window|title", [](const platform::WindowInfo& w) { return Json(w.title); }},
    {"plugin:window|theme", [](const platform::WindowInfo&) { return Json(nullptr); }},
    {"plugin:window|activity_name", [](const platform::WindowInfo&) { return Json(nullptr); }},
    {"plugin:window|scene_identifier", [](const platform::WindowInfo&) { return Json(nullptr); }},
    // The web view fills the window.
    {"plugin:webview|webview_position", [](const platform::WindowInfo&) { return Json{{"x", 0}, {"y", 0}}; }},
    {"plugin:webview|webview_size", [](const platform::WindowInfo& w) { return rect_size(w.inner); }},
};

// The other operations, one function each.
void get_all_windows(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  // Called only for its throw: a window that is gone must give an error, not a list that still
  // names it.
  window_of(env);
  reply(BridgeReply::ok(Json::array({env.ctx.window.label})));
}

void get_all_webviews(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  reply(BridgeReply::ok(Json::array({env.ctx.window.label})));
}

void toggle_devtools(ServiceEnv&, BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); }

void available_monitors(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  // Starts as an array so that a platform with no monitors answers [] and not null.
  Json out = Json::array();
  for (const auto& m : monitors(env)) out.push_back(monitor_json(m));
  reply(BridgeReply::ok(out));
}

void first_monitor(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  auto all = monitors(env);
  // The first monitor in the platform's list is the answer to primary_monitor. front() on an empty
  // list is undefined, hence the null.
  reply(BridgeReply::ok(all.empty() ? Json(nullptr) : monitor_json(all.front())));
}

// The monitor holding the window's centre, or else the first.
void current_monitor(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  // Without a platform the empty WindowInfo only carries the code as far as monitors(env), which
  // throws.
  platform::WindowInfo w = env.platform ? env.platform->window_info() : platform::WindowInfo{};
  int cx = w.outer.x + w.outer.width / 2, cy = w.outer.y + w.outer.height / 2;
  Json found = nullptr;
  // The first monitor is taken while `found` is null and serves as the fallback; a later one
  // replaces it if it holds the centre. A window at x 1800 with width 400 has its centre at 2000:
  // the monitor covering 0 to 1919 is taken first, then the one starting at 1920 replaces it.
  // Where monitors overlap, the last match wins.
  for (const auto& m : monitors(env))
    if (found.is_null() || contains(m.geometry, cx, cy)) found = monitor_json(m);
  reply(BridgeReply::ok(found));
}

void monitor_from_point(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  double x = a.number("x"), y = a.number("y");
  // There is no fallback as in current_monitor: a point outside the monitors answers null.
  Json found = nullptr;
  for (const auto& m : monitors(env))
    if (contains(m.geometry, x, y)) found = monitor_json(m);
  reply(BridgeReply::ok(found));
}

void cursor_position(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  // A missing platform and a platform that cannot tell the position both end as nullopt, and so as
  // the same error.
  auto p = env.platform ? env.platform->cursor_position() : std::nullopt;
  if (!p) throw CallError("the cursor position is not known");
  reply(BridgeReply::ok(rect_position(*p)));
}

void set_fullscreen(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  const Json& v = a.required("value");
  if (!v.is_boolean()) a.mismatch("value", v, "a boolean");
  window_of(env).set_fullscreen(v.get<bool>());
  reply(BridgeReply::ok(nullptr));
}

void toggle_maximize(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  window_of(env).toggle_maximize();
  reply(BridgeReply::ok(nullptr));
}

void destroy(ServiceEnv& env, BridgeCall&, ReplyFn reply) {
  // Looked up before the reply, because a missing window must be answered with its error; after an
  // ok reply the throw would come too late.
  platform::Platform* p = &window_of(env);
  // Answer first: once the window is gone there is no page to answer.
  reply(BridgeReply::ok(nullptr));
  // The lambda holds a bare pointer, so the platform must live until the posted work has run.
  p->post([p] { p->destroy_window(); });
}

constexpr ServiceOperation kOperations[] = {
    {"plugin:window|get_all_windows", get_all_windows},
    {"plugin:window|available_monitors", available_monitors},
    {"plugin:window|primary_monitor", first_monitor},
    {"plugin:window|current_monitor", current_monitor},
    {"plugin:window|monitor_from_point", monitor_from_point},
    {"plugin:window|cursor_position", cursor_position},
    {"plugin:window|set_fullscreen", set_fullscreen},
    {"plugin:window|internal_toggle_maximize", toggle_maximize},
    {"plugin:window|destroy", destroy},
    {"plugin:webview|get_all_webviews", get_all_webviews},
    {"plugin:webview|internal_toggle_devtools", toggle_devtools},
};

}  // namespace

// The query handlers keep a reference to `env`, so it must outlive their last call. They read
// env.platform and the window's state anew each time, so a platform set after registration is
// seen.
void register_window_service(Dispatcher& d, ServiceEnv& env) {
  for (const Query& q : kQueries)
    d.add(q.name, [&env, answer = q.answer](BridgeCall&, ReplyFn reply) {
      reply(BridgeReply::ok(answer(window_of(env).window_info())));
    });
  add_operations(d, env, kOperations);
}

}  // namespace tessalind
