// The engine on 1, 2, 4 and 8 threads, side by side: the whole benchmark novel as preview pages at
// 96 ppi, the time to the first page of that preview, the whole novel as PDF, a one-chapter live
// sample, and the peak memory of a whole-novel preview. Each figure is the minimum, median and maximum
// of several runs. Every run's output is checked against the one-thread output: the same PDF bytes and
// the same page files. Other work on the machine makes wall times noisy; CPU time is printed as well.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench_support.hh"
#include "typeset/book.h"
#include "typeset/threads.h"

namespace fs = std::filesystem;
using namespace typeset;

namespace {

using bench::fail;
using bench::first_chapter;
using bench::slurp;

constexpr int kRuns = 5;
// pdfLaTeX with memoir sets the same novel in about this long on this machine (measured once, the mark to
// compare with).
constexpr double kPdfLatexSeconds = 0.99;
const unsigned kThreads[] = {1, 2, 4, 8};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = slurp(e.path());
    return out;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as soon as it is measured
    const fs::path out = "bench/out";
    const std::string novel = slurp(out / "novel.json");
    const std::string style = slurp(out / "style.json");
    if (novel.empty() || style.empty()) fail("bench/out/novel.json is missing: run node bench/make-manuscript.mjs");
    const std::string chapter = first_chapter(novel);
    const std::string chapter_style = R"({"chaptersRecto":false})";
    const char* res = std::getenv("TS_RESOURCES");
    const fs::path resources = res ? res : "build/resources/print";
    const fs::path root = fs::temp_directory_path() / ("parallel-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    auto load = [] {
        double l[1] = {0};
        return ::getloadavg(l, 1) == 1 ? l[0] : -1.0;
    };
    // Other work on the machine takes cores from the threads measured here: its load is printed too.
    std::printf("cores: %ld, load average %.1f\n", ::sysconf(_SC_NPROCESSORS_ONLN), load());

    // Peak memory first, each in a child process of its own, so that one figure does not carry the
    // last one's peak; the children fork before this process has started any thread.
    std::map<unsigned, long> peak_mb;
    for (unsigned t : kThreads) {
        const pid_t child = ::fork();
        if (child == 0) {
            set_call_threads(t);
            const fs::path dir = root / ("mem-" + std::to_string(t));
            fs::create_directories(dir);
            auto r = render_preview(novel, style, resources, std::nullopt, 96, {}, dir, nullptr);
            if (!r) fail(r.error());
            std::FILE* f = std::fopen((root / ("mem-" + std::to_string(t) + ".txt")).c_str(), "w");
            std::fprintf(f, "%ld", bench::peak_kib() / 1024);
            std::fclose(f);
            std::_Exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        peak_mb[t] = std::atol(slurp(root / ("mem-" + std::to_string(t) + ".txt")).c_str());
    }

    std::vector<std::uint8_t> reference_pdf;
    std::map<std::string, std::string> reference_pages;
    std::uint64_t pages = 0;
    bool identical = true;

    std::printf("\n%-36s %7s  %24s  %10s\n", "", "threads", "wall min / median / max ms", "cpu median");
    auto row = [](const char* what, unsigned t, const std::vector<double>& wall, const std::vector<double>& cpu,
                  const char* extra) {
        const Spread w = spread(wall), c = spread(cpu);
        std::printf("%-36s %7u  %7.1f / %7.1f / %7.1f  %8.1f ms %s\n", what, t, w.min * 1000, w.median * 1000,
                    w.max * 1000, c.median * 1000, extra);
    };
    struct Timed {
        std::vector<double> wall, cpu;
    };
    auto timed = [](Timed& into, const std::function<void()>& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        fn();
        into.cpu.push_back(double(std::clock() - c0) / CLOCKS_PER_SEC);
        into.wall.push_back(seconds_since(t0));
    };

    // Warm the file cache and the pool's threads.
    set_call_threads(8);
    {
        const fs::path dir = root / "warm";
        fs::create_directories(dir);
        if (auto r = render_preview(novel, style, resources, std::nullopt, 96, {1}, dir, nullptr); !r) fail(r.error());
    }

    std::map<unsigned, double> preview_median, first_median, pdf_median, sample_median;
    for (unsigned t : kThreads) {
        set_call_threads(t);
        Timed whole, first, pdf, sample;
        for (int run = 0; run < kRuns; ++run) {
            const fs::path dir = root / ("t" + std::to_string(t) + "-" + std::to_string(run));
            fs::create_directories(dir);
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            double first_wall = -1, first_cpu = -1;
            auto r = render_preview(novel, style, resources, std::nullopt, 96, {}, dir,
                                    [&](std::uint64_t, std::uint64_t, const std::string&) {
                                        if (first_wall >= 0) return;
                                        first_wall = seconds_since(t0);
                                        first_cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
                                    });
            whole.cpu.push_back(double(std::clock() - c0) / CLOCKS_PER_SEC);
            whole.wall.push_back(seconds_since(t0));
            if (!r) fail(r.error());
            pages = r->page_count;
            first.wall.push_back(first_wall);
            first.cpu.push_back(first_cpu);
            auto files = files_of(dir);
            if (reference_pages.empty()) reference_pages = std::move(files);
            else if (files != reference_pages) identical = false;
            fs::remove_all(dir);

            timed(pdf, [&] {
                std::vector<std::string> warnings;
                auto bytes = render_pdf(novel, style, resources, std::nullopt, warnings);
                if (!bytes) fail(bytes.error());
                if (reference_pdf.empty()) reference_pdf = *bytes;
                else if (*bytes != reference_pdf) identical = false;
            });
            const fs::path sdir = root / ("s" + std::to_string(t) + "-" + std::to_string(run));
            fs::create_directories(sdir);
            timed(sample, [&] {
                auto s = render_preview(chapter, chapter_style, resources, std::nullopt, 96, {}, sdir, nullptr);
                if (!s) fail(s.error());
            });
            fs::remove_all(sdir);
        }
        char note[96];
        std::snprintf(note, sizeof note, "(%.2f ms a page)", spread(whole.wall).median * 1000 / double(pages));
        row("whole novel preview, 96 ppi", t, whole.wall, whole.cpu, note);
        row("  first page of it", t, first.wall, first.cpu, "");
        std::snprintf(note, sizeof note, "(%.3fx pdfLaTeX by median)", spread(pdf.wall).median / kPdfLatexSeconds);
        row("whole novel to PDF", t, pdf.wall, pdf.cpu, note);
        row("one chapter, live sample", t, sample.wall, sample.cpu, "");
        std::printf("%-36s %7u  %ld MB\n", "peak memory, whole novel preview", t, peak_mb[t]);
    }
    std::printf("%llu pages; output on every thread count the same as on one: %s; load average now %.1f\n",
                static_cast<unsigned long long>(pages), identical ? "yes" : "NO", load());
    fs::remove_all(root);
    return identical ? 0 : 1;
}
