// Native dialogs: choose files or a folder to open, choose where to save, and message boxes. They run on
// the main loop without blocking it. In test mode a queued answer stands in for the next dialog.
#include <unistd.h>

#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

namespace {

std::vector<platform::FileFilter> read_filters(const Args& a) {
  std::vector<platform::FileFilter> out;
  const Json* v = a.optional("filters");
  if (!v) return out;
  if (!v->is_array()) a.mismatch("filters", *v, "a sequence of filters");
  for (const Json& f : *v) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array())
      a.mismatch("filters", f, "a filter with a name and extensions");
    platform::FileFilter filter{f["name"].get<std::string>(), {}};
    for (const Json& e : f["extensions"]) {
      if (!e.is_string()) a.mismatch("filters", e, "an extension");
      std::string ext = e.get<std::string>();
      if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
      filter.extensions.push_back(ext);
    }
    out.push_back(std::move(filter));
  }
  return out;
}

bool take_scripted(ServiceEnv& env, ReplyFn& reply) {
  if (!env.test_mode || env.dialog_answers.empty()) return false;
  Json answer = std::move(env.dialog_answers.front());
  env.dialog_answers.pop_front();
  reply(BridgeReply::ok(std::move(answer)));
  return true;
}

}  // namespace

void register_dialog_service(Dispatcher& d, ServiceEnv& env) {
  d.add("plugin:dialog|open", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    platform::OpenDialog dlg;
    dlg.title = a.optional_string("title").value_or("");
    dlg.filters = read_filters(a);
    dlg.default_path = a.optional_string("defaultPath").value_or("");
    dlg.directory = a.boolean("directory", false);
    dlg.multiple = a.boolean("multiple", false);
    if (take_scripted(env, reply)) return;
    if (!env.platform) throw CallError("no window to show the dialog on");
    bool multiple = dlg.multiple;
    env.platform->open_dialog(dlg, [reply, multiple](std::optional<std::vector<std::string>> paths) {
      if (!paths || paths->empty()) return reply(BridgeReply::ok(nullptr));
      if (multiple) return reply(BridgeReply::ok(*paths));
      reply(BridgeReply::ok(paths->front()));
    });
  });

  d.add("plugin:dialog|save", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    platform::SaveDialog dlg;
    dlg.title = a.optional_string("title").value_or("");
    dlg.filters = read_filters(a);
    dlg.default_path = a.optional_string("defaultPath").value_or("");
    if (take_scripted(env, reply)) return;
    if (!env.platform) throw CallError("no window to show the dialog on");
    env.platform->save_dialog(dlg, [reply](std::optional<std::string> path) {
      reply(path ? BridgeReply::ok(*path) : BridgeReply::ok(nullptr));
    });
  });

  d.add("plugin:dialog|message", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    platform::MessageDialog dlg;
    dlg.message = a.string("message");
    dlg.title = a.optional_string("title").value_or(env.ctx.identity.name);
    dlg.kind = a.optional_string("kind").value_or("info");
    if (take_scripted(env, reply)) return;
    if (!env.platform) throw CallError("no window to show the dialog on");
    env.platform->message_dialog(dlg, [reply] { reply(BridgeReply::ok(nullptr)); });
  });
}

// Commands that only a program started in test mode has; the desktop tests drive the host through them.
void register_test_commands(Dispatcher& d, ServiceEnv& env) {
  // Queues the answer of the next dialog: a path, a list of paths, or null for a cancelled dialog.
  d.add("test_queue_dialog_answer", [&env](BridgeCall& call, ReplyFn reply) {
    env.dialog_answers.push_back(Args(call).required("answer"));
    reply(BridgeReply::ok(nullptr));
  });
  d.add("test_process_id", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(static_cast<int64_t>(::getpid()))); });
  d.add("test_opened_addresses", [&env](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(env.opened_addresses)); });
  // Sends `count` messages on `channel` from a worker thread, then answers with the count.
  d.add("test_channel_burst", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    auto channel = a.channel("channel");
    auto count = static_cast<uint64_t>(a.number("count"));
    env.run_job([channel, count, reply] {
      for (uint64_t i = 0; i < count; ++i) channel->send({{"index", i}});
      reply(BridgeReply::ok(count));
    });
  });
  // Asks the window to close, as its close button would, after `delayMs`.
  d.add("test_request_close", [&env](BridgeCall& call, ReplyFn reply) {
    auto delay = static_cast<unsigned>(Args(call).number("delayMs"));
    if (!env.platform) throw CallError("the window does not exist");
    platform::Platform* p = env.platform;
    p->add_timer(delay, [p] { p->request_close(); });
    reply(BridgeReply::ok(nullptr));
  });
}

}  // namespace tessalind
