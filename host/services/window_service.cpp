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

}  // namespace

void register_window_service(Dispatcher& d, ServiceEnv& env) {
  auto query = [&d, &env](const std::string& op, std::function<Json(const platform::WindowInfo&)> f) {
    d.add(op, [&env, f](BridgeCall&, ReplyFn reply) {
      if (!env.platform) throw CallError("the window does not exist");
      reply(BridgeReply::ok(f(env.platform->window_info())));
    });
  };
  const std::string label = env.ctx.window.label;
  query("plugin:window|get_all_windows", [label](const platform::WindowInfo&) { return Json::array({label}); });
  query("plugin:window|scale_factor", [](const platform::WindowInfo& w) { return Json(w.scale); });
  query("plugin:window|inner_position", [](const platform::WindowInfo& w) { return rect_position(w.inner); });
  query("plugin:window|outer_position", [](const platform::WindowInfo& w) { return rect_position(w.outer); });
  query("plugin:window|inner_size", [](const platform::WindowInfo& w) { return rect_size(w.inner); });
  query("plugin:window|outer_size", [](const platform::WindowInfo& w) { return rect_size(w.outer); });
  query("plugin:window|is_fullscreen", [](const platform::WindowInfo& w) { return Json(w.fullscreen); });
  query("plugin:window|is_minimized", [](const platform::WindowInfo& w) { return Json(w.minimized); });
  query("plugin:window|is_maximized", [](const platform::WindowInfo& w) { return Json(w.maximized); });
  query("plugin:window|is_focused", [](const platform::WindowInfo& w) { return Json(w.focused); });
  query("plugin:window|is_decorated", [](const platform::WindowInfo& w) { return Json(w.decorated); });
  query("plugin:window|is_resizable", [](const platform::WindowInfo& w) { return Json(w.resizable); });
  query("plugin:window|is_maximizable", [](const platform::WindowInfo& w) { return Json(w.resizable); });
  query("plugin:window|is_minimizable", [](const platform::WindowInfo&) { return Json(true); });
  query("plugin:window|is_closable", [](const platform::WindowInfo&) { return Json(true); });
  query("plugin:window|is_visible", [](const platform::WindowInfo& w) { return Json(w.visible); });
  query("plugin:window|is_enabled", [](const platform::WindowInfo&) { return Json(true); });
  query("plugin:window|is_always_on_top", [](const platform::WindowInfo&) { return Json(false); });
  query("plugin:window|title", [](const platform::WindowInfo& w) { return Json(w.title); });
  query("plugin:window|theme", [](const platform::WindowInfo&) { return Json(nullptr); });
  query("plugin:window|activity_name", [](const platform::WindowInfo&) { return Json(nullptr); });
  query("plugin:window|scene_identifier", [](const platform::WindowInfo&) { return Json(nullptr); });

  auto monitors = [&env]() {
    if (!env.platform) throw CallError("the window does not exist");
    return env.platform->monitors();
  };
  d.add("plugin:window|available_monitors", [monitors](BridgeCall&, ReplyFn reply) {
    Json out = Json::array();
    for (const auto& m : monitors()) out.push_back(monitor_json(m));
    reply(BridgeReply::ok(out));
  });
  auto first_monitor = [monitors](BridgeCall&, ReplyFn reply) {
    auto all = monitors();
    reply(BridgeReply::ok(all.empty() ? Json(nullptr) : monitor_json(all.front())));
  };
  d.add("plugin:window|primary_monitor", first_monitor);
  d.add("plugin:window|current_monitor", [&env, monitors](BridgeCall&, ReplyFn reply) {
    platform::WindowInfo w = env.platform ? env.platform->window_info() : platform::WindowInfo{};
    int cx = w.outer.x + w.outer.width / 2, cy = w.outer.y + w.outer.height / 2;
    Json found = nullptr;
    for (const auto& m : monitors()) {
      const Rect& g = m.geometry;
      if (found.is_null() || (cx >= g.x && cx < g.x + g.width && cy >= g.y && cy < g.y + g.height))
        found = monitor_json(m);
    }
    reply(BridgeReply::ok(found));
  });
  d.add("plugin:window|monitor_from_point", [monitors](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    double x = a.number("x"), y = a.number("y");
    Json found = nullptr;
    for (const auto& m : monitors()) {
      const Rect& g = m.geometry;
      if (x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height) found = monitor_json(m);
    }
    reply(BridgeReply::ok(found));
  });
  d.add("plugin:window|cursor_position", [&env](BridgeCall&, ReplyFn reply) {
    auto p = env.platform ? env.platform->cursor_position() : std::nullopt;
    if (!p) throw CallError("the cursor position is not known");
    reply(BridgeReply::ok(rect_position(*p)));
  });

  // The web view fills the window.
  d.add("plugin:webview|get_all_webviews", [label](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(Json::array({label}))); });
  query("plugin:webview|webview_position", [](const platform::WindowInfo&) { return Json{{"x", 0}, {"y", 0}}; });
  query("plugin:webview|webview_size", [](const platform::WindowInfo& w) { return rect_size(w.inner); });
  d.add("plugin:webview|internal_toggle_devtools", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); });

  d.add("plugin:window|set_fullscreen", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    const Json& v = a.required("value");
    if (!v.is_boolean()) a.mismatch("value", v, "a boolean");
    if (!env.platform) throw CallError("the window does not exist");
    env.platform->set_fullscreen(v.get<bool>());
    reply(BridgeReply::ok(nullptr));
  });
  d.add("plugin:window|internal_toggle_maximize", [&env](BridgeCall&, ReplyFn reply) {
    if (!env.platform) throw CallError("the window does not exist");
    env.platform->toggle_maximize();
    reply(BridgeReply::ok(nullptr));
  });
  d.add("plugin:window|destroy", [&env](BridgeCall&, ReplyFn reply) {
    if (!env.platform) throw CallError("the window does not exist");
    // Answer first: once the window is gone there is no page to answer.
    reply(BridgeReply::ok(nullptr));
    platform::Platform* p = env.platform;
    p->post([p] { p->destroy_window(); });
  });
}

}  // namespace tessalind
