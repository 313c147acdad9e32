/*
 * Turns two page commands, one for a PDF and one for a preview, into jobs on a worker pool. A
 * handler reads the arguments, moves the document and print style out of the call and queues a
 * job. The job resolves the paths, runs the engine it was given and answers through the reply. The
 * engine is a set of functions, run in separate processes or linked into this one, and the
 * commands treat both alike. A string from the engine means failure, its other result success.
 */
#include "commands/typesetting.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>

#include "core/files.h"
#include "bridge/args.h"
#include "core/job_pool.h"
#include "commands/typesetter_processes.h"
#include "typeset/book.h"
#include "typesetter/wire.h"

namespace tessalind {

namespace fs = std::filesystem;

// Calls the typesetting library in this process. It assigns neither arm_fault nor stop, and
// registration tests both before use, so this engine brings no fault command and no stop hook.
TypesetEngine linked_engine() {
  TypesetEngine e;
  e.render_pdf = [](std::string&& document, const std::string& print_style, const fs::path& resources,
                    const std::optional<fs::path>& bundle,
                    std::vector<std::string>& warnings) -> std::variant<std::string, std::vector<uint8_t>> {
    auto r = typeset::render_pdf(std::move(document), print_style, resources, bundle, warnings);
    if (!r) return r.error();
    return std::move(r).value();
  };
  e.render_preview = [](std::string&& document, const std::string& print_style, const fs::path& resources,
                        const std::optional<fs::path>& bundle, double ppi, const std::vector<uint64_t>& wanted,
                        const fs::path& dir, PageReport on_page) -> std::variant<std::string, PreviewOutcome> {
    auto r = typeset::render_preview(std::move(document), print_style, resources, bundle, ppi, wanted, dir, std::move(on_page));
    if (!r) return r.error();
    typeset::PreviewResult& p = *r;
    const typeset::Sheet& s = p.sheet;
    // The sheet is filled by position from ten doubles, so two swapped members would still
    // compile. Keep the order in step with SheetGeometry.
    return PreviewOutcome{p.page_count, std::move(p.names),
                          {s.width, s.height, s.trim_width, s.trim_height, s.inside, s.outside, s.top, s.bottom,
                           s.safe_gutter, s.safe_edge}};
  };
  return e;
}

// A whole number keeps a decimal point: 210 is written as 210.0, while 0.5 stays 0.5. From 1e16 up
// the form is scientific, so 1e16 becomes 1e+16 and its e spares it the suffix. Infinity and NaN
// have no JSON form and become null.
std::string write_json_number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto fmt = std::fabs(v) < 1e16 ? std::chars_format::fixed : std::chars_format::scientific;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, fmt);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Put together by hand, since a Json object sorts its members and would place name before page.
// The name alone goes through the library for quoting and escaping; the replace handler turns
// invalid UTF-8 into U+FFFD where the default would throw.
std::string write_page_message(uint64_t count, uint64_t page, const std::string& name) {
  return "{\"count\":" + std::to_string(count) + ",\"page\":" + std::to_string(page) + ",\"name\":" +
         Json(name).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
}

std::string write_warning_list(const std::vector<std::string>& warnings) {
  return Json(warnings).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The answer is an array of page count, names and sheet. Two pages named a and b start it as
// [2,["a","b"],{"width": and the sheet's members follow in the order of the table below.
std::string write_preview_result(const PreviewOutcome& r) {
  const SheetGeometry& g = r.sheet;
  std::string s = "[" + std::to_string(r.page_count) + "," + write_warning_list(r.names) + ",{";
  const std::pair<const char*, double> members[] = {
      {"width", g.width},   {"height", g.height},         {"trimWidth", g.trim_width},
      {"trimHeight", g.trim_height}, {"inside", g.inside}, {"outside", g.outside},
      {"top", g.top},       {"bottom", g.bottom},         {"safeGutter", g.safe_gutter},
      {"safeEdge", g.safe_edge}};
  bool first = true;
  for (const auto& [k, v] : members) {
    s += std::string(first ? "" : ",") + "\"" + k + "\":" + write_json_number(v);
    first = false;
  }
  return s + "}]";
}

namespace {

// Path arguments as the page gave them; they are checked on the worker, since resolving them reads the
// disk and a slow disk must not hold up the window.
struct CommonArgs {
  std::string document, print_style;
  std::string resources_text;
  std::optional<std::string> bundle_text;
  fs::path resources;
  std::optional<fs::path> bundle;
};

// The first two reads drop their values: they are made so that a wrong argument fails here, before
// take_texts asks for string references.
CommonArgs read_common(const BridgeCall& call) {
  Args a(call);
  CommonArgs c;
  a.string("document");
  a.string("printStyle");
  c.resources_text = a.string("resources");
  c.bundle_text = a.optional_string("bundle");
  return c;
}

// On the worker: the argument error of a path that may not be used, or the resolved path.
fs::path checked_path(const PathRules& rules, const std::string& command, const std::string& name,
                      const std::string& raw, bool keep_last_link = false) {
  PathCheck c = check_path(rules, raw, PathScope::AnyPath, keep_last_link);
  if (!c.error.empty()) throw CallError(argument_error(command, name, c.error));
  return c.resolved;
}

// Until this has run, resources and bundle are empty, so a job calls it before render. An absent
// bundle stays nullopt and is no error.
void check_paths(const PathRules& rules, const std::string& command, CommonArgs& c) {
  c.resources = checked_path(rules, command, "resources", c.resources_text);
  if (c.bundle_text) c.bundle = checked_path(rules, command, "bundle", *c.bundle_text);
}

// The two JSON texts move out of the call once every argument has been read: a manuscript of a whole novel
// is not copied again.
void take_texts(BridgeCall& call, CommonArgs& c) {
  // get_ref reaches the string inside the call's own Json, so the move empties it there. Nothing
  // may read these two arguments from the call afterwards.
  c.document = std::move(call.args["document"].get_ref<std::string&>());
  c.print_style = std::move(call.args["printStyle"].get_ref<std::string&>());
}

double read_ppi(const BridgeCall& call) {
  double ppi = Args(call).number("ppi");
  // The negated range refuses NaN as well, since every comparison with NaN is false. Zero is
  // refused too, and kMaxPreviewPpi itself is accepted.
  if (!(ppi > 0 && ppi <= kMaxPreviewPpi)) {
    throw CallError(argument_error(call.command, "ppi",
                                   "invalid value: " + describe_json(call.args["ppi"]) +
                                       ", expected pixels per inch above 0 and at most " +
                                       std::to_string(static_cast<int>(kMaxPreviewPpi))));
  }
  return ppi;
}

// Runs the job on the pool; a failure that escapes the engine becomes the "did not finish" text.
void run_typeset_job(JobPool& pool, std::function<BridgeReply()> job, ReplyFn reply) {
  // The job runs on a worker, outside the dispatcher's try block, so a failure has to become a
  // reply here. bad_alloc must be caught ahead of std::exception, its base, or its own text would
  // never be used.
  pool.submit([job = std::move(job), reply] {
    try {
      reply(job());
    } catch (const CallError& e) {
      reply(BridgeReply::fail(e.what()));  // an argument the job found unusable, as the page sent it
    } catch (const std::bad_alloc&) {
      reply(BridgeReply::fail("the typesetter did not finish: there was not enough memory"));
    } catch (const std::exception& e) {
      reply(BridgeReply::fail(std::string("the typesetter did not finish: ") + e.what()));
    } catch (...) {
      reply(BridgeReply::fail("the typesetter did not finish: the job stopped on an unknown failure"));
    }
  });
}

}  // namespace

void register_typesetting_commands(Dispatcher& d, ServiceEnv& env) {
  TypesetterProcesses::Options o;
  o.test_faults = env.test_mode;
  // The callback keeps a reference to env and may run on any thread, so env must outlive the
  // processes.
  o.log = [&env](const std::string& message) {
    if (env.log) env.log(LogLevel::Warn, "typesetter", message, {});
  };
  register_typesetting_commands(d, env, process_engine(std::make_shared<TypesetterProcesses>(std::move(o))));
}

// Both commands share one pool, and an engine entry that is not set leaves its command out of the
// table.
void register_typesetting_commands(Dispatcher& d, ServiceEnv& env, TypesetEngine engine, unsigned workers) {
  auto pool = std::make_shared<JobPool>(workers);
  env.pools.push_back(pool);
  // Once the wait for running jobs is over, their processes end, and with them the jobs.
  if (engine.stop) pool->when_stopped(engine.stop);
  if (env.test_mode && engine.arm_fault) {
    d.add("test_typesetter_fault", [arm = engine.arm_fault](BridgeCall& call, ReplyFn reply) {
      std::string fault = Args(call).string("fault");
      if (fault != wire::kFaultAbort && fault != wire::kFaultAbortAfterPage)
        throw CallError(argument_error(call.command, "fault", "unknown fault " + fault));
      // With the process engine the fault waits for the next job of either kind and is taken once;
      // arming again before that replaces it.
      arm(std::move(fault));
      reply(BridgeReply::ok(nullptr));
    });
  }
  if (engine.render_pdf) {
    d.add("typeset_pdf", [&env, pool, render = engine.render_pdf](BridgeCall& call, ReplyFn reply) {
      // Every argument is read before take_texts, so a wrong one throws while the call is still
      // whole and the dispatcher answers with the error.
      CommonArgs c = read_common(call);
      std::string out_text = Args(call).string("out");
      take_texts(call, c);
      run_typeset_job(
          *pool,
          [rules = page_path_rules(env.folders), render, command = call.command, c = std::move(c),
           out_text]() mutable {
            check_paths(rules, command, c);
            // The book replaces a link in its place, never what the link points at.
            fs::path out = checked_path(rules, command, "out", out_text, true);
            std::vector<std::string> warnings;
            std::string err;
            {
              // The document moves on into render, so this job can run only once.
              auto result = render(std::move(c.document), c.print_style, c.resources, c.bundle, warnings);
              if (auto* message = std::get_if<std::string>(&result)) return BridgeReply::fail(std::move(*message));
              const auto& bytes = std::get<std::vector<uint8_t>>(result);
              err = write_file_atomically(
                  out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            }  // the bytes go as soon as they are on disk
            // Swaps the resolved path at the start of err for the page's own spelling: for
            // book.pdf resolved to /home/u/book.pdf, "/home/u/book.pdf: disk full" becomes
            // "book.pdf: disk full". This counts on err opening with the resolved path, and substr
            // throws if err is shorter than that.
            if (!err.empty()) return BridgeReply::fail(out_text + err.substr(out.string().size()));
            return BridgeReply::text(write_warning_list(warnings));
          },
          reply);
    });
  }
  if (engine.render_preview) {
    d.add("typeset_preview", [&env, pool, render = engine.render_preview](BridgeCall& call, ReplyFn reply) {
      CommonArgs c = read_common(call);
      double ppi = read_ppi(call);
      Args a(call);
      std::vector<uint64_t> wanted = a.unsigned_list("wanted");
      std::string dir_text = a.string("dir");
      std::shared_ptr<ChannelSink> channel = a.channel("onPage");
      take_texts(call, c);
      run_typeset_job(
          *pool,
          [rules = page_path_rules(env.folders), render, command = call.command, c = std::move(c), ppi,
           wanted = std::move(wanted), dir_text, channel]() mutable {
            check_paths(rules, command, c);
            fs::path dir = checked_path(rules, command, "dir", dir_text);
            // A page that has gone away cannot stop the rendering: a failed send is dropped.
            auto report = [channel](uint64_t count, uint64_t page, const std::string& name) {
              try {
                channel->send_text(write_page_message(count, page, name));
              } catch (...) {
              }
            };
            // The answer is built only after render returns, so the page messages that report
            // sends during the call go out ahead of the reply, as ChannelSink requires.
            auto result =
                render(std::move(c.document), c.print_style, c.resources, c.bundle, ppi, wanted, dir, report);
            if (auto* message = std::get_if<std::string>(&result)) return BridgeReply::fail(std::move(*message));
            return BridgeReply::text(write_preview_result(std::get<PreviewOutcome>(result)));
          },
          reply);
    });
  }
}

}  // namespace tessalind
