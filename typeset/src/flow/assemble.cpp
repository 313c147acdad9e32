// Line assembly: each breaker line becomes a flow item of fragments, one per break item, with the
// gaps stretched in a justified book and a soft-hyphen fragment after a hyphenated line.
#include <memory>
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

// Fills `f` (a new fragment, built in place in its line) with glyphs [item.start, item.end) of the run,
// which it shares rather than copies.
void fill_fragment(Fragment& f, const BreakItem& item, const TextPiece& piece,
                   const std::shared_ptr<const ShapedRun>& run) {
    f.shaped = GlyphSlice(run, item.start, item.end);
    f.text = fragment_text(piece.text, *run, item.start, item.end);
    for (double a : f.shaped.advances()) f.width += a;
    f.style = piece.style;
    f.strike = piece.strike;
    f.href = piece.href;
}

Fragment hyphen_fragment(const Fragment& last, const std::array<std::shared_ptr<const ShapedRun>, 4>& hyphens) {
    const std::shared_ptr<const ShapedRun>& h = hyphens[(last.style.bold ? 2 : 0) + (last.style.italic ? 1 : 0)];
    Fragment f;
    f.text = std::string(kSoftHyphen);
    f.shaped = GlyphSlice(h, 0, h->glyphs.size());
    f.width = h->width;
    f.style = last.style;
    return f;
}

}  // namespace

std::vector<FlowItem> assemble_lines(std::vector<LineBox> lines, const std::vector<BreakItem>& items,
                                     const std::vector<TextPiece>& words,
                                     std::span<const std::shared_ptr<const ShapedRun>> shaped,
                                     const std::array<std::shared_ptr<const ShapedRun>, 4>& hyphens,
                                     const PrintStyle& style, std::optional<Align> align) {
    for (const auto& h : hyphens)
        if (!h) throw InvariantError("line assembly: a hyphen run is missing");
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
            const std::shared_ptr<const ShapedRun>& run = checked_at(shaped, bi.word, "line assembly: shaped run");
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

}  // namespace typeset
