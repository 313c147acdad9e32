// The window-state service's page operations. The state itself is kept by the application without any
// call from the page; these only name the file and ask for a save or a restore.
#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

void register_window_state_service(Dispatcher& d, ServiceEnv&) {
  d.add("plugin:window-state|filename", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(kWindowStateFile)); });
  // The state is written whenever the window settles and applied at start; both calls have nothing left to do.
  d.add("plugin:window-state|save_window_state", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); });
  d.add("plugin:window-state|restore_state", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(nullptr)); });
}

}  // namespace tessalind
