// Book layout: page geometry, the layout driver that cuts the manuscript into sections of flow
// items, page composition, and the two-pass layout that settles the automatic gutter.
//
// Lengths are points (72 per inch). Page coordinates start at the top-left corner of the page box
// (bleed included), y downwards; text positions are baselines.
#pragma once

#include <cstdint>

#include "typeset/model.h"
#include "typeset/result.h"

namespace typeset {

// The page box, the trim box and the text-block margins, measured from the page box's edges.
struct PageGeometry {
    double width = 0;  // trim plus bleed
    double height = 0;
    double trim_width = 0;
    double trim_height = 0;
    double inside = 0;
    double outside = 0;
    double top = 0;
    double bottom = 0;
};

// The automatic gutter, in inches, for a book of `pages` pages.
double gutter_for_pages(std::uint64_t pages);

// Geometry of `style`'s page for a book of `pages` pages; fails only on an unknown trim size.
Result<PageGeometry> page_geometry(const PrintStyle& style, std::uint64_t pages);

}  // namespace typeset
