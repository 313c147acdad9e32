// Line assembly: each breaker line becomes a flow item of fragments, one per break item, with the
// gaps stretched in a justified book and a soft-hyphen fragment after a hyphenated line.
#include <string_view>

#include "typeset/flow.h"
#include "typeset/result.h"

namespace typeset {

namespace {

// U+00AD SOFT HYPHEN: the PDF's text layer reads a hyphenated word unbroken.
constexpr std::string_view kSoftHyphen = "\xC2\xAD";

bool on_char_boundary(std::string_view text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The bytes of the piece's text that glyphs [start, end) stand for; the whole text when the cluster
// range is reversed or splits a character.
std::string_view fragment_text(std::string_view text, const ShapedRun& run, std::size_t start, std::size_t end) {
    std::size_t a = start < run.clusters.size() ? run.clusters[start] : 0;
    std::size_t b = end < run.clusters.size() ? run.clusters[end] : text.size();
    if (a <= b && b <= text.size() && on_char_boundary(text, a) && on_char_boundary(text, b))
        return text.substr(a, b - a);
    return text;
}

// Fills `f` (a new fragment, built in place in its line) with glyphs [item.start, item.end) of the run.
void fill_fragment(Fragment& f, const BreakItem& item, const TextPiece& piece, const ShapedRun& run) {
    if (item.start > item.end || item.end > run.glyphs.size() || run.advances.size() != run.glyphs.size() ||
        run.clusters.size() != run.glyphs.size())
        throw InvariantError("line assembly: glyph range outside its shaped run");
    f.text = fragment_text(piece.text, run, item.start, item.end);
    std::uint32_t base = item.start < run.clusters.size() ? run.clusters[item.start] : 0;
    const auto first = std::ptrdiff_t(item.start), last = std::ptrdiff_t(item.end);
    f.glyphs.assign(run.glyphs.begin() + first, run.glyphs.begin() + last);
    f.advances.assign(run.advances.begin() + first, run.advances.begin() + last);
    f.clusters.resize(item.end - item.start);
    for (std::size_t g = item.start; g < item.end; ++g)
        f.clusters[g - item.start] = run.clusters[g] > base ? run.clusters[g] - base : 0;
    for (double a : f.advances) f.width += a;
    f.style = piece.style;
    f.strike = piece.strike;
    f.href = piece.href;
}

Fragment hyphen_fragment(const Fragment& last, const std::array<const ShapedRun*, 4>& hyphens) {
    const ShapedRun& h = *hyphens[(last.style.bold ? 2 : 0) + (last.style.italic ? 1 : 0)];
    Fragment f;
    f.text = std::string(kSoftHyphen);
    f.glyphs = h.glyphs;
    f.advances = h.advances;
    f.clusters = h.clusters;
    f.width = h.width;
    f.style = last.style;
    return f;
}

}  // namespace

std::vector<FlowItem> assemble_lines(std::vector<LineBox> lines, const std::vector<BreakItem>& items,
                                     const std::vector<TextPiece>& words, std::span<const ShapedRun* const> shaped,
                                     const std::array<const ShapedRun*, 4>& hyphens, const PrintStyle& style,
                                     std::optional<Align> align) {
    if (words.size() != shaped.size()) throw InvariantError("line assembly: pieces and shaped runs differ in number");
    std::vector<FlowItem> out;
    out.reserve(lines.size());
    for (const LineBox& line : lines) {
        if (line.start > line.end || line.end > items.size())
            throw InvariantError("line assembly: line items outside the item list");
        // Only gaps the breaker counted receive stretch, so together they close width − natural. A line
        // the breaker set tighter than its natural width (ragged, or a stretch's last line) shrinks its
        // gaps too, so that no line runs past its measure.
        double stretch = 0;
        const bool overfull = line.natural > line.width;
        if (line.gaps > 0 && ((style.justified && !line.last) || overfull))
            stretch = (line.width - line.natural) / double(line.gaps);

        FlowItem item;
        item.runs.reserve(line.end - line.start + (line.hyphenated ? 1 : 0));
        for (std::size_t k = line.start; k < line.end; ++k) {
            const BreakItem& bi = items[k];
            const TextPiece& piece = checked_at(words, bi.word, "line assembly: piece");
            const ShapedRun& run = *checked_at(shaped, bi.word, "line assembly: shaped run");
            Fragment& f = item.runs.emplace_back();
            fill_fragment(f, bi, piece, run);
            if (k + 1 < line.end && bi.glue > 0) f.gap = bi.glue + stretch;
        }
        if (line.hyphenated && !item.runs.empty()) item.runs.push_back(hyphen_fragment(item.runs.back(), hyphens));
        item.x = line.x;
        item.width = line.width;
        item.natural_width = overfull && line.gaps > 0 ? line.width : line.natural;
        item.align = align;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<FlowItem> assemble_lines(std::vector<LineBox> lines, const std::vector<BreakItem>& items,
                                     const std::vector<TextPiece>& words, const std::vector<ShapedRun>& shaped,
                                     const std::array<ShapedRun, 4>& hyphens, const PrintStyle& style,
                                     std::optional<Align> align) {
    std::vector<const ShapedRun*> borrowed;
    borrowed.reserve(shaped.size());
    for (const ShapedRun& run : shaped) borrowed.push_back(&run);
    return assemble_lines(std::move(lines), items, words, borrowed, {&hyphens[0], &hyphens[1], &hyphens[2], &hyphens[3]},
                          style, align);
}

std::vector<const Run*> unbroken_runs(const std::vector<Run>& runs) {
    std::vector<const Run*> kept;
    for (const Run& r : runs) {
        if (r.line_break) continue;
        if (kept.empty()) kept.reserve(4);
        kept.push_back(&r);
    }
    return kept;
}

std::vector<Run> copy_stretch_runs(const std::vector<const Run*>& runs) {
    std::vector<Run> copies;
    copies.reserve(runs.size());
    for (const Run* r : runs) {
        if (!r) throw InvariantError("line assembly: a stretch holds no run");
        copies.push_back(*r);
    }
    return copies;
}

}  // namespace typeset
