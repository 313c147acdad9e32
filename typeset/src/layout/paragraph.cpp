// Paragraph layout: smart punctuation, stretches between forced breaks, words, shaping, hyphenation,
// total-fit breaking and line assembly, in that order.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string_view>

#include "typeset/paragraph.h"
#include "typeset/text.h"

namespace typeset {
namespace {

// ASCII answers without a property lookup: every character of the text is asked.
bool is_space(UChar32 c) {
    if (c >= 0 && c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

UChar32 first_char(std::string_view s) {
    UChar32 c = 0;
    std::int32_t i = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, static_cast<std::int32_t>(s.size()), c);
    return c;
}

UChar32 last_char(std::string_view s) {
    UChar32 c = 0;
    std::int32_t i = static_cast<std::int32_t>(s.size());
    U8_PREV(reinterpret_cast<const std::uint8_t*>(s.data()), 0, i, c);
    return c;
}

// The stretch's words, each a maximal run of non-space characters of one run, in that run's style.
std::vector<TextPiece> split_words(const std::vector<const Run*>& runs) {
    std::vector<TextPiece> words;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = *runs[r];
        const std::string_view text = run.text;
        const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
        const std::int32_t length = static_cast<std::int32_t>(text.size());
        const std::size_t first_word = words.size();
        std::int32_t start = -1;
        for (std::int32_t i = 0; i < length;) {
            const std::int32_t at = i;
            UChar32 c;
            U8_NEXT(s, i, length, c);
            if (!is_space(c)) {
                if (start < 0) start = at;
                continue;
            }
            if (start >= 0) {
                words.push_back(TextPiece{std::string(text.substr(start, at - start)),
                                          Style{run.bold, run.italic, Role::Body}, true, run.strike,
                                          run.href.as_optional()});
                start = -1;
            }
        }
        if (start >= 0)
            words.push_back(TextPiece{std::string(text.substr(start)), Style{run.bold, run.italic, Role::Body},
                                      true, run.strike, run.href.as_optional()});
        if (words.size() == first_word) continue;
        // The run's last word is followed by a space only when one is written, at the end of this run
        // or at the start of the next run with text; touching runs make one visual word.
        bool space = is_space(last_char(text));
        for (std::size_t n = r + 1; !space && n < runs.size(); ++n) {
            if (runs[n]->text.empty()) continue;
            space = is_space(first_char(runs[n]->text));
            break;
        }
        words.back().space_after = space;
    }
    return words;
}

std::vector<FlowItem> set_stretch(const std::vector<const Run*>& runs, std::optional<Align> align,
                                  const LineWidths& widths, double indent, double space_width,
                                  double hyphen_width, const PrintStyle& style, FaceSet& faces,
                                  const Hyphenator& patterns) {
    std::vector<TextPiece> words = split_words(runs);
    if (words.empty()) return {};

    // The runs stay in the job's shaping cache, and the lines point into them.
    std::vector<std::shared_ptr<const ShapedRun>> shaped;
    shaped.reserve(words.size());
    for (const TextPiece& word : words) shaped.push_back(cached_run(faces, word.text, word.style));
    const auto hyphens = cached_hyphens(faces);

    std::vector<BreakWord> break_words;
    break_words.reserve(words.size());
    for (std::size_t w = 0; w < words.size(); ++w)
        break_words.push_back(BreakWord{shaped[w]->advances, words[w].text, words[w].space_after, shaped[w]->clusters});
    const std::vector<BreakItem> items = cut_overlong_items(
        hyphenate_items(break_words, space_width, hyphen_width, style.hyphenate, patterns), break_words, widths,
        indent);

    std::vector<LineBox> lines = break_paragraph(items, widths, indent, space_width);
    return assemble_lines(std::move(lines), items, words, shaped, hyphens, style, align);
}

}  // namespace

std::vector<FlowItem> layout_paragraph(const std::vector<Run>& runs, std::optional<Align> align,
                                       const LineWidths& widths, double indent, double space_width,
                                       double hyphen_width, const PrintStyle& style, FaceSet& faces,
                                       const Hyphenator& patterns) {
    // Converted once for the whole paragraph, so quotes see the runs before a forced break.
    std::vector<Run> smart;
    if (style.look.smart_punctuation) smart = smarten_runs(runs);
    const std::vector<Run>& text = style.look.smart_punctuation ? smart : runs;

    // Centred and right-aligned lines are ragged: stretched gaps would push them past the measure once
    // they are placed by their natural width.
    std::optional<PrintStyle> ragged;
    if (align && style.justified) {
        ragged = style;
        ragged->justified = false;
    }
    const PrintStyle& setting = ragged ? *ragged : style;

    // Each piece between forced breaks is a paragraph of its own: it starts again with the indent,
    // and a piece without visible text gives no line. The first-line slots (an initial, a wrapped
    // picture) stand beside the paragraph's first lines, so a later piece takes only the slots its
    // earlier pieces left.
    std::vector<FlowItem> out;
    std::vector<const Run*> stretch;  // borrowed from `text`
    LineWidths later;
    auto flush = [&] {
        const LineWidths* slots = &widths;
        if (!out.empty() && !widths.lines.empty()) {
            later.rest = widths.rest;
            later.lines.assign(widths.lines.begin() + std::ptrdiff_t(std::min(out.size(), widths.lines.size())),
                               widths.lines.end());
            slots = &later;
        }
        std::vector<FlowItem> lines =
            set_stretch(stretch, align, *slots, indent, space_width, hyphen_width, setting, faces, patterns);
        if (out.empty()) {
            out = std::move(lines);
        } else {
            for (FlowItem& line : lines) out.push_back(std::move(line));
        }
        stretch.clear();
    };
    for (const Run& run : text) {
        if (run.line_break) flush();
        else stretch.push_back(&run);
    }
    flush();
    return out;
}

double line_left(const FlowItem& line) {
    if (!line.align) return line.x;
    const double slack = line.width - line.natural_width;
    return *line.align == Align::Right ? line.x + slack : line.x + slack / 2;
}

}  // namespace typeset
