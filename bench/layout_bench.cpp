// Book layout of a 90,000-word novel: both passes of the automatic gutter, timed, with peak memory.
//
// Reads bench/out/novel.json and bench/out/style.json (made by bench/make-manuscript.mjs) when they
// exist; otherwise builds the novel from bench/data/northanger-abbey.txt, repeated to 90,000 words, in
// chapters of about 3,000 words, with the default style at 5.5 × 8.5 in.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hh"
#include "book/files.hh"
#include "layout/book.hh"
#include "typeset/book.h"

using namespace typeset;

namespace {

constexpr std::uint64_t kTargetWords = 90000;
constexpr std::uint64_t kWordsPerChapter = 3000;
constexpr int kRounds = 5;

// A variable that is set but empty counts as unset, so the fallback is used for both.
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Adds whole paragraphs, starting again from the first when the text runs out, until the word
// target is reached. The last paragraph is not cut, so the count can end somewhat above 90,000.
// Text without paragraphs gives a document with just its title page and a count of zero.
Document novel_from_text(const std::string& text) {
    std::istringstream in(text);
    const std::vector<std::string> paragraphs = bench::text_paragraphs(in);

    Document doc;
    doc.title = "Northanger Abbey";
    doc.author = "Jane Austen";
    doc.blocks.push_back(Block{Block::TitlePage{doc.title, doc.author}});
    // The chapter count starts full so that the first paragraph already finds a chapter due, and
    // no text comes before chapter 1.
    std::uint64_t words = 0, chapter_words = kWordsPerChapter, chapter = 0;
    // The emptiness test must come before the body and the step: with no paragraphs, the index
    // would be out of range and the remainder a division by zero.
    for (std::size_t i = 0; words < kTargetWords && !paragraphs.empty(); i = (i + 1) % paragraphs.size()) {
        // Tested before a paragraph is added, so a chapter runs on to the end of the paragraph
        // that crosses the limit. With paragraphs of 1,400 words the count goes 1,400, 2,800,
        // 4,200, and the next chapter opens before the fourth paragraph.
        if (chapter_words >= kWordsPerChapter) {
            ++chapter;
            doc.blocks.push_back(Block{Block::ChapterBreak{"c" + std::to_string(chapter),
                                                           "Chapter " + std::to_string(chapter), "", std::nullopt}});
            chapter_words = 0;
        }
        std::istringstream count(paragraphs[i]);
        std::string w;
        std::uint64_t n = 0;
        while (count >> w) ++n;
        words += n;
        chapter_words += n;
        Run run;
        run.text = paragraphs[i];
        doc.blocks.push_back(Block{Block::Paragraph{{std::move(run)}, std::nullopt}});
    }
    // The page estimate in main starts from this count, so it must match the text added above.
    doc.word_count = words;
    return doc;
}

// Covers the calling thread alone, so work done on another thread would not show. Just the
// difference between two readings is meaningful.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main() {
    const std::string resources = env_or("TS_RESOURCES", "build/resources/print");
    Document document;
    PrintStyle style;
    auto novel = read_text_file("bench/out/novel.json");
    auto style_text = read_text_file("bench/out/style.json");
    // Both files are needed; if either cannot be read, the novel is built from the plain text.
    // Files that can be read but not parsed end the run with an error instead of falling back.
    if (novel && style_text) {
        auto d = parse_document(*novel);
        auto s = parse_print_style(*style_text);
        if (!d || !s) {
            std::fprintf(stderr, "layout_bench: %s\n", (!d ? d.error() : s.error()).c_str());
            return 1;
        }
        document = std::move(*d);
        style = std::move(*s);
        std::printf("input: bench/out/novel.json\n");
    } else {
        auto text = read_text_file(bench::novel_path());
        if (!text) {
            std::printf("layout_bench: skipped (no bench/out/novel.json and no novel text)\n");
            return 0;
        }
        document = novel_from_text(*text);
        style.page.trim_id = "5.5x8.5";
        std::printf("input: northanger-abbey.txt, %llu words\n", static_cast<unsigned long long>(document.word_count));
    }

    // Loaded once here so that a failure is reported before timing starts, and so that the memory
    // baseline below already includes one set of inputs.
    auto inputs = load_layout_inputs(document, style, resources, std::nullopt);
    if (!inputs) {
        std::fprintf(stderr, "layout_bench: %s\n", inputs.error().c_str());
        return 1;
    }
    // The peak never falls, so the closing figure also covers the inputs reloaded for each round.
    const long before = bench::peak_kib();
    auto measure = [&](const char* what, const Document& doc) -> bool {
        std::vector<double> ms, cpu;
        std::size_t pages = 0;
        int passes = 0;
        for (int round = 0; round < kRounds; ++round) {
            // A fresh face set per round measures the job as the entries run it: an empty shaping cache.
            auto fresh = load_layout_inputs(doc, style, resources, std::nullopt);
            // The clocks start after the inputs are loaded, which keeps file reading out of the
            // figures.
            auto start = std::chrono::steady_clock::now();
            const double cpu_start = cpu_ms();
            auto laid = gutter_layout(doc, style, fresh->faces, fresh->ornaments, fresh->pictures);
            auto end = std::chrono::steady_clock::now();
            cpu.push_back(cpu_ms() - cpu_start);
            if (!laid) {
                std::fprintf(stderr, "layout_bench: %s\n", laid.error().c_str());
                return false;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            pages = laid->book.composition.pages.size();
            passes = laid->passes;
        }
        // Wall and CPU times are sorted separately, so the two medians may come from different
        // rounds. With five rounds the median is the third value.
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        // CPU time of the thread tells the work apart from waiting on a busy machine.
        std::printf("%s: %zu pages, %d pass%s: wall median %.1f ms, best %.1f ms; cpu median %.1f ms "
                    "(%d rounds, one core)\n",
                    what, pages, passes, passes == 1 ? "" : "es", ms[ms.size() / 2], ms.front(), cpu[cpu.size() / 2],
                    kRounds);
        return true;
    };
    if (!measure("layout_with_auto_gutter", document)) return 1;
    // The same book with a word count that puts the estimate in another gutter band: both passes run.
    Document misjudged = document;
    // Just the count changes, for example from 90,000 to 30,000; the text stays the same. The
    // change is made on a copy because the section below still needs the true count.
    misjudged.word_count = document.word_count / 3;
    if (!measure("both passes (word count misjudged)", misjudged)) return 1;
    // Where one pass goes: the walk (paragraphs set into lines) against composition (pages).
    {
        // One face set serves all the rounds here, unlike in measure, so the shaping cache stays
        // filled after the first.
        auto fresh = load_layout_inputs(document, style, resources, std::nullopt);
        const Hyphenator patterns = Hyphenator::english();
        // The geometry comes from the estimated page count, not from a finished layout.
        const PageGeometry g = page_geometry(style, estimate_pages(document.word_count)).value();
        double walk_ms = 0, compose_ms = 0;
        for (int round = 0; round < kRounds; ++round) {
            double t0 = cpu_ms();
            auto sections = build_sections(document, style, fresh->faces, patterns, g.width - g.inside - g.outside,
                                           fresh->ornaments, fresh->pictures);
            double t1 = cpu_ms();
            auto composed = compose_pages(sections, style.leading, style.indent_em, fresh->faces, g, document,
                                          fresh->ornaments, fresh->pictures);
            double t2 = cpu_ms();
            // The comma puts both sums under the condition. The means divide by kRounds - 1, so
            // kRounds must be at least 2.
            if (round > 0) walk_ms += t1 - t0, compose_ms += t2 - t1;  // the first round fills the shaping cache
        }
        std::printf("one pass, shaping cache warm: walk %.1f ms, composition %.1f ms (cpu, mean of %d)\n",
                    walk_ms / (kRounds - 1), compose_ms / (kRounds - 1), kRounds - 1);
    }
    std::printf("peak memory: %.1f MiB (%.1f MiB before layout)\n", bench::peak_kib() / 1024.0, before / 1024.0);
    return 0;
}
