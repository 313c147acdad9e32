// `svg FILE [--png OUT SIZE]`: a drawing as the engine reads it: its box and segments, and optionally
// filled (nonzero winding, black on white) into a PNG to judge it by eye.
// `pictures DIR`: the pixel size of every file of a folder, as the header reader finds it.
#include <algorithm>
#include <cairo.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tool.h"
#include "typeset/ornament.h"
#include "typeset/picture.h"

namespace {

// Two inspection commands share this code. The first parses a drawing, prints its box and segments
// as text and, when asked, replays the same segments as a Cairo path to fill a PNG. The second
// lists a folder and prints the pixel size found for each regular file. Both return 2 for missing
// arguments and 1 when their input cannot be read, while a single picture of unknown size does not
// stop the listing.
bool render_png(const typeset::OrnamentDrawing& d, const std::string& out, int width) {
    double scale = width / d.view_width;
    // Height follows the drawing's proportions, rounded to the nearest pixel: a 200 by 50 box at
    // width 600 has scale 3 and height 150. The minimum of 1 keeps a very flat drawing from
    // rounding to no rows.
    int height = std::max(1, int(d.view_height * scale + 0.5));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // From here on, path coordinates are in the drawing's own units and Cairo maps them to pixels.
    cairo_scale(cr, scale, scale);
    for (const auto& s : d.segments) {
        switch (s.kind) {
            case typeset::PathSegment::Kind::MoveTo: cairo_move_to(cr, s.to.x, s.to.y); break;
            case typeset::PathSegment::Kind::LineTo: cairo_line_to(cr, s.to.x, s.to.y); break;
            case typeset::PathSegment::Kind::CubicTo:
                cairo_curve_to(cr, s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y);
                break;
            case typeset::PathSegment::Kind::Close: cairo_close_path(cr); break;
        }
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    // A surface that could not be created carries its error status, so this call reports that
    // failure too. The result is stored first so that both objects are released either way.
    bool ok = cairo_surface_write_to_png(surface, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

int svg(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: typeset-tool svg FILE [--png OUT [WIDTH]]\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", args[0].c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read as a drawing of the user's is read, so one too large for an ornament is refused here too.
    auto drawing = typeset::read_custom_drawing(text);
    if (!drawing) {
        std::fprintf(stderr, "%s %s\n", args[0].c_str(), drawing.error().c_str());
        return 1;
    }
    const typeset::OrnamentDrawing& d = *drawing;
    // Seventeen significant digits are enough to read back the exact double, so the output can be
    // compared without rounding loss.
    std::printf("box %.17g %.17g\n", d.view_width, d.view_height);
    for (const auto& s : d.segments) {
        switch (s.kind) {
            case typeset::PathSegment::Kind::MoveTo: std::printf("M %.17g %.17g\n", s.to.x, s.to.y); break;
            case typeset::PathSegment::Kind::LineTo: std::printf("L %.17g %.17g\n", s.to.x, s.to.y); break;
            case typeset::PathSegment::Kind::CubicTo:
                std::printf("C %.17g %.17g %.17g %.17g %.17g %.17g\n", s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y);
                break;
            case typeset::PathSegment::Kind::Close: std::printf("Z\n"); break;
        }
    }
    std::printf("segments %zu\n", d.segments.size());
    if (args.size() >= 3 && args[1] == "--png") {
        // A width that is not a number parses as 0 and becomes 1, 20000 becomes 8192, and a
        // missing one means 600.
        int width = args.size() >= 4 ? std::clamp(std::atoi(args[3].c_str()), 1, 8192) : 600;
        if (!render_png(d, args[2], width)) {
            std::fprintf(stderr, "%s: cannot be written\n", args[2].c_str());
            return 1;
        }
    }
    return 0;
}

int pictures(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: typeset-tool pictures DIR\n");
        return 2;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the check below reports it.
    for (const auto& entry : std::filesystem::directory_iterator(args[0], ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "%s: cannot be listed\n", args[0].c_str());
        return 1;
    }
    // Directory order is unspecified, so sorting keeps the output repeatable.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        auto size = typeset::read_picture_size_file(file);
        if (size)
            std::printf("%s %u %u\n", file.filename().c_str(), size->width, size->height);
        else
            std::printf("%s unknown\n", file.filename().c_str());
    }
    return 0;
}

tool::Register svg_cmd("svg", "svg FILE [--png OUT [WIDTH]]", svg);
tool::Register pictures_cmd("pictures", "pictures DIR", pictures);

}  // namespace
