// Line breaking of a whole novel: quality of total fit against first fit, and speed.
//
// The novel's paragraphs (blank-line separated) are broken at a 4.25-inch measure in 11 pt. Advances
// come from EB Garamond shaped by the engine when $TS_RESOURCES holds it, else from a fixed table of
// per-character widths. The text is repeated from the start until it reaches 90,000 words.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hh"
#include "typeset/linebreak.h"
#include "typeset/paragraph.h"

using namespace typeset;

namespace {

constexpr double kBodyPt = 11;
// Points: 4.25 × 72 = 306.
constexpr double kMeasure = 4.25 * 72;
// 1.2 em at 11 pt is 13.2 pt.
constexpr double kIndent = 1.2 * kBodyPt;
constexpr std::size_t kTargetWords = 90000;

// A word with its measured advances, in points. In main, space_after is true for each word but the
// last of its paragraph.
struct Word {
    std::string text;
    std::vector<double> advances;
    bool space_after = false;
};
using Paragraph = std::vector<Word>;

// A file that cannot be opened gives an empty list, which main reports as missing text.
std::vector<std::string> read_paragraphs(const std::string& path) {
    std::ifstream in(path);
    return bench::text_paragraphs(in);
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Shapes words with the engine's body face, or measures them with a fixed table of widths in em.
class Shaper {
public:
    // Real shaping is switched on after all four faces have been added. If one is refused, the
    // constructor returns early and the table stays in use for every word, so the two kinds of
    // advances never mix.
    explicit Shaper(const std::string& fonts) : faces_(kBodyPt) {
        if (fonts.empty()) return;
        for (bool bold : {false, true})
            for (bool italic : {false, true}) {
                const std::string path = fonts + "/eb-garamond-" + (bold ? "700" : "400") + "-" +
                                         (italic ? "italic" : "normal") + ".ttf";
                std::ifstream in(path, std::ios::binary);
                std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
                if (!add_face(faces_, Style{bold, italic, Role::Body}, std::move(bytes))) return;
            }
        real_ = true;
    }
    bool real() const { return real_; }
    FaceSet& faces() { return faces_; }

    // The table branch gives one advance per UTF-8 code point by skipping continuation bytes. For
    // "é", bytes C3 A9, the first counts as 0.5 em, or 5.5 pt, and the second adds nothing.
    std::vector<double> shape(const std::string& text) {
        if (real_) return cached_run(faces_, text, Style{})->advances;
        std::vector<double> advances;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) advances.push_back(table_em(c) * kBodyPt);
        return advances;
    }
    // With the table, a space is 0.23 × 11 = 2.53 pt and a hyphen 3.3 pt.
    double space_width() { return real_ ? typeset::space_width(faces_) : 0.23 * kBodyPt; }
    double hyphen_width() { return real_ ? cached_hyphens(faces_)[0]->width : 0.3 * kBodyPt; }

private:
    // Rough old-style widths in em.
    static double table_em(unsigned char c) {
        // Indexed by the letter's distance from 'a', so the order of the entries matters.
        static const double lower[26] = {0.44, 0.50, 0.40, 0.50, 0.42, 0.30, 0.45, 0.52, 0.26, 0.25,
                                         0.49, 0.26, 0.78, 0.52, 0.49, 0.50, 0.49, 0.36, 0.36, 0.30,
                                         0.51, 0.46, 0.70, 0.46, 0.45, 0.40};
        if (c >= 'a' && c <= 'z') return lower[c - 'a'];
        if (c >= 'A' && c <= 'Z') return 0.66;
        if (c >= '0' && c <= '9') return 0.46;
        // One width for each character outside ASCII; shape passes no continuation bytes here.
        if (c >= 0x80) return 0.5;
        return 0.26;
    }
    FaceSet faces_;
    bool real_ = false;
};

// Totals over all the paragraphs passed to add. The classes overlap: a line with r = 5 counts as
// both loose and beyond. The worst ratio keeps its sign, so it shows whether that line was
// stretched or squeezed.
struct Stats {
    std::size_t lines = 0, hyphenated = 0, consecutive = 0, loose = 0, beyond = 0, overfull = 0;
    std::size_t gapless = 0;  // non-last lines without gaps that miss their measure
    std::size_t unjustifiable = 0;  // paragraphs with a line beyond the limits (total fit fell back)
    double ratio_sum = 0, worst = 0;
    std::size_t ratio_count = 0;

    void add(const std::vector<LineBox>& lines, double space) {
        // The sum of bad lines is taken before the loop and compared after it, so a paragraph
        // counts once however many bad lines it has.
        const std::size_t bad = beyond + overfull + gapless;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineBox& l = lines[i];
            // The parameter hides the member of the same name, hence the explicit this.
            ++this->lines;
            if (l.hyphenated) {
                ++hyphenated;
                if (i > 0 && lines[i - 1].hyphenated) ++consecutive;
            }
            // A last line is not set to the full measure, so it counts as a line, and for
            // hyphenation, but has no ratio.
            if (l.last) continue;
            const double diff = l.width - l.natural;
            // Without gaps there is nothing to stretch and the division below would be by zero. A
            // difference of up to 0.01 pt counts as a fit.
            if (l.gaps == 0) {
                if (std::abs(diff) > 0.01) ++gapless;
                continue;
            }
            const double r = diff / l.gaps / (space * (diff >= 0 ? 0.5 : 1.0 / 3.0));
            ratio_sum += r;
            ++ratio_count;
            if (std::abs(r) > std::abs(worst)) worst = r;
            if (r > 1) ++loose;
            if (r > 4.6416) ++beyond;
            if (r < -1) ++overfull;
        }
        if (beyond + overfull + gapless > bad) ++unjustifiable;
    }
    // Stretched and squeezed lines cancel out in the mean, so a mean near zero does not by itself
    // show even spacing. With no ratios at all it prints zero.
    void print(const char* name) const {
        std::printf("  %-10s lines %6zu  hyphenated %5zu  consecutive %4zu  mean r %+.3f  worst r %+.2f  "
                    "r>1 %5zu  r>4.64 %4zu  r<-1 %4zu  gapless misfits %3zu  paragraphs beyond limits %3zu\n",
                    name, lines, hyphenated, consecutive, ratio_count ? ratio_sum / ratio_count : 0.0,
                    worst, loose, beyond, overfull, gapless, unjustifiable);
    }
};

// Keeps the fastest run, since other load on the machine can only add time. The work is repeated,
// so it must overwrite its results rather than add to them.
double best_ms(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    const char* resources = std::getenv("TS_RESOURCES");
    const std::string text_path = bench::novel_path();
    const std::vector<std::string> source = read_paragraphs(text_path);
    // An empty source must stop here, because the loop below takes a remainder by its size.
    if (source.empty()) {
        std::printf("linebreak: no text at %s\n", text_path.c_str());
        return 1;
    }

    Shaper shaper(resources ? std::string(resources) + "/fonts" : "");
    const double space = shaper.space_width();
    const double hyphen = shaper.hyphen_width();

    std::vector<Paragraph> paragraphs;
    std::size_t words = 0;
    for (std::size_t p = 0; words < kTargetWords; p = (p + 1) % source.size()) {
        Paragraph para;
        // Words are shaped here, outside the timed sections, so the hyphenation and breaking times
        // do not include it.
        for (const std::string& w : split_words(source[p])) para.push_back(Word{w, shaper.shape(w), true});
        // Guards the call to back() below; the loop step still moves on to the next paragraph.
        if (para.empty()) continue;
        para.back().space_after = false;
        words += para.size();
        paragraphs.push_back(std::move(para));
    }
    std::printf("linebreak: %zu paragraphs, %zu words, measure %.0f pt, %s advances, space %.2f pt, hyphen %.2f pt\n",
                paragraphs.size(), words, kMeasure, shaper.real() ? "EB Garamond 11 pt" : "table",
                space, hyphen);

    std::vector<std::vector<BreakWord>> inputs;
    for (const Paragraph& para : paragraphs) {
        std::vector<BreakWord> in;
        for (const Word& w : para) in.push_back(BreakWord{w.advances, w.text, w.space_after});
        inputs.push_back(std::move(in));
    }

    Hyphenator patterns;
    // The last run leaves its patterns in place for all the hyphenation that follows.
    const double load_ms = best_ms(5, [&] { patterns = Hyphenator::english(); });

    // Sized in advance so that each timed run writes to the same slots.
    std::vector<std::vector<BreakItem>> items(inputs.size());
    const double hyphenate_ms = best_ms(5, [&] {
        for (std::size_t i = 0; i < inputs.size(); ++i)
            items[i] = hyphenate_items(inputs[i], space, hyphen, true, patterns);
    });

    // Both breakers get the same items, widths and indent, so their figures differ by method
    // alone.
    const LineWidths widths{{}, LineSlot{0, kMeasure}};
    std::vector<std::vector<LineBox>> total(items.size()), first(items.size());
    const double total_ms = best_ms(5, [&] {
        for (std::size_t i = 0; i < items.size(); ++i) total[i] = break_paragraph(items[i], widths, kIndent, space);
    });
    const double first_ms = best_ms(5, [&] {
        for (std::size_t i = 0; i < items.size(); ++i) first[i] = break_first_fit(items[i], widths, kIndent);
    });

    // A whole chapter written as one paragraph: the breaker must stay fast on very long stretches.
    {
        std::vector<BreakWord> joined;
        for (const auto& in : inputs) {
            // The space is forced on because the last word of each paragraph has none, and would
            // otherwise run into the first word of the next.
            for (const BreakWord& w : in) joined.push_back(BreakWord{w.advances, w.text, true});
            // Checked after a whole paragraph, so the joined text can pass 20,000 words; a shorter
            // input is used in full.
            if (joined.size() >= 20000) break;
        }
        joined.back().space_after = false;
        const auto long_items = hyphenate_items(joined, space, hyphen, true, patterns);
        std::size_t long_lines = 0;
        const double long_ms = best_ms(3, [&] { long_lines = break_paragraph(long_items, widths, kIndent, space).size(); });
        std::printf("  one paragraph of %zu words (%zu items): %zu lines in %.2f ms\n", joined.size(),
                    long_items.size(), long_lines, long_ms);
    }

    Stats total_stats, first_stats;
    std::size_t item_count = 0, largest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        total_stats.add(total[i], space);
        first_stats.add(first[i], space);
        item_count += items[i].size();
        largest = std::max(largest, items[i].size());
    }
    std::printf("  items %zu (largest paragraph %zu)\n", item_count, largest);
    total_stats.print("total fit");
    first_stats.print("first fit");
    std::printf("  time: load patterns %.2f ms, hyphenate %.2f ms, total fit %.2f ms, first fit %.2f ms; "
                "hyphenate + total fit %.2f ms (best of 5, one core)\n",
                load_ms, hyphenate_ms, total_ms, first_ms, hyphenate_ms + total_ms);

    // The whole paragraph road (smart punctuation, words, shaping, hyphenation, breaking, assembly),
    // first with an empty shaping cache and then with a warm one.
    if (shaper.real()) {
        std::vector<std::vector<Run>> runs;
        for (const Paragraph& para : paragraphs) {
            Run run;
            // Rebuilds the plain text with single spaces between words and none at the end, since
            // layout_paragraph splits and shapes it again itself.
            for (const Word& w : para) run.text += w.text + (w.space_after ? " " : "");
            runs.push_back({run});
        }
        PrintStyle style;
        // A second shaper is needed because the first one's cache was filled while the words were
        // measured.
        Shaper fresh(std::string(resources) + "/fonts");
        std::size_t line_count = 0;
        const auto pass = [&] {
            // Reset on each pass, so the printed count is that of one pass and not the sum of all
            // four.
            line_count = 0;
            for (const auto& r : runs)
                line_count += layout_paragraph(r, std::nullopt, widths, kIndent, space, hyphen, style,
                                               fresh.faces(), patterns).size();
        };
        // Just one run: a second would find the cache filled, and the minimum would then be a warm
        // time. It must also come before the warm runs, which rely on the cache it fills.
        const double cold_ms = best_ms(1, pass);
        const double warm_ms = best_ms(3, pass);
        std::printf("  layout_paragraph: %zu lines, %.2f ms with an empty shaping cache, %.2f ms warm\n",
                    line_count, cold_ms, warm_ms);
    }
    return 0;
}
