// Checks of a laid-out book's chapter openings, read from its pages alone: every heading has text
// below it on its page, every initial reaches from its first line's cap height to the baseline of the
// last line it spans, and an initial that is a word keeps the space after it.
#pragma once

#include <algorithm>
#include <cmath>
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

// How far an initial's top stands above its baseline: its face's capitals, or the ink of the
// quotation marks it carries where they reach higher.
inline double initial_top(const FaceSet& faces, const GlyphRun& run) {
    double top = cap_height_ratio(faces, Role::Initial) * run.size;
    const std::string marks = leading_marks(run.text);
    if (!marks.empty()) {
        const ShapedRun shaped = shape_text(faces, marks, run.style, run.size);
        top = std::max(top, glyph_ink(faces, run.style, run.size, shaped.glyphs).above);
    }
    return top;
}

// The faults found on the pages of `book`, laid out in `style` with `faces`, one line each.
inline std::vector<std::string> opener_faults(const BookLayout& book, const FaceSet& faces, const PrintStyle& style) {
    std::vector<std::string> faults;
    const double body = body_size(faces);
    const double body_cap = cap_height_ratio(faces) * body;
    const double space = space_width(faces);
    const double text_bottom = book.geometry.height - book.geometry.bottom;
    const auto& pages = book.composition.pages;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        auto fault = [&](const std::string& what) {
            std::ostringstream out;
            out << "page " << p + 1 << ": " << what;
            faults.push_back(out.str());
        };
        // Body lines within the text block (folios stand below it), by baseline.
        std::set<double> baselines;
        for (const GlyphRun& r : page.runs)
            if (r.style.role == Role::Body && r.y <= text_bottom + 0.01) baselines.insert(r.y);

        double heading_foot = -1;
        for (const GlyphRun& r : page.runs)
            if (r.style.role == Role::Chapter) heading_foot = std::max(heading_foot, r.y);
        if (heading_foot >= 0) {
            const bool text_below = std::any_of(page.runs.begin(), page.runs.end(), [&](const GlyphRun& r) {
                return (r.style.role == Role::Body || r.style.role == Role::Initial) && r.y > heading_foot &&
                       r.y <= text_bottom + 0.01;
            });
            if (!text_below) fault("a chapter heading without text below it");
        }

        for (std::size_t i = 0; i < page.runs.size(); ++i) {
            const GlyphRun& initial = page.runs[i];
            if (initial.style.role != Role::Initial) continue;
            // The first line is the one the text beside the initial starts on.
            if (i + 1 >= page.runs.size()) {
                fault("an initial without a line");
                continue;
            }
            const GlyphRun& next = page.runs[i + 1];
            const double first = next.y;
            const bool sunken = style.look.chapter.drop_cap == "sunken";
            const std::size_t span = sunken ? std::max<std::uint64_t>(style.look.chapter.drop_cap_lines, 2) : 1;
            auto at = baselines.find(first);
            std::size_t k = 1;
            while (at != baselines.end() && k < span) ++at, ++k;
            if (at == baselines.end()) {
                fault("an initial's lines run off its page");
                continue;
            }
            // A raised initial stands on its line and rises above it; a sunken one meets its cap height.
            const double top = initial.y - initial_top(faces, initial);
            const double cap_line = first - body_cap;
            if (sunken && std::fabs(top - cap_line) > kInitialTolerance)
                fault("initial '" + initial.text + "' top " + std::to_string(top) + " vs cap line " +
                      std::to_string(cap_line));
            if (std::fabs(initial.y - *at) > kInitialTolerance)
                fault("initial '" + initial.text + "' baseline " + std::to_string(initial.y) + " vs line " +
                      std::to_string(*at));
        }

        // A run whose text ends in a space keeps at least half a word space after it on its line.
        for (std::size_t i = 0; i + 1 < page.runs.size(); ++i) {
            const GlyphRun& r = page.runs[i];
            const GlyphRun& next = page.runs[i + 1];
            if (r.text.empty() || r.text.back() != ' ') continue;
            const bool sunken = r.style.role == Role::Initial && style.look.chapter.drop_cap == "sunken";
            if (sunken || next.x < r.x) continue;  // a column of its own, or the end of its line
            if (next.x - (r.x + r.width) < space / 2)
                fault("no word space after '" + r.text + "' before '" + next.text + "'");
        }
    }
    return faults;
}

}  // namespace typeset::testing
