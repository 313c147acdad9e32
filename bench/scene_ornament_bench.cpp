// A heavy custom drawing (9,999 stroked paths, about 1.2 MB of SVG, within the drawing limits) as the
// scene-break ornament of a short book, used 4 times and 200 times: the PDF and the whole-book preview
// at 96 ppi. A drawing is prepared once per call and size, so 200 uses should cost about what 4 do.
// Prints the minimum wall and CPU time of several runs, the PDF's size and the peak memory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hh"
#include "typeset/book.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

// The stream closes on return, so the text has been flushed before a render opens the file.
void put(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The fixed seed repeats the same drawing from run to run with a given standard library, which
// keeps timings comparable.
std::string heavy_drawing() {
    std::mt19937 random(1);
    // Start points cover the viewBox exactly. The offsets added below reach up to 10 units
    // further, so some strokes cross its edge.
    std::uniform_real_distribution<double> x(0, 400), y(0, 100);
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 100">)";
    char path[256];
    for (int i = 0; i < 9999; ++i) {
        // Separate declarators are evaluated in order, so x is drawn before y; as two arguments of
        // one call their order would be unspecified.
        const double a = x(random), b = y(random);
        std::snprintf(path, sizeof path,
                      R"(<path fill="none" stroke="#000" stroke-width="0.5" d="M%.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f L%.2f %.2f Z"/>)"
                      "\n",
                      a, b, a + 5, b + 3, a + 7, b - 2, a + 10, b + 1, a + 4, b + 6);
        svg += path;
    }
    return svg + "</svg>";
}

// A chapter of `breaks` scenes, a paragraph each.
std::string book(int breaks) {
    const std::string paragraph = R"({"type": "paragraph", "runs": [{"text": "It was a dark and stormy night; the rain )"
                                  R"(fell in torrents, except at occasional intervals, when it was checked by a violent )"
                                  R"(gust of wind."}]})";
    // The chapter opens with a paragraph and each break brings another after it, so a break always
    // stands between two paragraphs. Four breaks give 5 paragraphs and, with the chapter heading,
    // 10 blocks.
    std::string blocks = R"({"type": "chapterBreak", "id": "c1", "heading": "Chapter 1", "subheading": ""}, )" + paragraph;
    for (int i = 0; i < breaks; ++i) blocks += R"(, {"type": "sceneBreak", "text": "* * *"}, )" + paragraph;
    return R"({"title": "Storms", "author": "A. Writer", "blocks": [)" + blocks + "]}";
}

struct Figures {
    double wall_ms, cpu_ms;
};

// The two minima are kept independently and may come from different runs. std::clock counts the
// processor time of the whole process, so work spread over several threads can show more CPU time
// than wall time.
template <typename Fn>
Figures best_of(Fn&& fn) {
    // Starts above any real time, so the first run always replaces both values.
    Figures best{1e300, 1e300};
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        fn();
        best.cpu_ms = std::min(best.cpu_ms, double(std::clock() - c0) * 1000 / CLOCKS_PER_SEC);
        best.wall_ms = std::min(
            best.wall_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    const char* res = std::getenv("TS_RESOURCES");
    const fs::path resources = res ? res : "build/resources/print";
    // The process id in the name keeps two benchmarks running at once out of each other's files.
    const fs::path root = fs::temp_directory_path() / ("scene-ornament-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "bundle" / "images");
    fs::create_directories(root / "pages");
    const std::string svg = heavy_drawing();
    put(root / "bundle" / "images" / "heavy.svg", svg);
    // The style gives only the bare file name; the drawing itself lies in the images folder of the
    // bundle passed to both renders.
    const std::string style = R"({"customOrnaments": {"scene": {"file": "heavy.svg", "widthEm": 8}}})";
    std::printf("drawing: %zu bytes\n", svg.size());

    // Both books use the same drawing and style, so the difference between the two rows comes from
    // the extra breaks and the paragraphs that follow them.
    for (int breaks : {4, 200}) {
        const std::string document = book(breaks);
        std::size_t pdf_bytes = 0;
        std::uint64_t pages = 0;
        // The size is carried out of the lambda by reference and holds the last run's value. A
        // failed render ends the program at once, so no failed run enters the minimum.
        const Figures pdf = best_of([&] {
            std::vector<std::string> warnings;
            auto bytes = typeset::render_pdf(document, style, resources, root / "bundle", warnings);
            if (!bytes) {
                std::fprintf(stderr, "%s\n", bytes.error().c_str());
                std::exit(1);
            }
            pdf_bytes = bytes->size();
        });
        // Every run writes into the same pages folder, which is removed only at the end along with
        // the rest.
        const Figures preview = best_of([&] {
            auto r = typeset::render_preview(document, style, resources, root / "bundle", 96, {}, root / "pages", nullptr);
            if (!r) {
                std::fprintf(stderr, "%s\n", r.error().c_str());
                std::exit(1);
            }
            pages = r->page_count;
        });
        std::printf("%3d breaks, %3llu pages: PDF wall %7.1f cpu %7.1f ms, %8zu bytes | preview wall %7.1f cpu %7.1f ms\n",
                    breaks, static_cast<unsigned long long>(pages), pdf.wall_ms, pdf.cpu_ms, pdf_bytes,
                    preview.wall_ms, preview.cpu_ms);
    }
    // Read once after all renders, so the figure covers both books and both outputs together.
    std::printf("peak memory: %ld KiB\n", bench::peak_kib());
    fs::remove_all(root);
    return 0;
}
