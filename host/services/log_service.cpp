// The page's log calls: levels 1 (trace) to 5 (error), target "webview:" followed by the page's location.
#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

void register_log_service(Dispatcher& d, ServiceEnv& env) {
  d.add("plugin:log|log", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    const Json& level_value = a.required("level");
    if (!level_value.is_number_integer()) a.mismatch("level", level_value, "an integer from 1 to 5");
    LogLevel level;
    if (!log_level_from_page(level_value.get<int64_t>(), &level))
      throw CallError(argument_error(call.command, "level",
                                     "invalid value: " + describe_json(level_value) + ", expected 1 to 5"));
    std::string message = a.string("message");
    std::optional<std::string> location = a.optional_string("location");
    std::string target = location && !location->empty() ? "webview:" + *location : "webview";
    // The page's call settles once its record is in the file, as it did when the file was written at once.
    if (env.log) env.log(level, std::move(target), std::move(message), [reply] { reply(BridgeReply::ok(nullptr)); });
    else reply(BridgeReply::ok(nullptr));
  });
}

}  // namespace tessalind
