// Line assembly and page flow: the breaker's lines become flow items of glyph fragments, and a
// section's column of items is cut into pages with the widow and orphan rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "typeset/font.h"
#include "typeset/linebreak.h"
#include "typeset/model.h"

namespace typeset {

// One run of glyphs inside a line, in one face, with only its own gap before the next fragment.
struct Fragment {
    std::string text;                     // what the glyphs stand for (the PDF's text layer)
    GlyphSlice shaped;                    // advances in points, clusters into `text`
    double width = 0;                     // sum of advances
    double gap = 0;                       // to the start of the next fragment; 0 for the last
    std::optional<double> size;           // absent: the body size
    double shift = 0;                     // baseline offset, downward
    Style style;
    bool strike = false;
    Boxed<std::string> href;
};

// A picture that the following lines wrap around.
struct WrapPicture {
    std::string name;
    double width = 0;
    double height = 0;
    bool left = false;
};

// A picture standing in the flow.
struct FlowPicture {
    std::string name;
    double width = 0;
    double height = 0;
};

// One item flowing down a section's text block: a text line, a picture or an ornament.
struct FlowItem {
    std::optional<double> initial_size;  // measured at this size instead of the body's
    // How far an initial's top stands above the body's cap height on its line, from the initial's own
    // face; without it, the body's cap-height ratio × (initial_size − body).
    std::optional<double> initial_lift;
    std::optional<double> gap_em;        // a block's first item: space replacing the paragraph start
    std::vector<Fragment> runs;          // a text line's fragments, in order
    Boxed<std::string> ornament;
    double ornament_width = 0;
    Boxed<WrapPicture> wrap;
    Boxed<FlowPicture> picture;
    double x = 0;              // left offset in the text block
    double width = 0;          // the line's measure, or the picture's or ornament's width
    double natural_width = 0;  // a text line's unstretched width: centring and right-aligning use it
    std::optional<Align> align;  // none: justified or ragged as the style says
};

// One key per flow item of a section: the block it belongs to and its line within that block.
struct LineKey {
    std::uint64_t block = 0;
    std::uint64_t line = 0;
    bool last = false;
};

// A heading text after case conversion; `small` spans are set as small capitals.
struct CaseSpan {
    std::string text;
    bool small = false;
};

struct ShapedSpan {
    ShapedRun run;  // letter spacing included
    double size = 0;
    std::string text;
};

// Widow and orphan minimums: lines of a paragraph at the foot of a page before a break inside it,
// and lines it carries onto the next page.
struct BreakRule {
    std::uint64_t min_before = 2;
    std::uint64_t min_after = 2;
};

struct PageCapacity {
    double first_page = 0;        // the first page holds the larger of these two
    double first_page_floor = 0;
    double other_pages = 0;
};

// Items [first, end) of one page.
struct PageRange {
    std::size_t first = 0;
    std::size_t end = 0;
    bool operator==(const PageRange&) const = default;
};

// --- Line assembly -----------------------------------------------------------------------------

// One flow item per breaker line, in order. `words` and `shaped` are parallel (the stretch's text
// pieces and their shaped runs, shared from the shaping cache: the lines' fragments point into them);
// `hyphens` are "-" in the Body faces roman, italic, bold, bold italic. No pointer may be null. An
// index outside its list is an InvariantError.
std::vector<FlowItem> assemble_lines(std::vector<LineBox> lines, const std::vector<BreakItem>& items,
                                     const std::vector<TextPiece>& words,
                                     std::span<const std::shared_ptr<const ShapedRun>> shaped,
                                     const std::array<std::shared_ptr<const ShapedRun>, 4>& hyphens,
                                     const PrintStyle& style, std::optional<Align> align);

// Shapes each span in the face at the base size (0.78 of it for small capitals) and adds the letter
// spacing to every advance, the last included.
std::vector<ShapedSpan> shape_spans(std::vector<CaseSpan> spans, double size, const Style& style,
                                    double letter_spacing, const FaceSet& faces);


// --- Page flow -------------------------------------------------------------------------------

// Cuts a column of items into pages: greedy fill up to each page's capacity, every break corrected
// by adjust_page_break. No items give no pages.
std::vector<PageRange> paginate_lines(const std::vector<LineKey>& keys, const std::vector<double>& heights,
                                      const std::vector<double>& extents, const BreakRule& rule,
                                      const PageCapacity& capacity);

// The corrected first item of the next page for a proposed break b (start < b < number of keys);
// never less than start + 1. A break at or beyond the end is an InvariantError.
std::size_t adjust_page_break(const std::vector<LineKey>& keys, std::size_t start, std::size_t b,
                              const BreakRule& rule);

}  // namespace typeset
