// Build-time tool: draws the program's icon (one SVG drawing) at every size the package and the window
// need. It reads each shape with the typesetter's drawing reader, fills it in its own colour, and writes
// the PNG files, the Windows and macOS icon containers (both are PNG images in a small index), and the
// window's 32 × 32 RGBA picture as a C++ source the program is built with.
//
//   tessalind-icons DRAWING.svg OUT_DIR WINDOW_ICON.cpp
#include <cairo.h>

#include <algorithm>
#include <stdexcept>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "typeset/ornament.h"
#include "typeset/raster.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    typeset::OrnamentDrawing drawing;
    double r = 0, g = 0, b = 0;
};

std::string attribute(const std::string& tag, const std::string& name) {
    std::string key = " " + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return tag.substr(at, tag.find('"', at) - at);
}

// Each path, rectangle and circle with its fill; the reader sees one shape at a time in the drawing's box.
std::vector<Shape> read_shapes(const std::string& svg) {
    std::string box = attribute(svg.substr(0, svg.find('>')), "viewBox");
    std::vector<Shape> shapes;
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        std::string rest = svg.substr(at, 8);
        if (rest.rfind("<path", 0) != 0 && rest.rfind("<rect", 0) != 0 && rest.rfind("<circle", 0) != 0) continue;
        std::string tag = svg.substr(at, svg.find('>', at) - at + 1);
        std::string fill = attribute(tag, "fill");
        if (fill.size() != 7 || fill[0] != '#') throw std::runtime_error("every shape needs a fill of the form #rrggbb: " + tag);
        Shape s;
        s.drawing = typeset::parse_svg("<svg viewBox=\"" + box + "\">" + tag + "</svg>");
        unsigned long rgb = std::stoul(fill.substr(1), nullptr, 16);
        s.r = ((rgb >> 16) & 255) / 255.0;
        s.g = ((rgb >> 8) & 255) / 255.0;
        s.b = (rgb & 255) / 255.0;
        shapes.push_back(std::move(s));
    }
    if (shapes.empty()) throw std::runtime_error("the drawing holds no shape");
    return shapes;
}

typeset::Pixmap draw(const std::vector<Shape>& shapes, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    for (const Shape& s : shapes) {
        const auto& d = s.drawing;
        cairo_save(cr);
        cairo_scale(cr, side / d.view_width, side / d.view_height);
        cairo_new_path(cr);
        for (const auto& seg : d.segments) {
            using K = typeset::PathSegment::Kind;
            switch (seg.kind) {
                case K::MoveTo: cairo_move_to(cr, seg.to.x, seg.to.y); break;
                case K::LineTo: cairo_line_to(cr, seg.to.x, seg.to.y); break;
                case K::CubicTo: cairo_curve_to(cr, seg.c1.x, seg.c1.y, seg.c2.x, seg.c2.y, seg.to.x, seg.to.y); break;
                case K::Close: cairo_close_path(cr); break;
            }
        }
        cairo_set_source_rgb(cr, s.r, s.g, s.b);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_flush(surface);
    typeset::Pixmap pix;
    pix.width = pix.height = static_cast<uint32_t>(side);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < side; ++y) pix.bytes.insert(pix.bytes.end(), data + y * stride, data + y * stride + side * 4);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pix;
}

std::string png(const typeset::Pixmap& pix) {
    auto encoded = typeset::encode_png(pix);
    if (!encoded) throw std::runtime_error("a PNG could not be encoded");
    return std::string(encoded->begin(), encoded->end());
}

void put_le(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 255);
}
void put_be(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 255);
}

// ICO: a six-byte header, a sixteen-byte entry per image, then the images, here PNG files.
std::string ico(const std::vector<std::pair<int, std::string>>& images) {
    std::string out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (const auto& [side, bytes] : images) {
        out += static_cast<char>(side >= 256 ? 0 : side);  // 0 means 256
        out += static_cast<char>(side >= 256 ? 0 : side);
        put_le(out, 0, 2);   // no palette, reserved
        put_le(out, 1, 2);   // colour planes
        put_le(out, 32, 2);  // bits per pixel
        put_le(out, static_cast<uint32_t>(bytes.size()), 4);
        put_le(out, offset, 4);
        offset += static_cast<uint32_t>(bytes.size());
    }
    for (const auto& [side, bytes] : images) out += bytes;
    return out;
}

// ICNS: "icns" and the file's length, then per image a type, its length with this header, and a PNG.
std::string icns(const std::vector<std::pair<std::string, std::string>>& images) {
    std::string body;
    for (const auto& [type, bytes] : images) {
        body += type;
        put_be(body, static_cast<uint32_t>(bytes.size() + 8));
        body += bytes;
    }
    std::string out = "icns";
    put_be(out, static_cast<uint32_t>(body.size() + 8));
    return out + body;
}

void write(const fs::path& path, const std::string& bytes) {
    // On a fresh build nothing else may have made the folder yet.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("could not write " + path.string());
}

// The window's picture: straight-alpha RGBA rows, as the toolkit takes them.
std::string window_icon_source(const typeset::Pixmap& pix) {
    const int a = typeset::pixmap_alpha_index();
    const int r = a == 3 ? 2 : 1, g = a == 3 ? 1 : 2, b = a == 3 ? 0 : 3;  // B G R A or A R G B in memory
    std::ostringstream src;
    src << "// Made at build time from the program's icon drawing; do not edit.\n"
           "#include \"core/window_icon.h\"\n\nnamespace tessalind {\n\nnamespace {\nconst unsigned char kRgba[] = {";
    for (size_t i = 0; i < pix.bytes.size(); i += 4) {
        unsigned alpha = pix.bytes[i + a];
        auto straight = [&](int k) { return alpha ? std::min(255u, (pix.bytes[i + k] * 255u + alpha / 2) / alpha) : 0u; };
        if (i % 32 == 0) src << "\n ";
        src << ' ' << straight(r) << ',' << straight(g) << ',' << straight(b) << ',' << alpha << ',';
    }
    src << "\n};\n}  // namespace\n\nWindowIcon window_icon() { return {" << pix.width << ", " << pix.height
        << ", kRgba}; }\n\n}  // namespace tessalind\n";
    return src.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DRAWING.svg OUT_DIR WINDOW_ICON.cpp\n", argv[0]);
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (!in) throw std::runtime_error(std::string("could not read ") + argv[1]);
        std::vector<Shape> shapes = read_shapes(ss.str());
        fs::path out = argv[2];
        fs::create_directories(out / "hicolor");
        std::vector<int> sides{16, 24, 32, 48, 64, 128, 256, 512, 1024};
        std::vector<std::string> pngs;
        for (int side : sides) pngs.push_back(png(draw(shapes, side)));
        auto of = [&](int side) -> const std::string& {
            for (size_t i = 0; i < sides.size(); ++i)
                if (sides[i] == side) return pngs[i];
            throw std::runtime_error("no image of that size");
        };
        write(out / "32x32.png", of(32));
        write(out / "128x128.png", of(128));
        write(out / "128x128@2x.png", of(256));
        write(out / "icon.ico", ico({{16, of(16)}, {24, of(24)}, {32, of(32)}, {48, of(48)}, {64, of(64)}, {256, of(256)}}));
        write(out / "icon.icns", icns({{"icp4", of(16)}, {"icp5", of(32)}, {"icp6", of(64)}, {"ic07", of(128)},
                                       {"ic08", of(256)}, {"ic09", of(512)}, {"ic10", of(1024)}, {"ic11", of(32)},
                                       {"ic12", of(64)}, {"ic13", of(256)}, {"ic14", of(512)}}));
        for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) write(out / "hicolor" / (std::to_string(side) + ".png"), of(side));
        write(argv[3], window_icon_source(draw(shapes, 32)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessalind-icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
