// pdf_fonts, add_pdf_picture and write_pdf: the laid-out pages drawn as PDF content streams.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>
#include <unordered_map>
#include <string_view>

#include "pdf/pdf_font.hh"
#include "pdf/pdf_out.hh"
#include "pdf/pdf_picture.hh"
#include "pdf/pdf_text.hh"
#include "typeset/pdf.h"
#include "work/pool.hh"

namespace typeset {

namespace {

using pdf::put_int;
using pdf::put_num;

// Content streams are nine tenths of the file and of the compression time. At the fastest level a
// 300-page novel compresses about three times as fast as at level 6 for a file 7% larger, still
// well under what pdfLaTeX writes for the same book. Font programs, object streams and the
// cross-reference are small and compress once, so they take the stronger level.
constexpr int kContentDeflateLevel = 1;
constexpr int kOtherDeflateLevel = 6;

// "666.0", "0.5": the shortest form that reads back as the same double, with ".0" on whole numbers.
std::string shortest(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

bool usable_size(double v) {
    const float f = static_cast<float>(v);
    return std::isfinite(f) && f > 0;
}

bool finite(double a, double b, double c = 0, double d = 0) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The font of the run's style, else of the fallback style; nothing when neither has one.
const PdfFont* font_of(const PdfAssets& assets, const Style& style) {
    auto it = assets.fonts.find(style);
    if (it == assets.fonts.end()) it = assets.fonts.find(assets.fallback_style);
    return it == assets.fonts.end() ? nullptr : it->second.get();
}

void put_point(std::string& c, double x, double y) {
    put_num(c, x);
    c.push_back(' ');
    put_num(c, y);
}

// A drawing is written once, as a form the pages place wherever they use it: a scene-break ornament
// on every other page costs one outline in the file, not one per break. Its points are moved to start
// at (0, 0) and scaled to span kFormSpan units, so three decimals keep them exact to a millionth of the
// drawing, whatever units the drawing came in; each use maps those units onto the page.
constexpr double kFormSpan = 1000;

struct DrawingForm {
    const std::vector<PathSegment>* segments = nullptr;
    double min_x = 0, min_y = 0;  // the drawing's corner, in its own units
    double per_unit = 1;          // form units per drawing unit
    double width = 0, height = 0; // in form units
};

// The form of an outline; nothing when the outline has a point that is not finite or nothing to fill.
std::optional<DrawingForm> drawing_form(const std::vector<PathSegment>& segments) {
    bool drawable = false;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto extend = [&](const PathPoint& p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    PathPoint start{};
    bool open = false;  // as the content is written: a line with no move starts at the last move
    for (const PathSegment& s : segments) {
        if (!finite(s.to.x, s.to.y, s.c1.x, s.c1.y) || !finite(s.c2.x, s.c2.y)) return std::nullopt;
        switch (s.kind) {
            case PathSegment::Kind::MoveTo:
                start = s.to;
                extend(s.to);
                open = true;
                break;
            case PathSegment::Kind::CubicTo:
                extend(s.c1);  // a curve lies within its control points
                extend(s.c2);
                [[fallthrough]];
            case PathSegment::Kind::LineTo:
                if (!open) extend(start);
                open = true;
                extend(s.to);
                drawable = true;
                break;
            case PathSegment::Kind::Close: open = false; break;
        }
    }
    if (!drawable) return std::nullopt;
    const double span = std::max(x1 - x0, y1 - y0);
    if (!(span > 0) || !std::isfinite(span)) return std::nullopt;  // a point fills nothing
    DrawingForm form{&segments, x0, y0, kFormSpan / span, 0, 0};
    form.width = (x1 - x0) * form.per_unit;
    form.height = (y1 - y0) * form.per_unit;
    return form;
}

// The form's content: the outline in form units, y downward as in the drawing, and a fill.
std::string form_content(const DrawingForm& form) {
    std::string c;
    auto put = [&](const PathPoint& p) {
        put_point(c, (p.x - form.min_x) * form.per_unit, (p.y - form.min_y) * form.per_unit);
    };
    PathPoint start{};
    bool open = false;  // a subpath is under way, so lines may follow without a move
    for (const PathSegment& s : *form.segments) {
        switch (s.kind) {
            case PathSegment::Kind::MoveTo:
                start = s.to;
                put(s.to);
                c.append(" m\n");
                open = true;
                break;
            case PathSegment::Kind::LineTo:
            case PathSegment::Kind::CubicTo:
                if (!open) {
                    put(start);
                    c.append(" m\n");
                    open = true;
                }
                if (s.kind == PathSegment::Kind::CubicTo) {
                    put(s.c1);
                    c.push_back(' ');
                    put(s.c2);
                    c.push_back(' ');
                }
                put(s.to);
                c.append(s.kind == PathSegment::Kind::CubicTo ? " c\n" : " l\n");
                break;
            case PathSegment::Kind::Close:
                if (open) c.append("h\n");
                open = false;
                break;
        }
    }
    c.append("f\n");
    return c;
}

void write_form(pdf::PdfFile& file, int object, const DrawingForm& form, pdf::Deflater& deflater) {
    // One unit of room around the outline, so the form's clip never shaves its edge.
    std::string dict = "/Type/XObject/Subtype/Form/BBox[-1 -1 ";
    put_num(dict, form.width + 1);
    dict.push_back(' ');
    put_num(dict, form.height + 1);
    dict.append("]/Resources<<>>");
    file.packed_stream(object, dict, form_content(form), deflater);
}

// One use of a form: the drawing's corner lands at its place on the page, y turned upward.
void place_form(std::string& c, const OrnamentPlacement& o, const DrawingForm& form, int index, double page_height) {
    if (!finite(o.x, o.y, o.scale) || o.scale == 0) return;
    const double scale = o.scale / form.per_unit;
    const double x = o.x + o.scale * form.min_x;
    const double y = page_height - (o.y + o.scale * form.min_y);
    if (!finite(scale, x, y)) return;
    c.append("q ");
    put_num(c, scale, 6);
    c.append(" 0 0 ");
    put_num(c, -scale, 6);
    c.push_back(' ');
    put_point(c, x, y);
    c.append(" cm /D");
    put_int(c, index);
    c.append(" Do Q\n");
}

// A rectangle given by its top-left corner in page coordinates, as a PDF path.
void put_rect(std::string& c, double x, double y, double w, double h, double page_height) {
    put_point(c, x, page_height - y);
    c.push_back(' ');
    put_point(c, w, -h);
    c.append(" re ");
}

// Link targets are 7-bit text in a PDF: other bytes are percent-encoded.
std::string uri_bytes(std::string_view href) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : href) {
        if (b <= 0x20 || b >= 0x7F) {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

// What the pages draw with: the fonts and glyphs in use, the pictures placed, the drawings placed, and
// for every run and placement the index of its font, picture or drawing (-1: not drawn).
struct Inventory {
    pdf::FontTable fonts;
    std::vector<const PdfPicture*> pictures;
    std::vector<DrawingForm> drawings;
    std::vector<std::vector<int>> run_fonts;
    std::vector<std::vector<int>> placement_pictures;
    std::vector<std::vector<int>> placement_drawings;
};

Inventory take_inventory(const PdfAssets& assets, const std::vector<Page>& pages) {
    Inventory inv;
    inv.run_fonts.resize(pages.size());
    inv.placement_pictures.resize(pages.size());
    inv.placement_drawings.resize(pages.size());
    // Outlines by their shared copy, each looked at once however often it is placed.
    std::unordered_map<const void*, int> drawing_index;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const GlyphRun& run : pages[p].runs) {
            const PdfFont* font = font_of(assets, run.style);
            const int index = font ? inv.fonts.index_of(font) : -1;
            inv.run_fonts[p].push_back(index);
            if (index < 0) continue;
            pdf::FontUse& use = inv.fonts.uses[static_cast<std::size_t>(index)];
            const auto glyphs = run.shaped.glyphs();
            const pdf::GlyphTexts texts(run);
            for (std::size_t i = 0; i < glyphs.size(); ++i) pdf::note_glyph(use, glyphs[i], texts[i]);
        }
        for (const PicturePlacement& placement : pages[p].pictures) {
            auto it = assets.pictures.find(placement.name);
            int index = -1;
            if (it != assets.pictures.end()) {
                auto known = std::find(inv.pictures.begin(), inv.pictures.end(), it->second.get());
                if (known == inv.pictures.end()) known = inv.pictures.insert(known, it->second.get());
                index = static_cast<int>(known - inv.pictures.begin());
            }
            inv.placement_pictures[p].push_back(index);
        }
        for (const OrnamentPlacement& placement : pages[p].ornaments) {
            const std::vector<PathSegment>& segments = placement.segments.segments();
            auto [known, added] = drawing_index.try_emplace(&segments, -1);
            if (added) {
                if (auto form = drawing_form(segments)) {
                    known->second = static_cast<int>(inv.drawings.size());
                    inv.drawings.push_back(*form);
                }
            }
            inv.placement_drawings[p].push_back(known->second);
        }
    }
    for (pdf::FontUse& use : inv.fonts.uses) {
        pdf::settle_texts(use);
        pdf::measure_widths(use);
    }
    return inv;
}

// The content stream of one page, in drawing order: pictures, glyph runs, ornaments, frames, rules.
void draw_page(std::string& content, const Page& page, std::size_t p, const Inventory& inv, double box_h) {
    content.clear();
    content.append("0 g\n");

    for (std::size_t k = 0; k < page.pictures.size(); ++k) {
        const PicturePlacement& pl = page.pictures[k];
        const int index = inv.placement_pictures[p][k];
        if (index < 0 || !finite(pl.x, pl.y) || !finite(pl.width, pl.height) || pl.width <= 0 || pl.height <= 0) {
            continue;
        }
        content.append("q ");
        put_num(content, pl.width);
        content.append(" 0 0 ");
        put_num(content, pl.height);
        content.push_back(' ');
        put_point(content, pl.x, box_h - pl.y - pl.height);
        content.append(" cm /I");
        put_int(content, index);
        content.append(" Do Q\n");
    }

    pdf::TextWriter text(content, box_h);
    // Marks of runs that read otherwise than they show; one out of order, empty or reaching past the
    // runs is left out, so every mark closes where it should.
    std::size_t mark = 0, mark_end = 0;
    bool marking = false;
    for (std::size_t r = 0; r < page.runs.size(); ++r) {
        while (!marking && mark < page.actual_texts.size() && page.actual_texts[mark].first < r) ++mark;
        if (!marking && mark < page.actual_texts.size() && page.actual_texts[mark].first == r) {
            const ActualText& a = page.actual_texts[mark++];
            if (a.count > 0 && a.count <= page.runs.size() - r) {
                text.begin_actual(a.text);
                marking = true;
                mark_end = r + a.count;
            }
        }
        const int index = inv.run_fonts[p][r];
        if (index >= 0) text.run(page.runs[r], index, inv.fonts.uses[static_cast<std::size_t>(index)]);
        if (marking && r + 1 == mark_end) {
            text.end_actual();
            marking = false;
        }
    }
    text.finish();

    for (std::size_t k = 0; k < page.ornaments.size(); ++k) {
        const int index = inv.placement_drawings[p][k];
        if (index >= 0) place_form(content, page.ornaments[k], inv.drawings[std::size_t(index)], index, box_h);
    }

    for (const OutlineRect& f : page.outlines) {
        if (!finite(f.x, f.y, f.width, f.height) || !std::isfinite(f.lineWidth) || f.lineWidth < 0) continue;
        // Default joins and caps: mitre joins (limit 10), butt caps, no dashes; centred on the edges.
        // A width of 0 is the thinnest line the device can show.
        content.append("q 0 G ");
        put_num(content, f.lineWidth);
        content.append(" w ");
        put_rect(content, f.x, f.y, f.width, f.height, box_h);
        content.append("S Q\n");
    }

    for (const FilledRect& r : page.rects) {
        if (!finite(r.x, r.y, r.width, r.height)) continue;
        put_rect(content, r.x, r.y, r.width, r.height, box_h);
        content.append("f\n");
    }
}

// Pages whose streams are made ahead of the one being written into the file.
constexpr std::size_t kStreamsInFlightPerThread = 4;

struct PageStream {
    std::string bytes;
    bool deflated = false;
};

// One page's content stream, compressed when the compressor manages.
PageStream page_stream(const Page& page, std::size_t p, const Inventory& inv, double box_h,
                       work::Spares<pdf::Deflater>& deflaters) {
    PageStream stream;
    std::string content;
    draw_page(content, page, p, inv, box_h);
    auto deflater = deflaters.take();
    stream.deflated = deflater->ok() && deflater->compress(content, stream.bytes);
    deflaters.give(std::move(deflater));
    if (!stream.deflated) stream.bytes = std::move(content);
    return stream;
}

// Link annotations of one page, for its usable rectangles only.
std::vector<int> write_links(pdf::PdfFile& file, const Page& page, double box_h) {
    std::vector<int> annots;
    for (const LinkArea& link : page.links) {
        const double right = link.x + link.width;
        const double bottom = link.y + link.height;
        if (!finite(link.x, link.y, link.width, link.height) || !finite(right, bottom) || link.width < 0 ||
            link.height < 0) {
            continue;
        }
        const int annot = file.reserve();
        annots.push_back(annot);
        std::string& out = file.begin(annot);
        out.append("<</Type/Annot/Subtype/Link/Rect[");
        put_point(out, link.x, box_h - bottom);
        out.push_back(' ');
        put_point(out, right, box_h - link.y);
        out.append("]/Border[0 0 0]/A<</Type/Action/S/URI/URI");
        pdf::put_literal(out, uri_bytes(link.href));
        out.append(">>>>");
        file.end();
    }
    return annots;
}

void put_refs(std::string& out, const std::vector<int>& objects) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i) out.push_back(' ');
        put_int(out, objects[i]);
        out.append(" 0 R");
    }
}

std::string predictor(const PdfPicture& pic, int colours) {
    return "/DecodeParms<</Predictor 15/Colors " + std::to_string(colours) +
           "/BitsPerComponent 8/Columns " + std::to_string(pic.width) + ">>";
}

void write_picture(pdf::PdfFile& file, int object, const PdfPicture& pic) {
    const std::string size = "/Width " + std::to_string(pic.width) + "/Height " + std::to_string(pic.height);
    std::string dict = "/Type/XObject/Subtype/Image" + size + "/BitsPerComponent 8/Interpolate false";
    if (!pic.alpha.empty()) {
        const int mask = file.reserve();
        file.stream(mask,
                    "/Type/XObject/Subtype/Image" + size + "/ColorSpace/DeviceGray/BitsPerComponent 8" +
                        "/Interpolate false" + predictor(pic, 1),
                    pic.alpha, true);
        dict += "/SMask " + std::to_string(mask) + " 0 R";
    }
    dict += "/ColorSpace/" + pic.colour_space;
    if (pic.invert_cmyk) dict += "/Decode[1 0 1 0 1 0 1 0]";
    if (pic.jpeg) {
        dict += "/Filter/DCTDecode";
    } else {
        dict += predictor(pic, pic.colours);
    }
    file.stream(object, dict, pic.data, !pic.jpeg);
}

void write_resources(pdf::PdfFile& file, int object, const Inventory& inv, const std::vector<int>& picture_objs,
                     const std::vector<int>& drawing_objs) {
    std::string& res = file.begin(object);
    res.append("<</ProcSet[/PDF/Text/ImageB/ImageC]");
    if (!inv.fonts.uses.empty()) {
        res.append("/Font<<");
        for (std::size_t i = 0; i < inv.fonts.uses.size(); ++i) {
            res.append("/F");
            put_int(res, static_cast<long long>(i));
            res.push_back(' ');
            put_int(res, inv.fonts.uses[i].object);
            res.append(" 0 R");
        }
        res.append(">>");
    }
    if (!picture_objs.empty() || !drawing_objs.empty()) {
        res.append("/XObject<<");
        for (std::size_t k = 0; k < picture_objs.size(); ++k) {
            res.append("/I");
            put_int(res, static_cast<long long>(k));
            res.push_back(' ');
            put_int(res, picture_objs[k]);
            res.append(" 0 R");
        }
        for (std::size_t k = 0; k < drawing_objs.size(); ++k) {
            res.append("/D");
            put_int(res, static_cast<long long>(k));
            res.push_back(' ');
            put_int(res, drawing_objs[k]);
            res.append(" 0 R");
        }
        res.append(">>");
    }
    res.append(">>");
    file.end();
}

// Every page has the same box and resources, so the pages inherit them from the root of the tree.
void write_page_tree(pdf::PdfFile& file, int pages_obj, double box_w, double box_h, int resources_obj,
                     const std::vector<int>& page_objs) {
    std::string& tree = file.begin(pages_obj);
    tree.append("<</Type/Pages/MediaBox[0 0 ");
    put_num(tree, box_w, 4);
    tree.push_back(' ');
    put_num(tree, box_h, 4);
    tree.append("]/Resources ");
    put_int(tree, resources_obj);
    tree.append(" 0 R/Count ");
    put_int(tree, static_cast<long long>(page_objs.size()));
    tree.append("/Kids[");
    put_refs(tree, page_objs);
    tree.append("]>>");
    file.end();
}

// Metadata: the title only when there is one; the author always.
void write_info(pdf::PdfFile& file, int info_obj, const std::string& title, const std::string& author) {
    std::string& info = file.begin(info_obj);
    info.append("<<");
    if (!title.empty()) {
        info.append("/Title");
        pdf::put_text_string(info, title);
    }
    info.append("/Author");
    pdf::put_text_string(info, author);
    info.append(">>");
    file.end();
}

void write_catalog(pdf::PdfFile& file, int catalog_obj, int pages_obj) {
    std::string& catalog = file.begin(catalog_obj);
    catalog.append("<</Type/Catalog/Pages ");
    put_int(catalog, pages_obj);
    catalog.append(" 0 R>>");
    file.end();
}

// `spent`, when given, is `pages` itself: each page is let go once its objects are in the file.
Result<std::vector<std::uint8_t>> write_document(const PdfAssets& assets, const std::vector<Page>& pages,
                                                 std::vector<Page>* spent, const std::string& title,
                                                 const std::string& author) {
    const double width = assets.page_width;
    const double height = assets.page_height;
    if (!pages.empty() && !(usable_size(width) && usable_size(height))) {
        return Error{"page size (" + shortest(width) + ", " + shortest(height) + ") is not usable"};
    }
    // The reader works in 32-bit floats; the page box is written as it will read it.
    const double box_w = static_cast<float>(width);
    const double box_h = static_cast<float>(height);

    // Which fonts, glyphs and pictures the pages use, and which text each glyph stands for.
    Inventory inv = take_inventory(assets, pages);

    pdf::PdfFile file;
    pdf::Deflater deflater(kContentDeflateLevel);
    pdf::Deflater strong(kOtherDeflateLevel);
    if (!deflater.ok() || !strong.ok()) return Error{"the compressor could not be started"};
    const int catalog_obj = file.reserve();
    const int pages_obj = file.reserve();
    const int info_obj = file.reserve();
    const int resources_obj = file.reserve();
    for (pdf::FontUse& use : inv.fonts.uses) use.object = file.reserve();
    std::vector<int> picture_objs;
    for (std::size_t k = 0; k < inv.pictures.size(); ++k) picture_objs.push_back(file.reserve());
    std::vector<int> drawing_objs;
    for (std::size_t k = 0; k < inv.drawings.size(); ++k) drawing_objs.push_back(file.reserve());

    // The pages, each with its content stream and link annotations.
    std::vector<int> page_objs;
    page_objs.reserve(pages.size());
    // The content streams are drawn and compressed on every thread the call may use, and written here in
    // page order, so the file is the same byte for byte however many threads made it.
    work::TaskGroup group;
    work::Spares<pdf::Deflater> deflaters([] { return std::make_unique<pdf::Deflater>(kContentDeflateLevel); });
    work::ordered<PageStream>(
        group, pages.size(), kStreamsInFlightPerThread * group.threads(),
        [&](std::size_t p) { return page_stream(pages[p], p, inv, box_h, deflaters); },
        [&](std::size_t p, PageStream&& stream) {
            const int content_obj = file.reserve();
            file.stream(content_obj, "", stream.bytes, stream.deflated);
            const std::vector<int> annots = write_links(file, pages[p], box_h);

            const int page_obj = file.reserve();
            page_objs.push_back(page_obj);
            std::string& out = file.begin(page_obj);
            out.append("<</Type/Page/Parent ");
            put_int(out, pages_obj);
            out.append(" 0 R/Contents ");
            put_int(out, content_obj);
            out.append(" 0 R");
            if (!annots.empty()) {
                out.append("/Annots[");
                put_refs(out, annots);
                out.push_back(']');
            }
            out.append(">>");
            file.end();
            // Other threads may still be drawing later pages; this one is done with.
            if (spent) (*spent)[p] = Page{};
            return true;
        });
    if (spent) std::vector<Page>().swap(*spent);

    // The shared resources: subset fonts and pictures.
    for (const pdf::FontUse& use : inv.fonts.uses) pdf::write_font(file, strong, use);
    for (std::size_t k = 0; k < inv.pictures.size(); ++k) write_picture(file, picture_objs[k], *inv.pictures[k]);
    for (std::size_t k = 0; k < inv.drawings.size(); ++k) write_form(file, drawing_objs[k], inv.drawings[k], strong);
    write_resources(file, resources_obj, inv, picture_objs, drawing_objs);

    write_page_tree(file, pages_obj, box_w, box_h, resources_obj, page_objs);
    write_info(file, info_obj, title, author);
    write_catalog(file, catalog_obj, pages_obj);
    return file.finish(catalog_obj, info_obj, strong);
}

}  // namespace

PdfAssets pdf_fonts(double page_width, double page_height, const std::vector<FaceFile>& faces) {
    PdfAssets assets;
    for (const FaceFile& face : faces) {
        // Roles often share a family's file; one font then serves them all and is embedded once.
        std::shared_ptr<const PdfFont> font;
        for (const auto& [style, existing] : assets.fonts) {
            if (existing->bytes.size() == face.bytes.size() &&
                std::equal(existing->bytes.begin(), existing->bytes.end(), face.bytes.begin())) {
                font = existing;
                break;
            }
        }
        if (!font) font = pdf::load_font(face.bytes);
        if (font) {
            assets.fonts[face.style] = std::move(font);
        } else {
            assets.unembedded.push_back(face.style);
        }
    }
    const Style roman{};
    if (!assets.fonts.empty() && !assets.fonts.contains(roman)) {
        assets.fallback_style = assets.fonts.begin()->first;
    }
    assets.page_width = page_width;
    assets.page_height = page_height;
    return assets;
}

bool add_pdf_picture(PdfAssets& assets, const std::string& name, std::span<const std::uint8_t> bytes) {
    std::shared_ptr<const PdfPicture> picture;
    try {
        picture = pdf::load_png(bytes);
        if (!picture) picture = pdf::load_jpeg(bytes);
    } catch (const std::bad_alloc&) {
        picture = nullptr;
    }
    if (!picture) return false;
    assets.pictures[name] = std::move(picture);
    return true;
}

namespace {

Result<std::vector<std::uint8_t>> write_guarded(const PdfAssets& assets, const std::vector<Page>& pages,
                                                std::vector<Page>* spent, const std::string& title,
                                                const std::string& author) {
    try {
        return write_document(assets, pages, spent, title, author);
    } catch (const std::bad_alloc&) {
        return Error{"the PDF does not fit in memory"};
    } catch (const std::length_error&) {
        return Error{"the PDF does not fit in memory"};
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> write_pdf(const PdfAssets& assets, const std::vector<Page>& pages,
                                            const std::string& title, const std::string& author) {
    return write_guarded(assets, pages, nullptr, title, author);
}

Result<std::vector<std::uint8_t>> write_pdf(const PdfAssets& assets, std::vector<Page>&& pages,
                                            const std::string& title, const std::string& author) {
    std::vector<Page> owned = std::move(pages);
    return write_guarded(assets, owned, &owned, title, author);
}

}  // namespace typeset
