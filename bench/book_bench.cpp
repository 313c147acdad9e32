// The two entries end to end on the benchmark novel (bench/out/novel.json and style.json, about
// 90,000 words): PDF, and the preview at 96 ppi of page 1, of 10 pages and of every page. Prints the
// minimum and median of several runs, the front half alone (a preview that draws no page), and the
// peak resident memory of the process. CPU time is printed beside wall time: on a shared machine it
// is the steadier measure of one core's work.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.hh"
#include "typeset/book.h"
#include "typeset/layout.h"
#include "typeset/raster.h"

namespace fs = std::filesystem;
using namespace typeset;

namespace {

using bench::slurp;

constexpr int kRuns = 5;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
    double min_wall, median_wall, min_cpu, median_cpu;  // seconds
};

Figures report(const char* what, const std::function<void()>& fn) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        fn();
        cpu.push_back(double(std::clock() - c0) / CLOCKS_PER_SEC);
        wall.push_back(seconds_since(t0));
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    Figures f{wall.front(), wall[wall.size() / 2], cpu.front(), cpu[cpu.size() / 2]};
    std::printf("%-34s wall min %7.1f median %7.1f ms | cpu min %7.1f median %7.1f ms\n", what, f.min_wall * 1000,
                f.median_wall * 1000, f.min_cpu * 1000, f.median_cpu * 1000);
    return f;
}

}  // namespace

int main() {
    const fs::path out = "bench/out";
    const std::string document = slurp(out / "novel.json");
    const std::string style = slurp(out / "style.json");
    if (document.empty() || style.empty()) {
        std::fprintf(stderr, "bench/out/novel.json is missing: run node bench/make-manuscript.mjs\n");
        return 1;
    }
    const char* res = std::getenv("TS_RESOURCES");
    const fs::path resources = res ? res : "build/resources/print";
    const fs::path dir = fs::temp_directory_path() / ("book-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::uint64_t pages = 0;
    std::size_t pdf_bytes = 0;
    auto preview = [&](std::vector<std::uint64_t> wanted) {
        auto r = render_preview(document, style, resources, std::nullopt, 96, wanted, dir, nullptr);
        if (!r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            std::exit(1);
        }
        pages = r->page_count;
    };

    report("PDF end to end", [&] {
        std::vector<std::string> warnings;
        auto r = render_pdf(document, style, resources, std::nullopt, warnings);
        if (!r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            std::exit(1);
        }
        pdf_bytes = r->size();
    });
    std::printf("  %zu bytes, peak so far %ld MB\n", pdf_bytes, bench::peak_kib() / 1024);
    const Figures front = report("preview front half, no page drawn", [&] { preview({0}); });
    std::printf("  %llu pages\n", static_cast<unsigned long long>(pages));
    const Figures one = report("preview page 1", [&] { preview({1}); });
    std::vector<std::uint64_t> ten;
    for (std::uint64_t n = 20; n < 30; ++n) ten.push_back(n);
    const Figures tens = report("preview 10 pages (20 to 29)", [&] { preview(ten); });
    const Figures all = report("preview every page", [&] { preview({}); });
    // What drawing adds to the front half, by the steadier CPU minimums.
    std::printf("page 1 drawn: %.1f ms cpu; further pages: %.2f ms each (10 pages), %.2f ms each (all %llu)\n",
                (one.min_cpu - front.min_cpu) * 1000, (tens.min_cpu - front.min_cpu) * 1000 / 10,
                (all.min_cpu - front.min_cpu) * 1000 / double(pages), static_cast<unsigned long long>(pages));

    // The back half alone, on pages laid out once: rasterising and encoding as the preview does.
    auto doc = parse_document(document);
    auto st = parse_print_style(style);
    auto faces = load_faces(*st, resources);
    const OrnamentSet drawings = load_ornaments(resources / "ornaments");
    auto laid = book_pages_with_auto_gutter(*doc, *st, *faces, drawings, {});
    auto g = page_geometry(*st, laid->size());
    auto draw = [&](RasterCache& cache, std::uint64_t n) {
        auto png = rasterize_page((*laid)[n - 1], *faces, g->width, g->height, 96, {}, cache);
        if (!png) std::exit(1);
    };
    report("rasterise page 1, fresh cache", [&] {
        RasterCache cache;
        draw(cache, 1);
    });
    report("rasterise pages 20 to 29, one cache", [&] {
        RasterCache cache;
        for (std::uint64_t n = 20; n < 30; ++n) draw(cache, n);
    });
    const Figures every = report("rasterise every page, one cache", [&] {
        RasterCache cache;
        for (std::uint64_t n = 1; n <= laid->size(); ++n) draw(cache, n);
    });
    std::printf("  %.2f ms a page (wall min), %.2f ms (cpu min)\n", every.min_wall * 1000 / double(laid->size()),
                every.min_cpu * 1000 / double(laid->size()));
    std::printf("peak resident memory %ld MB\n", bench::peak_kib() / 1024);
    fs::remove_all(dir);
    return 0;
}
