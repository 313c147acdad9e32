// Shaping a whole novel word by word, as the paragraph driver does: through the body-size cache, and
// without it for comparison; then line assembly and page flow of the result.
//
// Needs $TS_RESOURCES (the built print fonts); the benchmark novel (bench/data) is repeated until it
// reaches 90,000 words.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hh"
#include "typeset/flow.h"
#include "typeset/font.h"

using namespace typeset;

namespace {

constexpr double kBodyPt = 11;
constexpr std::size_t kTargetWords = 90000;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main() {
    const char* resources = std::getenv("TS_RESOURCES");
    if (!resources) {
        std::printf("skipped: TS_RESOURCES is needed\n");
        return 0;
    }
    std::ifstream text(bench::novel_path());
    std::vector<std::string> novel;
    std::string w;
    while (text >> w) novel.push_back(w);
    if (novel.empty()) {
        std::printf("skipped: no text\n");
        return 0;
    }
    std::vector<std::string> words;
    while (words.size() < kTargetWords) words.push_back(novel[words.size() % novel.size()]);

    auto t0 = std::chrono::steady_clock::now();
    FaceSet faces(kBodyPt);
    const char* files[] = {"eb-garamond-400-normal.ttf", "eb-garamond-400-italic.ttf", "eb-garamond-700-normal.ttf",
                           "eb-garamond-700-italic.ttf"};
    const Style styles[] = {Style{}, Style{false, true}, Style{true, false}, Style{true, true}};
    for (int i = 0; i < 4; ++i) add_face(faces, styles[i], read_bytes(std::string(resources) + "/fonts/" + files[i]));
    double load = seconds_since(t0);

    t0 = std::chrono::steady_clock::now();
    double total = 0;
    for (const std::string& word : words) total += cached_run(faces, word, Style{})->width;
    double cached = seconds_since(t0);

    // Every word again: now all hits.
    t0 = std::chrono::steady_clock::now();
    for (const std::string& word : words) cached_run(faces, word, Style{});
    double hits = seconds_since(t0);

    t0 = std::chrono::steady_clock::now();
    double total2 = 0;
    for (const std::string& word : words) total2 += shape_text(faces, word, Style{}, kBodyPt).width;
    double uncached = seconds_since(t0);

    // One column of 90,000 one-word lines in paragraphs of eight, paginated at 30 lines a page.
    std::vector<LineKey> keys;
    for (std::size_t i = 0; i < words.size(); ++i) keys.push_back(LineKey{i / 8, i % 8, i % 8 == 7});
    std::vector<double> heights(keys.size(), 16.5);
    t0 = std::chrono::steady_clock::now();
    auto pages = paginate_lines(keys, heights, {}, BreakRule{}, PageCapacity{30 * 16.5, 16.5, 30 * 16.5});
    double flow = seconds_since(t0);

    std::printf("faces: 4 EB Garamond faces loaded in %.1f ms\n", load * 1e3);
    std::printf("cached_run: %zu words in %.1f ms (%zu distinct), total width %.0f pt\n", words.size(),
                cached * 1e3, faces.shape_cache.size(), total);
    std::printf("cached_run, all hits: %zu words in %.1f ms\n", words.size(), hits * 1e3);
    std::printf("shape_text:   %zu words in %.1f ms, total width %.0f pt\n", words.size(), uncached * 1e3, total2);
    std::printf("paginate_lines: %zu lines into %zu pages in %.2f ms\n", keys.size(), pages.size(), flow * 1e3);
    return total == total2 ? 0 : 1;
}
