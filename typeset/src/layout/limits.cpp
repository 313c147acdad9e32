// The numbers of a print style, and of the manuscript's chapter overrides, that can give a printable
// book. The readers take any number; without these bounds a body size of 1e-300 or a drop capital of
// 2^64 − 1 lines sends the layout after pages, glyph sizes or allocations without end. Each bound lies
// far outside what the print panel offers, so no real book meets one.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "typeset/layout.h"

namespace typeset {
namespace {

struct Range {
    double low;
    double high;
};

constexpr Range kBodyPt{4, 48};           // points
constexpr Range kLeading{0.5, 5};         // multiples of the body size
constexpr Range kIndentEm{0, 10};
constexpr Range kMarginInches{0, 12};     // each margin; the text block is checked as a whole below
constexpr Range kFrameWeight{0, 12};      // points
constexpr Range kOrnamentWidthEm{0, 50};
constexpr Range kOrnamentScale{0, 10};
// Sinks and spaces above, in percent of the text block's height. A chapter's own space above is not
// checked: openers never read it.
constexpr Range kPercent{0, 100};
constexpr Range kHeadingSizeEm{0.1, 12};
constexpr Range kGapEm{0, 20};
constexpr std::uint64_t kMostDropCapLines = 10;

// The smallest text block that can hold a book: a few words a line, a few lines a page.
constexpr double kFewestEmsPerLine = 4;
constexpr double kFewestLinesPerPage = 4;

std::string number(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Lengths in messages, to a tenth of a point.
std::string length(double v) { return number(std::round(v * 10) / 10); }

std::string range_text(Range r) { return "from " + number(r.low) + " to " + number(r.high); }

// NaN fails both comparisons, so it is refused with the rest.
Status check(std::string_view field, double value, Range r) {
    if (value >= r.low && value <= r.high) return ok_status();
    return Error{"print style: " + std::string(field) + " must be a number " + range_text(r) + ", not " +
                 number(value)};
}

Status check_drop_cap_lines(std::string_view prefix, std::string_view field, std::uint64_t lines) {
    if (lines <= kMostDropCapLines) return ok_status();
    return Error{std::string(prefix) + std::string(field) + " must be a whole number from 0 to " +
                 std::to_string(kMostDropCapLines) + ", not " + std::to_string(lines)};
}

// The text block of the widest inside margin the book can get, whatever its page count.
Status check_text_block(const PrintStyle& style) {
    auto geometry = page_geometry(style, std::numeric_limits<std::uint64_t>::max());
    if (!geometry) return ok_status();  // the layout reports an unknown trim size in its own words
    const PageGeometry& g = *geometry;
    const double width = g.width - g.inside - g.outside;
    const double height = g.height - g.top - g.bottom;
    const double line = style.leading * style.body_pt;
    if (width < kFewestEmsPerLine * style.body_pt || height < kFewestLinesPerPage * line) {
        return Error{"print style: page.margins leave a text block of " + length(width) + " by " + length(height) +
                     " points, and bodyPt " + number(style.body_pt) + " with leading " + number(style.leading) +
                     " needs at least " + length(kFewestEmsPerLine * style.body_pt) + " by " +
                     length(kFewestLinesPerPage * line)};
    }
    // A first line must keep room for a word after its indent.
    const double indent = style.indent_em * style.body_pt;
    if (indent + style.body_pt > width)
        return Error{"print style: indentEm " + number(style.indent_em) + " leaves no room in a text block of " +
                     length(width) + " points"};
    return ok_status();
}

}  // namespace

Status check_print_numbers(const Document& document, const PrintStyle& style) {
    const Margins& m = style.page.margins;
    const Look& look = style.look;
    const std::pair<std::string_view, std::pair<double, Range>> fields[] = {
        {"bodyPt", {style.body_pt, kBodyPt}},
        {"leading", {style.leading, kLeading}},
        {"indentEm", {style.indent_em, kIndentEm}},
        {"page.margins.inside", {m.inside, kMarginInches}},
        {"page.margins.outside", {m.outside, kMarginInches}},
        {"page.margins.top", {m.top, kMarginInches}},
        {"page.margins.bottom", {m.bottom, kMarginInches}},
        {"chapterFrame.weight", {style.chapter_frame.weight, kFrameWeight}},
        {"customOrnaments.scene.widthEm", {style.custom_ornaments.scene.width_em, kOrnamentWidthEm}},
        {"customOrnaments.chapter.widthEm", {style.custom_ornaments.chapter.width_em, kOrnamentWidthEm}},
        {"customOrnaments.part.widthEm", {style.custom_ornaments.part.width_em, kOrnamentWidthEm}},
        {"chapterOrnamentScale", {style.chapter_ornament_scale, kOrnamentScale}},
        {"sceneOrnamentScale", {style.scene_ornament_scale, kOrnamentScale}},
        {"partOrnamentScale", {style.part_ornament_scale, kOrnamentScale}},
        {"chapterSink", {style.chapter_sink, kPercent}},
        {"look.chapter.sizeEm", {look.chapter.size_em, kHeadingSizeEm}},
        {"look.chapter.openerGapEm", {look.chapter.opener_gap_em, kGapEm}},
        {"look.part.sizeEm", {look.part.size_em, kHeadingSizeEm}},
        {"look.part.spaceAbovePct", {look.part.space_above_pct, kPercent}},
        {"look.titlePage.titleSizeEm", {look.title_page.title_size_em, kHeadingSizeEm}},
        {"look.titlePage.spaceAbovePct", {look.title_page.space_above_pct, kPercent}},
        {"look.sceneBreak.gapEm", {look.scene_break.gap_em, kGapEm}},
    };
    for (const auto& [field, value] : fields)
        if (auto status = check(field, value.first, value.second); !status) return status;
    if (auto status = check_drop_cap_lines("print style: ", "look.chapter.dropCapLines", look.chapter.drop_cap_lines);
        !status)
        return status;
    if (auto status = check_text_block(style); !status) return status;

    for (std::size_t i = 0; i < document.blocks.size(); ++i) {
        const auto* chapter = block_as<Block::ChapterBreak>(document.blocks[i]);
        if (!chapter || !chapter->overrides || !chapter->overrides->drop_cap_lines) continue;
        const std::string field = "blocks[" + std::to_string(i) + "].overrides.dropCapLines";
        if (auto status = check_drop_cap_lines("document: ", field, *chapter->overrides->drop_cap_lines); !status)
            return status;
    }
    return ok_status();
}

}  // namespace typeset
