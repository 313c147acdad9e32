// Running heads and folios: which pages carry them, their texts and where they stand.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "layout/opener.hh"

namespace typeset {

// Where a page stands in the book and in its section, as composition knows it while setting it.
struct PagePlace {
    double left = 0;          // left edge of the text block
    bool right_hand = true;   // an even position in the book
    bool first = false;       // the section's first page
    bool body_started = false;  // a chapter or part has begun by this section
    std::uint64_t folio = 0;  // the folio counter on this page
    std::string_view chapter_text;  // the last chapter's subheading, or its heading
};

// Running heads and folios are set at this share of the body size.
constexpr double kFurnitureSizeEm = 0.9;

// The folio as it would stand on the page: its shaped number, x and baseline. Nothing when the
// style's `folio` is "none".
struct FolioSpot {
    ShapedRun number;
    double x = 0;
    double baseline = 0;
};
// On a chapter's first page (`opener`), a folio at the head that chapter art would cover stands at
// the foot instead, centred.
std::optional<FolioSpot> folio_spot(const PrintStyle& style, const PagePlace& place, const PageFrame& frame,
                                    bool opener = false);

// The folio's ink with the room it keeps clear around it: left, top, right, bottom.
struct FolioClear {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
FolioClear folio_clear(const FolioSpot& spot, const PageFrame& frame);

// Adds the running head and the folio that the page carries by its section's head and its place.
void set_running_head_and_folio(Page& page, const Section& section, const PagePlace& place, const PageFrame& frame);

// The bleed at the head and the printer's safe edge of this page box.
double bleed_top(const PageGeometry& g);
double safe_edge(const PageGeometry& g);

}  // namespace typeset
