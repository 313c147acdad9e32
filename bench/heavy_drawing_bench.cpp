// A heavy drawing such as a writer may bring in (9,999 filled and stroked paths, within the drawing limits),
// prepared once, as the preview prepares a drawing: read from its SVG and rasterised at one size. Compared with
// `mutool draw` of the same SVG at the same pixel size (Debian's mupdf-tools), measured in the same
// run; the ratio is ours over mutool's, best of several runs each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "typeset/ornament.h"
#include "typeset/raster.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr double kViewWidth = 400, kViewHeight = 100;

// 9,999 small closed curves scattered over the box, each filled and stroked.
std::string heavy_drawing() {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> x(0, kViewWidth - 12), y(3, kViewHeight - 8);
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 100" width="400" height="100">)";
    char path[256];
    for (int i = 0; i < 9999; ++i) {
        const double a = x(random), b = y(random);
        std::snprintf(path, sizeof path,
                      R"(<path fill="#000" stroke="#000" stroke-width="0.5" d="M%.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f L%.2f %.2f Z"/>)"
                      "\n",
                      a, b, a + 5, b + 3, a + 7, b - 2, a + 10, b + 1, a + 4, b + 6);
        svg += path;
    }
    return svg + "</svg>";
}

template <typename F>
double best_ms(F&& f) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / ("heavy-drawing-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string svg = heavy_drawing();
    std::ofstream(root / "heavy.svg", std::ios::binary) << svg;
    const bool have_mutool = std::system("command -v mutool > /dev/null 2>&1") == 0;
    std::printf("drawing: %zu bytes, 9999 paths\n", svg.size());
    if (!have_mutool) std::printf("mutool not found (Debian package mupdf-tools): no comparison\n");

    // 117 px: a scene ornament of 8 em at 11 pt in the preview at 96 ppi; then a page's width and more.
    for (int width : {117, 576, 1600}) {
        const int height = int(std::lround(width * kViewHeight / kViewWidth));
        const typeset::FaceSet faces(11);
        std::size_t png_bytes = 0;
        const double ours = best_ms([&] {
            auto drawing = typeset::read_custom_drawing(svg);
            if (!drawing) {
                std::fprintf(stderr, "%s\n", drawing.error().c_str());
                std::exit(1);
            }
            // A page the drawing's size at 72 ppi, so points are pixels; a fresh cache prepares it anew.
            typeset::Page page;
            page.ornaments.push_back({drawing->segments, 0, 0, width / drawing->view_width});
            typeset::RasterCache cache;
            auto png = typeset::rasterize_page(page, faces, width, height, 72, {}, cache);
            if (!png) {
                std::fprintf(stderr, "%s\n", png.error().c_str());
                std::exit(1);
            }
            png_bytes = png->size();
        });
        std::printf("%4dx%-4d ours %7.1f ms (%zu bytes of PNG)", width, height, ours, png_bytes);
        if (have_mutool) {
            const std::string command = "mutool draw -q -o '" + (root / "out.png").string() + "' -w " +
                                        std::to_string(width) + " -h " + std::to_string(height) + " '" +
                                        (root / "heavy.svg").string() + "' > /dev/null 2>&1";
            bool failed = false;
            const double mutool = best_ms([&] { failed = failed || std::system(command.c_str()) != 0; });
            if (failed) std::printf(" | mutool failed\n");
            else std::printf(" | mutool %7.1f ms | ratio %.2fx\n", mutool, ours / mutool);
        } else {
            std::printf("\n");
        }
    }
    fs::remove_all(root);
    return 0;
}
