// Frames of chapter openers: around the text block or around the heading, ruled, double, dotted,
// as two rules or as corner ornaments, all built from filled rectangles.
#pragma once

#include <vector>

#include "layout/running_heads.hh"

namespace typeset {

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, top, right, bottom
};

// Where a ruled line is left open for the opening page's folio.
struct FolioGap {
    double y = 0;
    double from = 0, to = 0;
};

enum class CornerMode { Bracket, Stepped, Wedge };

// A frame around the heading: the reach of the heading's descenders, in its size; the room between
// the heading and the box, in body sizes.
constexpr double kHeadDescentEm = 0.27;
constexpr double kHeadPadEm = 2.4;
constexpr double kHeadMinHalfEm = 5;
constexpr double kHeadMarginEm = 0.9;

// Whether the style draws its frame around the heading rather than around the text block.
bool frames_heading(const ChapterFrame& frame);
// How far a frame's drawing reaches beyond the lines of its box, outwards.
double head_frame_outset(const ChapterFrame& frame);
// How far a frame around the heading draws inside its box's lines, inwards (corners inset from them).
double head_frame_inner_reach(const ChapterFrame& frame);
// The room between the heading and the lines of the box a frame around it follows: the usual margin,
// or more where the frame draws so far inside its box (heavy corners) that its ink would come within
// half a body size of the heading.
double head_frame_margin(const ChapterFrame& frame, double body);
// How far a heading keeps in from each side of the text block inside a frame around it that takes the
// whole width: past the frame's outer reach, its lines and the margin inside them.
double head_frame_side(const ChapterFrame& frame, double body);

// How far a side of the text block stands in from the printer's safe area, at the least, for a
// frame around the text block to draw between them and keep its clearance from the text; 0 for
// other styles.
double frame_side_room(const ChapterFrame& frame, double body);

// Around the heading as it would stand on one line at its nominal size.
Box head_box(const Section& section, const PagePlace& place, const PageFrame& frame);
// Around the text block, kept inside the printer's safe area with room for a stroke of `stroke`.
Box frame_box(const PrintStyle& style, double stroke, const PagePlace& place, const PageFrame& frame);
// How far down a frame around the text block reaches with the drawing along its top; -infinity when
// the style draws none.
double frame_top_reach(const PrintStyle& style, const PageFrame& frame);
// How far a frame around the text block, kept inside the safe area, comes closer to the foot of the
// text block than text may; the opener's page holds that much less text.
double frame_foot_intrusion(const PrintStyle& style, const PageFrame& frame);
// Whether a folio with room `clear` around it would stand within reach of a corner of the frame
// around the text block, where cutting the frame for it would break the corner.
bool near_frame_corner(const PrintStyle& style, const PagePlace& place, const FolioClear& clear,
                       const PageFrame& frame);
// None unless the style drops the folio onto the opening page and sets folios at all.
std::vector<FolioGap> folio_gaps(const PrintStyle& style, const PagePlace& place, const PageFrame& frame);

void draw_ruled_frame(Page& page, const Box& box, double weight, const std::vector<FolioGap>& gaps);
// Square dots four weights apart; a weight that is not above 0 draws nothing.
void draw_dotted_frame(Page& page, const Box& box, double weight);
void draw_corners(Page& page, const Box& box, double weight, CornerMode mode);

// The frame the section's style asks for on a chapter's first page; nothing for other sections.
void draw_chapter_frame(Page& page, const Section& section, const PagePlace& place, const PageFrame& frame);

}  // namespace typeset
