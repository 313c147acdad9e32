// Application information and events.
#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

// The handlers keep a reference to the identity inside env.ctx, so it must outlive the dispatcher
// that holds them.
void register_app_service(Dispatcher& d, ServiceEnv& env) {
  const Identity& id = env.ctx.identity;
  d.add("plugin:app|name", [&id](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(id.name)); });
  d.add("plugin:app|version", [&id](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(id.version)); });
  d.add("plugin:app|identifier", [&id](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(id.identifier)); });
  d.add("plugin:app|bundle_type", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); });
  d.add("plugin:app|supports_multiple_windows", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(false)); });
  d.add("plugin:app|framework_version", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(TESSALIND_VERSION)); });
  // The program has no application-level events to listen to; the calls succeed and do nothing.
  d.add("plugin:app|register_listener", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); });
  d.add("plugin:app|remove_listener", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); });
}

// The caller picks the listener ids: listen stores the pair of event and id and echoes the id, and
// unlisten needs the same pair to remove it. The handlers hold env by reference, so it must
// outlive them.
void register_event_service(Dispatcher& d, ServiceEnv& env) {
  auto listen = [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    std::string event = a.string("event");
    const Json& id = a.required("id");
    // The type is tested first because get<int64_t>() also converts floating-point numbers: 3.7
    // would become listener 3.
    if (!id.is_number_integer()) a.mismatch("id", id, "an integer");
    env.events.listen(event, id.get<int64_t>());
    reply(BridgeReply::ok(id));
  };
  d.add("plugin:event|listen", listen);
  d.add("plugin:event|unlisten", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    std::string event = a.string("event");
    const Json& id = a.required("id");
    if (!id.is_number_integer()) a.mismatch("id", id, "an integer");
    env.events.unlisten(event, id.get<int64_t>());
    reply(BridgeReply::ok(nullptr));
  });
  // Shared by both emit commands. A call without a payload emits JSON null, and the reply is null
  // whether or not the event has listeners.
  auto emit = [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    std::string event = a.string("event");
    const Json* payload = a.optional("payload");
    env.emit(event, payload ? *payload : Json(nullptr));
    reply(BridgeReply::ok(nullptr));
  };
  // One window: emitting to a target reaches the same page.
  d.add("plugin:event|emit", emit);
  // The handler reads only the event and the payload, so a target in the call has no effect.
  d.add("plugin:event|emit_to", emit);
}

}  // namespace tessalind
