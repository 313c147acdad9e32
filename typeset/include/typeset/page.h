// The page model: what the layout hands to the PDF writer and the page rasteriser, which draw exactly
// what a Page holds and nothing else. Lengths are points (72 per inch); positions are measured from the
// top-left corner of the page box (bleed included), x to the right, y downward; a text y is a baseline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/font.h"      // Style
#include "typeset/ornament.h"  // PathSegment

namespace typeset {

// Text of one face at one size on one baseline.
struct GlyphRun {
    GlyphSlice shaped;                // advances in points at `size`, tracking included; clusters into `text`
    double width = 0;                 // total advance
    std::string text;                 // what the glyphs render, for text extraction
    double x = 0, y = 0;              // origin of the first glyph on the baseline
    double size = 0;                  // type size in points
    Style style;
};

// A solid axis-aligned rectangle, top-left corner at (x, y).
struct FilledRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// A filled vector drawing: a drawing point (px, py) lands at (x + px * scale, y + py * scale).
struct OrnamentPlacement {
    Outline segments;  // in the drawing's own units, shared by every placement of the drawing
    double x = 0, y = 0;
    double scale = 1;                   // points per drawing unit
};

// A picture of the picture folder, stretched to fill its rectangle.
struct PicturePlacement {
    std::string name;  // file name in the picture folder
    double x = 0, y = 0, width = 0, height = 0;
};

// A stroked rectangle; the stroke is centred on its edges.
struct OutlineRect {
    double x = 0, y = 0, width = 0, height = 0, lineWidth = 0;
};

// A clickable area of the PDF; never drawn.
struct LinkArea {
    std::string href;
    double x = 0, y = 0, width = 0, height = 0;
};

// Runs that read otherwise than they show: a heading in small capitals, cut into pieces of two sizes
// and upper-cased, reads as the words it was written as; an initial set apart from its word reads
// with it. Runs [first, first + count) of the page read as `text`.
struct ActualText {
    std::size_t first = 0;
    std::size_t count = 0;
    std::string text;
};

// One laid-out page. Pictures are drawn first, so everything else lies over them.
struct Page {
    std::vector<GlyphRun> runs;
    std::vector<FilledRect> rects;
    std::vector<OrnamentPlacement> ornaments;
    std::vector<PicturePlacement> pictures;
    std::vector<OutlineRect> outlines;
    std::vector<LinkArea> links;
    std::vector<ActualText> actual_texts;  // in order, none overlapping another
};

// One line of the contents.
struct ContentsEntry {
    std::string title;
    std::uint64_t page = 0;  // folio number of the first page of the entry's section
    bool isPart = false;     // a part, rather than a chapter or a matter page
    bool isMatter = false;   // a matter page (an afterword, acknowledgements), rather than a chapter
};

}  // namespace typeset
