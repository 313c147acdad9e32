// Heading type for the book's furniture: case pieces with tracking, measuring, wrapping to the text
// width and centred blocks, as the contents title and the head box need them. The openers set their
// headings with the same rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layout/opener.hh"

namespace typeset::furniture {

struct CasePiece {
    std::string text;
    bool small = false;  // set at kSmallCapsScale of the heading size
};

std::vector<CasePiece> case_pieces(std::string_view text, std::string_view case_name);

// The width of the text set in the face of `role` at `size`, tracking included but for the last glyph.
double heading_width(std::string_view text, std::string_view case_name, double size, Role role, FaceSet& faces);

struct WrappedHeading {
    double size = 0;  // fitted so that the widest word fits
    std::vector<std::string> lines;
};

WrappedHeading wrap_heading(std::string_view text, std::string_view case_name, double size, Role role,
                            FaceSet& faces, double max_width);

// One heading line, flush left when `align` is "left", centred in the text block otherwise.
void set_heading_line(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                      const PageFrame& frame, double left, double baseline, std::string_view align);

// The text wrapped to the text width and centred, its first baseline one size below `top`; returns
// the y below the block.
double set_centred_block(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                         const PageFrame& frame, double left, double top);

}  // namespace typeset::furniture
