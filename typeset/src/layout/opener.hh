// What stands on a section's first page above its flow: the chapter heading, the part page, the
// title page, the matter title, the full-page picture. Composition asks for the room an opener
// takes before it paginates, and has the opener drawn on the section's first page.
#pragma once

#include <optional>

#include "layout/heading.hh"
#include "layout/services.hh"
#include "typeset/layout.h"

namespace typeset {

// Measures shared by composition and the openers for one pass.
struct PageFrame {
    const PageGeometry& geometry;
    FaceSet& faces;
    const OrnamentSet& ornaments;
    const PictureSizes& pictures;
    const Document& document;
    double body = 0;
    double text_width = 0;   // W
    double text_height = 0;  // H
    double pitch = 0;        // body × leading
    double cap_ratio = 0;
    double cap_height = 0;
    double ascent = 0;       // how far a block's first line reaches above its baseline
    // Lines of text beyond the least a chapter opener leaves room for on its page: composition asks
    // for more where the page's break would otherwise part an initial from its lines.
    std::size_t more_lines = 0;
};

struct OpenerSpace {
    double sink = 0;      // distance from the top margin to the opener, as a share of H
    double estimate = 0;  // estimated height of the opener, before its first page exists
    bool alone = false;   // the opener fills its page, and the text begins on the next one
};

// A chapter opener fitted to its page: below the chapter art, clear of a frame around the heading,
// and never past the foot of the text block. Where nothing would collide it is the opener as the
// style sets it.
struct ChapterPlan {
    double sink = 0;       // as in OpenerSpace
    double size = 0;       // the heading's size before fitting it to the measure
    double measure = 0;    // the width the heading and subheading wrap to
    WrappedHeading heading;
    std::vector<std::string> subheading;
    double estimate = 0;
    bool alone = false;
};
ChapterPlan plan_chapter(const Section& section, const PageFrame& frame);

// Where the parts of a planned chapter opener stand, from the top down.
struct ChapterPlace {
    double top = 0;                     // the opener's first element
    std::optional<double> ornament_above;
    double heading_top = 0;             // where the first line's capitals begin
    double first_baseline = 0;
    double last_baseline = 0;           // of the heading, or of the subheading when there is one
    double box_top = 0, box_bottom = 0;  // the box a frame around the heading follows
    std::optional<double> ornament_below;
    double flow = 0;                    // where the flow starts
    double pushed = 0;                  // how much lower the flow starts than the style alone sets it
};
ChapterPlace place_chapter(const Section& section, const ChapterPlan& plan, const PageFrame& frame);

// The left and right of the box a frame around the heading follows, and the x where a flush-left
// heading then starts, on a page whose text block starts at `left`.
struct HeadSpan {
    double x0 = 0, x1 = 0;
    double text_x = 0;
};
HeadSpan head_span(const Section& section, const ChapterPlan& plan, double left, const PageFrame& frame);

OpenerSpace opener_space(const Section& section, const PageFrame& frame);

// How many lines of a chapter's opening stand beside its initial, and so on the initial's page; 0
// without an initial.
std::size_t initial_lines(const Section& section, const PageFrame& frame);

// Draws the opener on the section's first page; returns the y where its flow begins.
double draw_opener(Page& page, const Section& section, double left, const PageFrame& frame);

// Where the chapter art of `art` goes on a page whose text block starts at `left`; nothing when the
// placement shows no art or no file is named.
std::optional<PicturePlacement> chapter_art_box(const ChapterArt& art, double left, const PageFrame& frame);

}  // namespace typeset
