// The two entries end to end on the benchmark novel (bench/out/novel.json and style.json, about
// 90,000 words): PDF, and the preview at 96 ppi of page 1, of 10 pages and of every page. Prints the
// minimum and median of several runs, the front half alone (a preview that draws no page), and the
// peak resident memory of the process.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "typeset/book.h"

namespace fs = std::filesystem;
using namespace typeset;

namespace {

constexpr int kRuns = 5;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report(const char* what, const std::function<void()>& fn, double per = 1, const char* unit = "") {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        times.push_back(seconds_since(t0));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-34s min %8.1f ms  median %8.1f ms", what, times.front() * 1000, times[times.size() / 2] * 1000);
    if (per > 1) std::printf("  (%.2f ms%s)", times[times.size() / 2] * 1000 / per, unit);
    std::printf("\n");
}

long peak_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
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
    std::printf("  %llu pages, %zu bytes, peak so far %ld MB\n", static_cast<unsigned long long>(pages), pdf_bytes,
                peak_kb() / 1024);
    report("preview front half, no page drawn", [&] { preview({0}); });
    std::printf("  %llu pages\n", static_cast<unsigned long long>(pages));
    report("preview page 1", [&] { preview({1}); });
    std::vector<std::uint64_t> ten;
    for (std::uint64_t n = 20; n < 30; ++n) ten.push_back(n);
    report("preview 10 pages (20 to 29)", [&] { preview(ten); });
    report("preview every page", [&] { preview({}); }, double(pages), " a page");
    std::printf("peak resident memory %ld MB\n", peak_kb() / 1024);
    fs::remove_all(dir);
    return 0;
}
