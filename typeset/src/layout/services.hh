// The neighbouring services as the layout uses them, each behind one small function, with the
// rules the layout adds: a picture or drawing of zero size counts as unknown, so no size ever
// divides by zero.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "typeset/layout.h"

namespace typeset {

inline double body_size(const FaceSet& faces) { return faces.size; }

// How far above its baseline the first line of a text block reaches, in points: the tallest letters
// and figures of the body faces and the accents of small letters, never less than the cap height.
// The first baseline stands this far below the block's top, so the line's ink stays inside it.
double first_line_ascent(const FaceSet& faces);

inline ShapedRun shape(const FaceSet& faces, std::string_view text, const Style& style, double size) {
    return shape_text(faces, text, style, size);
}

// A shaped text as one glyph run whose first glyph stands on the baseline at (x, y).
inline GlyphRun glyph_run(ShapedRun shaped, std::string_view text, double x, double y, double size,
                          const Style& style) {
    GlyphRun run;
    run.width = shaped.width;
    run.shaped = GlyphSlice(std::move(shaped));
    run.text = std::string(text);
    run.x = x;
    run.y = y;
    run.size = size;
    run.style = style;
    return run;
}

// The width factor of a built-in ornament; nothing for any other name, "none" included.
inline std::optional<double> builtin_width_factor(std::string_view name) {
    if (auto row = ornament_file(name)) return row->width_factor;
    return std::nullopt;
}

struct DrawingRef {
    const Outline* segments = nullptr;
    double width = 0;
    double height = 0;
};

inline std::optional<DrawingRef> find_drawing(const OrnamentSet& ornaments, const std::string& name) {
    auto it = ornaments.find(name);
    if (it == ornaments.end()) return std::nullopt;
    const OrnamentDrawing& d = it->second;
    if (!(d.view_width > 0) || !(d.view_height > 0)) return std::nullopt;
    return DrawingRef{&d.segments, d.view_width, d.view_height};
}

inline std::optional<PictureSize> picture_size(const PictureSizes& pictures, const std::string& name) {
    auto it = pictures.find(name);
    if (it == pictures.end()) return std::nullopt;
    if (!(it->second.width > 0) || !(it->second.height > 0)) return std::nullopt;
    return it->second;
}

inline LineWidths full_measure(double x, double width) {
    LineWidths widths;
    widths.rest = LineSlot{x, width};
    return widths;
}

}  // namespace typeset
