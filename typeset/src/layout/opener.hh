// What stands on a section's first page above its flow: the chapter heading, the part page, the
// title page, the matter title, the full-page picture. Composition asks for the room an opener
// takes before it paginates, and has the opener drawn on the section's first page.
#pragma once

#include <optional>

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
};

struct OpenerSpace {
    double sink = 0;      // distance from the top margin to the opener, as a share of H
    double estimate = 0;  // estimated height of the opener, before its first page exists
};

OpenerSpace opener_space(const Section& section, const PageFrame& frame);

// Draws the opener on the section's first page; returns the y where its flow begins.
double draw_opener(Page& page, const Section& section, double left, const PageFrame& frame);

// Where the chapter art of `art` goes on a page whose text block starts at `left`; nothing when the
// placement shows no art or no file is named.
std::optional<PicturePlacement> chapter_art_box(const ChapterArt& art, double left, const PageFrame& frame);

}  // namespace typeset
