#include "bridge/dispatcher.h"

#include <atomic>
#include <memory>

#include "bridge/args.h"

namespace tessalind {

void Dispatcher::add(const std::string& name, Handler handler) { table_[name] = std::move(handler); }

void Dispatcher::dispatch(BridgeCall call, ReplyFn reply) const {
  auto it = table_.find(call.command);
  if (it == table_.end()) {
    // Service operations that are not granted are refused; any other unknown name does not exist.
    bool service = call.command.rfind("plugin:", 0) == 0;
    reply(BridgeReply::fail(service ? permission_error(call.command) : command_not_found(call.command)));
    return;
  }
  // A handler that throws after answering must not answer twice.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  ReplyFn once = [answered, reply](BridgeReply r) {
    if (answered->exchange(true)) return;
    reply(std::move(r));
  };
  try {
    it->second(call, once);
  } catch (const CallError& e) {
    once(BridgeReply::fail(e.what()));
  } catch (const std::exception& e) {
    once(BridgeReply::fail(e.what()));
  }
}

}  // namespace tessalind
