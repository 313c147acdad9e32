// Writing a 300-page novel as PDF: 35 justified lines a page, one glyph run per word as the layout
// gives them, one face. Prints the writing time and the file size. For scale: pdfLaTeX (TeX Live
// 2022, Computer Modern Type 1 subset, object streams, compression 9) writes the same novel and a half
// again, 116,593 words on 337 pages, in 711,218 bytes: 6.1 bytes a word.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bench_support.hh"
#include "typeset/font.h"
#include "typeset/pdf.h"

namespace fs = std::filesystem;
using namespace typeset;

namespace {

// The numbers below are in points and fit together: the line width is 396 - 54 - 45 = 297, and the
// last of 35 baselines falls at 63 + 35 * 13.2 = 525, clear of the folio at 576.
constexpr int kPages = 300;
constexpr int kLines = 35;
constexpr double kBody = 11;
constexpr double kLeading = 13.2;
constexpr double kPageWidth = 396;   // 5.5 in
constexpr double kPageHeight = 612;  // 8.5 in
constexpr double kInside = 54, kOutside = 45, kTop = 63;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits on whitespace, so punctuation stays attached to its word. The built-in sentences stand in
// for a missing or blank novel; the list must never be empty, because novel_pages takes an index
// modulo its size.
std::vector<std::string> novel_words() {
    std::ifstream in(bench::novel_path());
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    if (words.empty()) {
        std::istringstream s("No one who had ever seen Catherine Morland in her infancy would have supposed her "
                             "born to be an heroine. Her situation in life, the character of her father and "
                             "mother, her own person and disposition, were all equally against her.");
        while (s >> w) words.push_back(w);
    }
    return words;
}

// Every run but the folio is a word.
std::size_t runs_of_words(const std::vector<Page>& pages) {
    // Relies on novel_pages adding exactly one folio run to each page. A page with no runs would
    // wrap the unsigned subtraction.
    std::size_t n = 0;
    for (const Page& p : pages) n += p.runs.size() - 1;
    return n;
}

// Fills a fixed number of pages and starts the word list again when it runs out, so the amount of
// text laid out doesn't depend on the novel's length.
std::vector<Page> novel_pages(FaceSet& faces, const std::vector<std::string>& words) {
    const double measure = kPageWidth - kInside - kOutside;
    const double space = space_width(faces);
    std::vector<Page> pages(kPages);
    std::size_t next = 0;
    for (int p = 0; p < kPages; ++p) {
        // The index starts at 0, so even indexes are the odd-numbered right-hand pages, whose
        // inside margin is on the left: page 1 starts at 54, page 2 at 45.
        const double left = p % 2 == 0 ? kInside : kOutside;
        for (int l = 0; l < kLines; ++l) {
            // Fill the line greedily, then share the room left among its gaps.
            // Lines share the shaping cache's runs, as the layout's do.
            std::vector<std::pair<const std::string*, std::shared_ptr<const ShapedRun>>> line;
            // Width of the line so far with ordinary spaces between its words, before any
            // stretching.
            double natural = 0;
            while (true) {
                const std::string& word = words[next % words.size()];
                std::shared_ptr<const ShapedRun> shaped = cached_run(faces, word, Style{});
                const double added = (line.empty() ? 0 : space) + shaped->width;
                // The first word is accepted even if it is wider than the measure; otherwise the
                // line would stay empty and the same word would be tried forever. A word that
                // doesn't fit leaves next unchanged, so it opens the following line.
                if (!line.empty() && natural + added > measure) break;
                natural += added;
                line.emplace_back(&word, std::move(shaped));
                ++next;
            }
            // The natural width already holds one space per gap, so only the remainder is shared
            // out. Ten words with a natural width of 288 leave 9 points for 9 gaps, adding 1 point
            // to each. A lone word has no gap, and the test avoids dividing by zero.
            const double gap = line.size() > 1 ? space + (measure - natural) / double(line.size() - 1) : space;
            double x = left;
            // The y coordinate grows down the page, and the first baseline sits one leading below
            // the top margin, at 76.2.
            const double y = kTop + kLeading * (l + 1);
            for (auto& [text, shaped] : line) {
                GlyphRun run;
                run.shaped = GlyphSlice(shaped, 0, shaped->glyphs.size());
                run.width = shaped->width;
                run.text = *text;
                run.x = x;
                run.y = y;
                run.size = kBody;
                pages[p].runs.push_back(std::move(run));
                x += shaped->width + gap;
            }
        }
        const std::string folio = std::to_string(p + 1);
        ShapedRun shaped = *cached_run(faces, folio, Style{});
        GlyphRun run;
        run.shaped = GlyphSlice(shaped);
        run.width = shaped.width;
        run.text = folio;
        // Centres the folio on the text block, not on the sheet, so it shifts with the margins
        // from page to page.
        run.x = left + (measure - shaped.width) / 2;
        run.y = kPageHeight - 36;
        run.size = kBody;
        pages[p].runs.push_back(std::move(run));
    }
    return pages;
}

}  // namespace

int main() {
    const char* resources = std::getenv("TS_RESOURCES");
    fs::path font = fs::path(resources ? resources : "build/resources/print") / "fonts/eb-garamond-400-normal.ttf";
    if (!fs::exists(font)) font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    // The same bytes serve the shaping here and the PDF's fonts below, so both work from one font
    // file.
    const std::vector<FaceFile> files{{Style{}, read_bytes(font)}};
    FaceSet faces(kBody);
    if (!add_face(faces, Style{}, files[0].bytes)) {
        std::fprintf(stderr, "pdf_bench: %s is not a font this can read\n", font.c_str());
        return 1;
    }
    // Layout happens once, before the clock starts, so shaping and line filling don't count as
    // writing time.
    const std::vector<Page> pages = novel_pages(faces, novel_words());
    std::size_t runs = 0, glyphs = 0;
    const std::size_t words = runs_of_words(pages);
    for (const Page& p : pages) {
        runs += p.runs.size();
        for (const GlyphRun& r : p.runs) glyphs += r.shaped.size();
    }

    std::vector<double> times;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Built afresh inside the timed span, so each figure includes preparing the fonts as well
        // as writing the pages.
        PdfAssets assets = pdf_fonts(kPageWidth, kPageHeight, files);
        auto pdf = write_pdf(assets, pages, "Northanger Abbey", "Jane Austen");
        // Taken before the error check and the move of the bytes, to keep both out of the time.
        const auto end = std::chrono::steady_clock::now();
        if (!pdf) {
            std::fprintf(stderr, "pdf_bench: %s\n", pdf.error().c_str());
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // Each run replaces the last, so the file saved and measured below comes from the final
        // run.
        bytes = std::move(*pdf);
    }
    std::sort(times.begin(), times.end());
    fs::create_directories("bench/out");
    std::ofstream("bench/out/pdf_bench.pdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("pdf: %d pages, %zu glyph runs, %zu glyphs, face %s\n", kPages, runs, glyphs,
                font.filename().c_str());
    // The times are sorted, so the front is the best, and index 3 of 7 is the true median.
    std::printf("pdf: write %.1f ms (best of 7), %.1f ms median\n", times.front(), times[times.size() / 2]);
    std::printf("pdf: file %zu bytes (%.1f KiB): %.0f bytes a page, %.2f bytes a word of %zu\n", bytes.size(),
                bytes.size() / 1024.0, double(bytes.size()) / kPages, double(bytes.size()) / double(words), words);
    return 0;
}
