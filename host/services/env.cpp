/*
 * Shares the operations' registration, the page's path rules and event delivery among the
 * services; the page is reached by running a script in it.
 */
#include "services/env.h"

#include "bridge/args.h"

namespace tessalind {

void EventHub::unlisten(const std::string& event, int64_t id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  it->second.erase(id);
  // A name whose last id goes is dropped, so the map holds no empty sets after a removal.
  if (it->second.empty()) listeners_.erase(it);
}

bool EventHub::has_listener(const std::string& event) const {
  auto it = listeners_.find(event);
  return it != listeners_.end() && !it->second.empty();
}

PathRules page_path_rules(const Folders& f) { return {{f.config, f.data, f.cache, f.log}, f.webview_data}; }

void add_operations(Dispatcher& d, ServiceEnv& env, std::span<const ServiceOperation> ops) {
  // `run` is copied into the handler but `env` is held by reference, so it must outlive the
  // dispatcher's use of it.
  for (const ServiceOperation& o : ops)
    d.add(o.name, [&env, run = o.run](BridgeCall& call, ReplyFn reply) { run(env, call, std::move(reply)); });
}

void ServiceEnv::emit(const std::string& event, const Json& payload) {
  if (!platform) return;
  // The name is quoted as JSON, the `&&` makes this a no-op in a page without the object, and
  // invalid UTF-8 in the payload is replaced rather than thrown on.
  std::string js = "window.__TESSALIND__&&window.__TESSALIND__._emit(" + Json(event).dump() + "," +
                   payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  platform->run_script(js);
}

}  // namespace tessalind
