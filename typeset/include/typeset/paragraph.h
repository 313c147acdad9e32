// Paragraph layout: one paragraph of manuscript runs set into lines of positioned glyph fragments.
#pragma once

#include <optional>
#include <vector>

#include "typeset/flow.h"
#include "typeset/font.h"
#include "typeset/linebreak.h"
#include "typeset/model.h"

namespace typeset {

// Sets one paragraph: smart punctuation (when the look asks for it), cuts at forced line breaks, breaks
// each piece by total fit and assembles the lines. Every piece after a forced break starts again with
// the first-line indent and takes the slots of `widths` that the lines before it left (the slots stand
// beside the paragraph's first lines); a piece without visible text gives no line, so the result is
// empty for a paragraph without visible text.
//
// A centred or right-aligned paragraph is set ragged even in a justified book: its lines keep their
// natural spacing so that placing them by natural width (see `line_left`) centres what is drawn.
// `patterns` are the job's hyphenation patterns; `style.hyphenate` decides whether they are used.
std::vector<FlowItem> layout_paragraph(const std::vector<Run>& runs, std::optional<Align> align,
                                       const LineWidths& widths, double indent, double space_width,
                                       double hyphen_width, const PrintStyle& style, FaceSet& faces,
                                       const Hyphenator& patterns);

// Where a text line's first glyph stands, from the text block's left edge: centred and right-aligned
// lines are placed by their natural width inside their own slot (`x`, `width`); others start at `x`.
double line_left(const FlowItem& line);

}  // namespace typeset
