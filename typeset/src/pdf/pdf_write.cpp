// pdf_fonts, add_pdf_picture and write_pdf: the laid-out pages drawn as PDF content streams.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <string_view>

#include "pdf/pdf_font.hh"
#include "pdf/pdf_out.hh"
#include "pdf/pdf_picture.hh"
#include "typeset/pdf.h"

namespace typeset {

namespace {

using pdf::put_int;
using pdf::put_num;

// Content streams are most of the file; level 6 trades a little speed for a clearly smaller book.
constexpr int kContentDeflateLevel = 6;
// Texts longer than this stand for a whole cluster run rather than one glyph, so they stay out of the
// ToUnicode map and travel as ActualText where they occur.
constexpr std::size_t kMaxMappedText = 32;
// Glyph positions are written in tenths of a thousandth of the em, and the reader's pen never strays
// more than half a thousandth of the em (0.0055 pt at 11 pt) from the layout's position.
constexpr double kAdjustUnits = 1.0;
constexpr int kAdjustDecimals = 0;
constexpr double kDriftTolerance = 0.5;

double round_to(double v, double units) { return std::round(v * units) / units; }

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

// The text one glyph stands for: from its cluster to the next glyph's cluster, never backwards.
std::string_view glyph_text(const GlyphRun& run, std::size_t i) {
    const std::size_t length = run.text.size();
    const std::size_t start = i < run.clusters.size() ? std::min<std::size_t>(run.clusters[i], length) : 0;
    std::size_t end = i + 1 < run.clusters.size() ? std::min<std::size_t>(run.clusters[i + 1], length) : length;
    if (end < start) end = start;
    return std::string_view(run.text).substr(start, end - start);
}

std::size_t glyph_count(const GlyphRun& run) { return std::min(run.glyphs.size(), run.advances.size()); }

bool finite(double a, double b, double c = 0, double d = 0) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The fonts one document draws with, in order of first use.
struct FontTable {
    std::vector<pdf::FontUse> uses;

    int index_of(const PdfFont* font) {
        for (std::size_t i = 0; i < uses.size(); ++i) {
            if (uses[i].font == font) return static_cast<int>(i);
        }
        pdf::FontUse use;
        use.font = font;
        use.used.assign(font->glyph_count, false);
        use.code.assign(font->glyph_count, 0);
        use.unicode.assign(font->glyph_count, std::string());
        use.votes.assign(font->glyph_count, 0);
        uses.push_back(std::move(use));
        return static_cast<int>(uses.size() - 1);
    }
};

const PdfFont* font_of(const PdfAssets& assets, const Style& style) {
    auto it = assets.fonts.find(style);
    if (it == assets.fonts.end()) it = assets.fonts.find(assets.fallback_style);
    return it == assets.fonts.end() ? nullptr : it->second.get();
}

// Every glyph votes for the text it stands for; the text a glyph stands for most often goes into the
// ToUnicode map, and every other occurrence is marked with ActualText.
void vote(pdf::FontUse& use, std::uint16_t g, std::string_view text) {
    if (g >= use.used.size()) return;
    pdf::use_glyph(use, g);
    if (text.empty() || text.size() > kMaxMappedText) return;
    std::string& choice = use.unicode[g];
    std::uint32_t& count = use.votes[g];
    if (count == 0) {
        choice.assign(text);
        count = 1;
    } else if (choice == text) {
        ++count;
    } else {
        --count;
    }
}

// Writes the text operators of one page, keeping runs of one baseline in one TJ array where it can.
class TextWriter {
public:
    TextWriter(std::string& out, double page_height) : c_(out), page_height_(page_height) {}

    void run(const GlyphRun& run, int font_index, const pdf::FontUse& use) {
        const std::size_t n = glyph_count(run);
        if (n == 0 || !finite(run.x, run.y) || !std::isfinite(run.size) || run.size <= 0) return;
        if (!begun_) {
            c_.append("BT\n");
            begun_ = true;
        }
        const double size = round_to(run.size, 1000);
        if (size <= 0) return;
        if (font_index != font_ || size != size_) {
            close_array();
            c_.append("/F");
            put_int(c_, font_index);
            c_.push_back(' ');
            put_num(c_, size);
            c_.append(" Tf\n");
            font_ = font_index;
            size_ = size;
        }
        const double x = round_to(run.x, 1000);
        const double y = round_to(page_height_ - run.y, 1000);
        // A run that continues the baseline to the right joins the open TJ array through one gap number.
        const bool continues = positioned_ && y == line_y_ && run.x >= pen_ - 0.5 * size && run.x - pen_ < 100 * size;
        if (!continues) {
            close_array();
            // Lines are reached by moves from the previous line's start: a regular line step is "T*".
            const double dx = round_to(x - line_x_, 1000);
            const double dy = round_to(y - line_y_, 1000);
            if (dx == 0 && leading_ > 0 && dy == -leading_) {
                c_.append("T*\n");
            } else {
                put_num(c_, dx);
                c_.push_back(' ');
                put_num(c_, dy);
                if (dx == 0 && dy < 0) {
                    c_.append(" TD\n");
                    leading_ = -dy;
                } else {
                    c_.append(" Td\n");
                }
            }
            line_x_ = x;
            line_y_ = y;
            pen_ = x;
            ideal_ = x;
            positioned_ = true;
        }

        double target = run.x;
        std::size_t span_end = 0;
        bool in_span = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (in_span && i == span_end) {
                close_array();
                c_.append("EMC\n");
                in_span = false;
            }
            const std::uint16_t g = run.glyphs[i];
            if (!in_span && !mapped(use, g, glyph_text(run, i))) {
                std::string actual;
                span_end = i;
                while (span_end < n && !mapped(use, run.glyphs[span_end], glyph_text(run, span_end))) {
                    actual.append(glyph_text(run, span_end));
                    ++span_end;
                }
                close_array();
                c_.append("/Span<</ActualText");
                if (actual.empty()) {
                    c_.append("()");
                } else {
                    c_.append("<FEFF");
                    pdf::put_utf16_hex(c_, pdf::utf8_to_utf16(actual));
                    c_.push_back('>');
                }
                c_.append(">>BDC\n");
                in_span = true;
            }
            // Equal gaps are written as equal numbers, which keeps the stream compressible; the number
            // is corrected only when rounding has let the pen drift more than the tolerance.
            double adjust = round_to((target - ideal_) * 1000.0 / size_, kAdjustUnits);
            if (std::fabs(pen_ + adjust * size_ / 1000.0 - target) * 1000.0 / size_ > kDriftTolerance) {
                adjust = round_to((target - pen_) * 1000.0 / size_, kAdjustUnits);
            }
            if (adjust != 0) {
                open_array();
                close_string();
                put_num(c_, -adjust, kAdjustDecimals);
                pen_ += adjust * size_ / 1000.0;
            }
            glyph(pdf::code_of(use, g));
            const double width = (g < use.widths.size() ? use.widths[g] : 0.0f) * size_ / 1000.0;
            pen_ += width;
            ideal_ = target + width;
            const double advance = run.advances[i];
            target += std::isfinite(advance) ? advance : 0.0;
        }
        if (in_span) {
            close_array();
            c_.append("EMC\n");
        }
    }

    void finish() {
        close_array();
        if (begun_) c_.append("ET\n");
    }

private:
    static bool mapped(const pdf::FontUse& use, std::uint16_t g, std::string_view text) {
        return g < use.unicode.size() && !text.empty() && use.unicode[g] == text;
    }

    void open_array() {
        if (!array_open_) {
            c_.push_back('[');
            array_open_ = true;
        }
    }
    void close_string() {
        if (string_open_) {
            c_.push_back(')');
            string_open_ = false;
        }
    }
    void close_array() {
        close_string();
        if (array_open_) {
            c_.append("]TJ\n");
            array_open_ = false;
        }
    }
    void glyph(std::uint16_t g) {
        open_array();
        if (!string_open_) {
            c_.push_back('(');
            string_open_ = true;
        }
        for (char b : {static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)}) {
            if (b == '(' || b == ')' || b == '\\') {
                c_.push_back('\\');
                c_.push_back(b);
            } else if (b == '\r') {
                c_.append("\\r");
            } else {
                c_.push_back(b);
            }
        }
    }

    std::string& c_;
    double page_height_;
    bool begun_ = false;
    bool positioned_ = false;
    bool array_open_ = false;
    bool string_open_ = false;
    int font_ = -1;
    double size_ = 0;
    double pen_ = 0;     // where the reader's text position is, in points
    double ideal_ = 0;   // where it would be had every earlier number been exact
    double line_x_ = 0;  // start of the current text line, as written
    double line_y_ = 0;  // baseline of the current text line, as written
    double leading_ = -1;  // the text leading last set; none yet
};

void put_point(std::string& c, double x, double y) {
    put_num(c, x);
    c.push_back(' ');
    put_num(c, y);
}

// Appends the ornament's outline and a fill; nothing when the outline has nothing to fill.
void draw_ornament(std::string& c, const OrnamentPlacement& o, double page_height) {
    if (!finite(o.x, o.y, o.scale)) return;
    bool drawable = false;
    for (const PathSegment& s : o.segments) {
        if (!finite(s.to.x, s.to.y, s.c1.x, s.c1.y) || !finite(s.c2.x, s.c2.y)) return;
        drawable = drawable || s.kind == PathSegment::Kind::LineTo || s.kind == PathSegment::Kind::CubicTo;
    }
    if (!drawable) return;
    auto px = [&](const PathPoint& p) { return o.x + o.scale * p.x; };
    auto py = [&](const PathPoint& p) { return page_height - (o.y + o.scale * p.y); };
    PathPoint start{};
    bool open = false;  // a subpath is under way, so lines may follow without a move
    for (const PathSegment& s : o.segments) {
        switch (s.kind) {
            case PathSegment::Kind::MoveTo:
                start = s.to;
                put_point(c, px(s.to), py(s.to));
                c.append(" m\n");
                open = true;
                break;
            case PathSegment::Kind::LineTo:
            case PathSegment::Kind::CubicTo:
                if (!open) {
                    put_point(c, px(start), py(start));
                    c.append(" m\n");
                    open = true;
                }
                if (s.kind == PathSegment::Kind::CubicTo) {
                    put_point(c, px(s.c1), py(s.c1));
                    c.push_back(' ');
                    put_point(c, px(s.c2), py(s.c2));
                    c.push_back(' ');
                }
                put_point(c, px(s.to), py(s.to));
                c.append(s.kind == PathSegment::Kind::CubicTo ? " c\n" : " l\n");
                break;
            case PathSegment::Kind::Close:
                if (open) c.append("h\n");
                open = false;
                break;
        }
    }
    c.append("f\n");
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

Result<std::vector<std::uint8_t>> write_document(const PdfAssets& assets, const std::vector<Page>& pages,
                                                 const std::string& title, const std::string& author) {
    const double width = assets.page_width;
    const double height = assets.page_height;
    if (!pages.empty() && !(usable_size(width) && usable_size(height))) {
        return Error{"page size (" + shortest(width) + ", " + shortest(height) + ") is not usable"};
    }
    // The reader works in 32-bit floats; the page box is written as it will read it.
    const double box_w = static_cast<float>(width);
    const double box_h = static_cast<float>(height);

    // First pass: which fonts and glyphs are drawn, and which text each glyph stands for.
    FontTable fonts;
    std::vector<std::vector<int>> run_fonts(pages.size());
    std::vector<const PdfPicture*> pictures;
    std::vector<std::vector<int>> placement_pictures(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        run_fonts[p].reserve(pages[p].runs.size());
        for (const GlyphRun& run : pages[p].runs) {
            const PdfFont* font = font_of(assets, run.style);
            if (!font) {
                run_fonts[p].push_back(-1);
                continue;
            }
            const int index = fonts.index_of(font);
            run_fonts[p].push_back(index);
            pdf::FontUse& use = fonts.uses[static_cast<std::size_t>(index)];
            const std::size_t n = glyph_count(run);
            for (std::size_t i = 0; i < n; ++i) vote(use, run.glyphs[i], glyph_text(run, i));
        }
        for (const PicturePlacement& placement : pages[p].pictures) {
            auto it = assets.pictures.find(placement.name);
            int index = -1;
            if (it != assets.pictures.end()) {
                for (std::size_t k = 0; k < pictures.size() && index < 0; ++k) {
                    if (pictures[k] == it->second.get()) index = static_cast<int>(k);
                }
                if (index < 0) {
                    pictures.push_back(it->second.get());
                    index = static_cast<int>(pictures.size() - 1);
                }
            }
            placement_pictures[p].push_back(index);
        }
    }
    for (pdf::FontUse& use : fonts.uses) {
        for (std::size_t g = 0; g < use.votes.size(); ++g) {
            if (use.votes[g] == 0) use.unicode[g].clear();
        }
        pdf::measure_widths(use);
    }

    pdf::PdfFile file;
    pdf::Deflater deflater(kContentDeflateLevel);
    if (!deflater.ok()) return Error{"the compressor could not be started"};
    const int catalog_obj = file.reserve();
    const int pages_obj = file.reserve();
    const int info_obj = file.reserve();
    const int resources_obj = file.reserve();
    for (pdf::FontUse& use : fonts.uses) use.object = file.reserve();
    std::vector<int> picture_objs;
    for (std::size_t k = 0; k < pictures.size(); ++k) picture_objs.push_back(file.reserve());

    std::vector<int> page_objs;
    std::string content;
    std::string packed;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        content.clear();
        content.append("0 g\n");

        for (std::size_t k = 0; k < page.pictures.size(); ++k) {
            const PicturePlacement& pl = page.pictures[k];
            const int index = placement_pictures[p][k];
            if (index < 0 || !finite(pl.x, pl.y) || !std::isfinite(pl.width) || !std::isfinite(pl.height) ||
                pl.width <= 0 || pl.height <= 0) {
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

        TextWriter text(content, box_h);
        for (std::size_t r = 0; r < page.runs.size(); ++r) {
            const int index = run_fonts[p][r];
            if (index >= 0) text.run(page.runs[r], index, fonts.uses[static_cast<std::size_t>(index)]);
        }
        text.finish();

        for (const OrnamentPlacement& o : page.ornaments) draw_ornament(content, o, box_h);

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

        const int content_obj = file.reserve();
        if (deflater.compress(content, packed)) {
            file.stream(content_obj, "", packed, true);
        } else {
            file.stream(content_obj, "", content, false);
        }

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
            for (std::size_t a = 0; a < annots.size(); ++a) {
                if (a) out.push_back(' ');
                put_int(out, annots[a]);
                out.append(" 0 R");
            }
            out.push_back(']');
        }
        out.append(">>");
        file.end();
    }

    for (const pdf::FontUse& use : fonts.uses) pdf::write_font(file, deflater, use);

    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const PdfPicture& pic = *pictures[k];
        std::string dict = "/Type/XObject/Subtype/Image/Width " + std::to_string(pic.width) + "/Height " +
                           std::to_string(pic.height) + "/BitsPerComponent 8/Interpolate false";
        if (!pic.alpha.empty()) {
            const int mask = file.reserve();
            file.stream(mask,
                        "/Type/XObject/Subtype/Image/Width " + std::to_string(pic.width) + "/Height " +
                            std::to_string(pic.height) +
                            "/ColorSpace/DeviceGray/BitsPerComponent 8/Interpolate false",
                        pic.alpha, true);
            dict += "/SMask " + std::to_string(mask) + " 0 R";
        }
        dict += "/ColorSpace/" + pic.colour_space;
        if (pic.invert_cmyk) dict += "/Decode[1 0 1 0 1 0 1 0]";
        if (pic.jpeg) {
            dict += "/Filter/DCTDecode";
            file.stream(picture_objs[k], dict, pic.data, false);
        } else {
            file.stream(picture_objs[k], dict, pic.data, true);
        }
    }

    std::string& res = file.begin(resources_obj);
    res.append("<</ProcSet[/PDF/Text/ImageB/ImageC]");
    if (!fonts.uses.empty()) {
        res.append("/Font<<");
        for (std::size_t i = 0; i < fonts.uses.size(); ++i) {
            res.append("/F");
            put_int(res, static_cast<long long>(i));
            res.push_back(' ');
            put_int(res, fonts.uses[i].object);
            res.append(" 0 R");
        }
        res.append(">>");
    }
    if (!pictures.empty()) {
        res.append("/XObject<<");
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            res.append("/I");
            put_int(res, static_cast<long long>(k));
            res.push_back(' ');
            put_int(res, picture_objs[k]);
            res.append(" 0 R");
        }
        res.append(">>");
    }
    res.append(">>");
    file.end();

    std::string& kids = file.begin(pages_obj);
    // Every page has the same box and resources, so the pages inherit them from the root of the tree.
    kids.append("<</Type/Pages/MediaBox[0 0 ");
    put_num(kids, box_w, 4);
    kids.push_back(' ');
    put_num(kids, box_h, 4);
    kids.append("]/Resources ");
    put_int(kids, resources_obj);
    kids.append(" 0 R/Count ");
    put_int(kids, static_cast<long long>(page_objs.size()));
    kids.append("/Kids[");
    for (std::size_t i = 0; i < page_objs.size(); ++i) {
        if (i) kids.push_back(' ');
        put_int(kids, page_objs[i]);
        kids.append(" 0 R");
    }
    kids.append("]>>");
    file.end();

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

    std::string& catalog = file.begin(catalog_obj);
    catalog.append("<</Type/Catalog/Pages ");
    put_int(catalog, pages_obj);
    catalog.append(" 0 R>>");
    file.end();

    return file.finish(catalog_obj, info_obj, deflater);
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

Result<std::vector<std::uint8_t>> write_pdf(const PdfAssets& assets, const std::vector<Page>& pages,
                                            const std::string& title, const std::string& author) {
    try {
        return write_document(assets, pages, title, author);
    } catch (const std::bad_alloc&) {
        return Error{"the PDF does not fit in memory"};
    } catch (const std::length_error&) {
        return Error{"the PDF does not fit in memory"};
    }
}

}  // namespace typeset
