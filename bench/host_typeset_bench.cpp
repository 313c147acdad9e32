// The host's typesetting jobs in its own process, as the host ran them before they moved out (on a job pool
// worker, with glibc's own memory settings and the pool's give-back after each job), and in a typesetting
// process, side by side on the same inputs in one run: the live sample (the novel's first chapter, every
// page at 96 ppi), the live sample after the writer has paused longer than the process's idle give-back,
// and Full book (the whole novel, every page at 96 ppi), each through the commands' engine entry with a page
// callback. The two ways take turns run by run, so both meet the machine in the same state; each time is a
// median, and the ratio is the median over the pairs of the process's time to the end over the in-process
// one (within 1.1 is the aim).
// Usage: build/bench/host_typeset_bench [SAMPLE_RUNS [BOOK_RUNS [PAUSED_RUNS]]]   (from the repository's top folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hh"
#include "commands/typesetter_processes.h"
#include "core/job_pool.h"

namespace fs = std::filesystem;
using namespace tessalind;
using Clock = std::chrono::steady_clock;

namespace {

using bench::fail;
using bench::first_chapter;
using bench::slurp;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Timing {
  double first_ms = 0, total_ms = 0;
  uint64_t pages = 0;
};

// One job on a worker of `pool`, as the typesetting commands run it; timed from the submission.
Timing run(JobPool& pool, const TypesetEngine& engine, const std::string& document, const std::string& style,
           const fs::path& resources, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  Timing t;
  std::promise<std::string> done;
  auto t0 = Clock::now();
  auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
  pool.submit([&] {
    auto r = engine.render_preview(std::string(document), style, resources, std::nullopt, 96, {}, dir,
                                   [&](uint64_t, uint64_t, const std::string&) {
                                     if (t.pages++ == 0) t.first_ms = ms();
                                   });
    t.total_ms = ms();
    auto* message = std::get_if<std::string>(&r);
    done.set_value(message ? *message : std::string());
  });
  if (std::string message = done.get_future().get(); !message.empty()) fail(message);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int sample_runs = argc > 1 ? std::atoi(argv[1]) : 31;
  const int book_runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int paused_runs = argc > 3 ? std::atoi(argv[3]) : 6;
  const std::string novel = slurp("bench/out/novel.json");
  const std::string style = slurp("bench/out/style.json");
  if (novel.empty() || style.empty()) fail("bench/out/novel.json is missing: run node bench/make-manuscript.mjs");
  const char* res = std::getenv("TS_RESOURCES");
  const fs::path resources = res ? res : "build/resources/print";
  const fs::path root = fs::temp_directory_path() / ("host-typeset-bench-" + std::to_string(::getpid()));

  JobPool pool;
  TypesetEngine here = linked_engine();
  TypesetterProcesses::Options o;
  o.program = TS_TYPESETTER;
  auto procs = std::make_shared<TypesetterProcesses>(std::move(o));
  TypesetEngine apart = process_engine(procs);

  struct Case {
    const char* name;
    std::string document, style;
    int runs;
    std::chrono::milliseconds pause{0};
  } cases[] = {
      {"live sample (first chapter)", first_chapter(novel), R"({"chaptersRecto":false})", sample_runs},
      // Longer than the typesetting process waits before it gives memory back.
      {"live sample after 2.5 s", first_chapter(novel), R"({"chaptersRecto":false})", paused_runs,
       std::chrono::milliseconds(2500)},
      {"Full book", novel, style, book_runs},
  };
  std::printf("%-28s %8s %22s %22s %7s\n", "", "pages", "in the host: first/end", "in a process: first/end",
              "ratio");
  for (const Case& c : cases) {
    if (c.runs < 1) continue;
    // One warm-up each: the first run of a process is slower for both.
    run(pool, here, c.document, c.style, resources, root / "here");
    run(pool, apart, c.document, c.style, resources, root / "apart");
    std::vector<double> hf, ht, af, at, ratios;
    uint64_t pages = 0;
    for (int i = 0; i < c.runs; ++i) {
      for (int k = 0; k < 2; ++k) {
        bool in_host = (i + k) % 2 == 0;
        std::this_thread::sleep_for(c.pause);
        Timing t = run(pool, in_host ? here : apart, c.document, c.style, resources, root / (in_host ? "here" : "apart"));
        (in_host ? hf : af).push_back(t.first_ms);
        (in_host ? ht : at).push_back(t.total_ms);
        pages = t.pages;
      }
      ratios.push_back(at.back() / ht.back());
    }
    // The ratio is the median of each pair's: the two runs of a pair meet the same load on the machine.
    std::printf("%-28s %8llu %10.1f/%8.1f ms %10.1f/%8.1f ms %7.3f\n", c.name, static_cast<unsigned long long>(pages),
                median(hf), median(ht), median(af), median(at), median(ratios));
  }
  fs::remove_all(root);
}
