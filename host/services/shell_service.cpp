// Opening web addresses of the maker's site in the desktop's browser.
#include "core/permissions.h"
#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

void register_shell_service(Dispatcher& d, ServiceEnv& env) {
  d.add("plugin:shell|open", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    std::string address = a.string("path");
    if (a.optional("with")) throw CallError("opening with a named program is not allowed");
    if (!shell_address_allowed(env.ctx.shell_pattern, address)) {
      // An address past the length limit is shown by its beginning only.
      std::string shown = address.size() > kMaxShellAddress ? address.substr(0, 200) + "…" : address;
      throw CallError("the address is not allowed to be opened: " + shown);
    }
    if (env.test_mode) {
      env.opened_addresses.push_back(address);
      return reply(BridgeReply::ok(nullptr));
    }
    std::string err = env.platform ? env.platform->open_external(address) : "no desktop to open addresses with";
    reply(err.empty() ? BridgeReply::ok(nullptr) : BridgeReply::fail(err));
  });
}

}  // namespace tessalind
