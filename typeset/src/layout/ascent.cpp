// How far the first line of a text block reaches above its baseline, measured on the faces' glyphs.
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "layout/services.hh"

namespace typeset {
namespace {

// The characters whose ink a page's first line may lift highest: letters and figures, small letters
// with accents, and quotation marks. Capitals with accents are left out: they rise above every
// other letter and are rare enough to stand a little into the margin.
bool measured(char32_t c) {
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
    if (c >= U'\u00DF' && c <= U'\u00FF') return c != U'\u00F7';
    return c == U'\u2018' || c == U'\u2019' || c == U'\u201C' || c == U'\u201D';
}

double tallest_ratio(const Face& face) {
    hb_font_t* font = face.hb_font();
    const double upem = face.units_per_em();
    if (!font || !(upem > 0)) return 0;
    double top = 0;
    for (char32_t c = 0; c <= U'\u201D'; ++c) {
        if (!measured(c)) continue;
        hb_codepoint_t glyph = 0;
        hb_glyph_extents_t e{};
        if (hb_font_get_nominal_glyph(font, c, &glyph) && hb_font_get_glyph_extents(font, glyph, &e))
            top = std::max(top, double(e.y_bearing) / upem);
    }
    return top;
}

}  // namespace

double first_line_ascent(const FaceSet& faces) {
    double ratio = cap_height_ratio(faces);
    for (bool bold : {false, true})
        for (bool italic : {false, true}) ratio = std::max(ratio, tallest_ratio(face_for(faces, Style{bold, italic})));
    return ratio * body_size(faces);
}

}  // namespace typeset
