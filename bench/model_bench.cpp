// Reading the benchmark manuscript (bench/out/novel.json, made by make-manuscript.mjs) and its print
// style, and smartening every run list of the manuscript. Prints the minimum and median of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "typeset/model.h"
#include "typeset/text.h"

namespace {

// A file that can't be opened gives an empty string, not an error, so the caller tests for
// emptiness.
std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Times each run separately and sorts the times, so one slow run shifts neither the minimum nor
// the median. At least one run is needed, since both figures are read from the vector.
template <class F>
void measure(const char* what, int runs, double megabytes, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // With 25 runs this is the true middle, index 12; with 200 it is index 100, the upper of the
    // two middle values, with no averaging.
    double median = ms[ms.size() / 2];
    std::printf("%-34s min %8.3f ms  median %8.3f ms", what, ms.front(), median);
    // Zero megabytes leaves the throughput out. Otherwise 2 MB at a median of 4 ms prints 500
    // MB/s.
    if (megabytes > 0) std::printf("  (%.0f MB/s)", megabytes / (median / 1000));
    std::printf("\n");
}

}  // namespace

int main() {
    const char* novel_path = "bench/out/novel.json";
    const char* style_path = "bench/out/style.json";
    std::string novel = slurp(novel_path);
    std::string style = slurp(style_path);
    if (novel.empty() || style.empty()) {
        std::fprintf(stderr, "model_bench: run `node bench/make-manuscript.mjs` first (needs %s)\n", novel_path);
        return 1;
    }
    auto doc = typeset::parse_document(novel);
    if (!doc) {
        std::fprintf(stderr, "model_bench: %s\n", doc.error().c_str());
        return 1;
    }
    std::printf("manuscript: %zu bytes, %zu blocks, %llu words\n", novel.size(), doc->blocks.size(),
                static_cast<unsigned long long>(doc->word_count));

    // Every measured result feeds this sum, and the exit status reads it, so the optimizer can't
    // drop the work as unused.
    std::size_t sink = 0;
    measure("parse_document (novel.json)", 25, novel.size() / 1e6, [&] {
        auto d = typeset::parse_document(novel);
        sink += d->blocks.size();
    });
    measure("parse_print_style (style.json)", 200, 0, [&] {
        auto s = typeset::parse_print_style(style);
        sink += std::size_t(s->body_pt);
    });
    // Works on the document parsed above, so parsing time stays out of this figure.
    measure("smarten_runs (every paragraph)", 15, 0, [&] {
        for (const typeset::Block& b : doc->blocks)
            if (auto* p = std::get_if<typeset::Block::Paragraph>(&b.value)) sink += typeset::smarten_runs(p->runs).size();
    });
    return sink == 0;
}
