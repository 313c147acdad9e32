// Checks of a laid-out book's chapter openings, read from its pages alone: every heading has text
// below it on its page, every initial reaches from its first line's cap height to the baseline of the
// last line it spans, and an initial that is a word keeps the space after it.
#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout/book.hh"
#include "layout/heading.hh"
#include "typeset/font.h"

namespace typeset::testing {

// Within half a point.
constexpr double kInitialTolerance = 0.5;

inline bool is_quote_mark(const std::string& text, std::size_t at) {
    static const char* kMarks[] = {"\u201C", "\u201D", "\u2018", "\u2019", "\u201E", "\u201A",
                                   "\u00AB", "\u00BB", "\u2039", "\u203A", "\"", "'"};
    for (const char* m : kMarks)
        if (text.compare(at, std::string(m).size(), m) == 0) return true;
    return false;
}

// The quotation marks an initial's text begins with.
inline std::string leading_marks(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && is_quote_mark(text, at)) {
        std::size_t len = 1;
        while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
        at += len;
    }
    return text.substr(0, at);
}

// How far an initial's top stands above its baseline: its letter's, its face's capitals; the
// quotation marks it carries may hang higher.
inline double initial_top(const FaceSet& faces, const GlyphRun& run) {
    return cap_height_ratio(faces, Role::Initial) * run.size;
}

// Each check reads one page laid out in `style` with `faces` and reports its faults, one line each.
// `text_bottom` is the foot of the text block: a folio stands below it.

// A chapter heading keeps text (or an initial) below it on its page.
inline void heading_without_text(const Page& page, double text_bottom, std::vector<std::string>& faults) {
    double heading_foot = -1;
    for (const GlyphRun& r : page.runs)
        if (r.style.role == Role::Chapter) heading_foot = std::max(heading_foot, r.y);
    if (heading_foot < 0) return;
    const bool text_below = std::any_of(page.runs.begin(), page.runs.end(), [&](const GlyphRun& r) {
        return (r.style.role == Role::Body || r.style.role == Role::Initial) && r.y > heading_foot &&
               r.y <= text_bottom + 0.01;
    });
    if (!text_below) faults.push_back("a chapter heading without text below it");
}

// A sunken initial's top on its first line's cap height and its baseline on the baseline of the last
// line it spans; a raised one on its first line's baseline. Where a block ends the lines beside the
// initial early, the last spanned line stands where it would have followed them, a pitch apart.
inline void initial_off_its_lines(const Page& page, const FaceSet& faces, const PrintStyle& style,
                                  double text_bottom, std::vector<std::string>& faults) {
    const double body_cap = cap_height_ratio(faces) * body_size(faces);
    std::map<double, double> lines;  // baseline → the line's left edge
    for (const GlyphRun& r : page.runs) {
        if (r.style.role != Role::Body || r.y > text_bottom + 0.01) continue;
        auto [at, added] = lines.emplace(r.y, r.x);
        if (!added) at->second = std::min(at->second, r.x);
    }
    for (std::size_t i = 0; i < page.runs.size(); ++i) {
        const GlyphRun& initial = page.runs[i];
        if (initial.style.role != Role::Initial) continue;
        // The first line is the one the text beside the initial starts on.
        if (i + 1 >= page.runs.size()) {
            faults.push_back("an initial without a line");
            continue;
        }
        const double first = page.runs[i + 1].y;
        const bool sunken = style.look.chapter.drop_cap == "sunken";
        const std::size_t span = sunken ? std::max<std::uint64_t>(style.look.chapter.drop_cap_lines, 2) : 1;
        auto at = lines.find(first);
        if (at == lines.end()) {
            faults.push_back("the first line of initial '" + initial.text + "' is not on its page");
            continue;
        }
        // The lines beside the initial start where the first does, or an indent further; the count ends
        // at the first that does not (a line of the measure, a centred scene break).
        const double start = at->second, indent = style.indent_em * body_size(faces);
        auto beside = [&](double x) {
            return std::fabs(x - start) < kInitialTolerance || std::fabs(x - start - indent) < kInitialTolerance;
        };
        std::size_t k = 1;
        double foot = first;
        for (auto next = std::next(at); k < span && next != lines.end() && beside(next->second); ++next, ++k)
            foot = next->first;
        if (k < span) {
            const bool ends_early = std::next(at, std::ptrdiff_t(k)) != lines.end() ||
                                    !page.ornaments.empty() || !page.pictures.empty();
            if (!ends_early) {
                faults.push_back("the lines of initial '" + initial.text + "' run off its page");
                continue;
            }
            foot += double(span - k) * style.leading * body_size(faces);
        }
        // A raised initial stands on its line and rises above it; a sunken one meets its cap height.
        const double top = initial.y - initial_top(faces, initial);
        const double cap_line = first - body_cap;
        if (sunken && std::fabs(top - cap_line) > kInitialTolerance)
            faults.push_back("initial '" + initial.text + "' top " + std::to_string(top) + " vs the cap line " +
                             std::to_string(cap_line));
        if (std::fabs(initial.y - foot) > kInitialTolerance)
            faults.push_back("initial '" + initial.text + "' baseline " + std::to_string(initial.y) +
                             " vs its last line's " + std::to_string(foot));
    }
}

// A run whose text ends in a space it does not set (an initial that is a word) keeps at least half a
// word space before the next run on its line; a sunken initial stands in a column of its own.
inline void word_space_lost(const Page& page, const FaceSet& faces, const PrintStyle& style,
                            std::vector<std::string>& faults) {
    const double space = space_width(faces);
    for (std::size_t i = 0; i + 1 < page.runs.size(); ++i) {
        const GlyphRun& r = page.runs[i];
        const GlyphRun& next = page.runs[i + 1];
        if (r.text.empty() || r.text.back() != ' ') continue;
        // A space set as a glyph of its run takes its own width.
        if (!r.shaped.empty() && r.shaped.cluster(r.shaped.size() - 1) + 1 >= r.text.size()) continue;
        const bool sunken = r.style.role == Role::Initial && style.look.chapter.drop_cap == "sunken";
        if (sunken || next.x < r.x) continue;
        if (next.x - (r.x + r.width) < space / 2)
            faults.push_back("no word space after '" + r.text + "' before '" + next.text + "'");
    }
}

// Every fault of the three checks on every page of `book`, each with its page number.
inline std::vector<std::string> opener_faults(const BookLayout& book, const FaceSet& faces, const PrintStyle& style) {
    std::vector<std::string> faults;
    const double text_bottom = book.geometry.height - book.geometry.bottom;
    const auto& pages = book.composition.pages;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> found;
        heading_without_text(pages[p], text_bottom, found);
        initial_off_its_lines(pages[p], faces, style, text_bottom, found);
        word_space_lost(pages[p], faces, style, found);
        for (const std::string& f : found) faults.push_back("page " + std::to_string(p + 1) + ": " + f);
    }
    return faults;
}

}  // namespace typeset::testing
