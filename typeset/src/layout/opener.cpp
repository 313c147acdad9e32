// Openers of sections: chapter art, ornaments, headings in their case, part, title and matter pages
// and full-page pictures.
#include "layout/opener.hh"

#include <algorithm>
#include <string_view>

#include "layout/heading.hh"

namespace typeset {
namespace {

// Matter titles are set a little larger than the body.
constexpr double kMatterTitleEm = 1.3;
constexpr double kAuthorSizeEm = 1.2;
// The author's line takes this many of its sizes of room.
constexpr double kAuthorFoot = 1.4;
// Space after a block of heading lines, in body sizes.
constexpr double kPartFootEm = 1.6;
constexpr double kTitleFootEm = 1.5;
constexpr double kMatterFootEm = 1.6;
// The estimates of the room a part or title page takes, in body sizes beyond the heading size.
constexpr double kTitleEstimateEm = 3.0;
constexpr double kMatterEstimateEm = 3.4;
// A chapter heading's estimate counts its first line at this share of its size.
constexpr double kHeadingEstimateShare = 0.65;
// Ornaments of parts and chapters are drawn larger than their width factor.
constexpr double kPartOrnamentScale = 1.4;
// Chapter art boxes: the mark is centred in the text block, banners are 2.5 inches deep, and a
// bleeding banner reaches 0.125 inch further into the bleed.
constexpr double kMarkLeftShare = 0.3;
constexpr double kMarkWidthShare = 0.4;
constexpr double kMarkHeightShare = 0.1;
constexpr double kBannerHeight = 180;
constexpr double kBleedBannerHeight = 189;

Style italic_body() { return Style{false, true, Role::Body}; }

// The room the lines after the first of a wrapped heading take.
double extra_lines(const WrappedHeading& w) {
    return w.lines.empty() ? 0 : double(w.lines.size() - 1) * kHeadingLineSpacing * w.size;
}

WrappedHeading wrap(const PageFrame& f, std::string_view text, std::string_view case_name, double size, Role role) {
    return wrap_heading(text, case_name, size, role, f.faces, f.text_width);
}

// One line of body italic, flush left or centred in the text block.
void set_italic_line(Page& page, const PageFrame& f, std::string_view text, double size, double left,
                     double baseline, bool flush_left) {
    if (text.empty()) return;
    ShapedRun shaped = shape(f.faces, text, italic_body(), size);
    const double x = flush_left ? left : left + (f.text_width - shaped.width) / 2;
    page.runs.push_back(glyph_run(std::move(shaped), text, x, baseline, size, italic_body()));
}

// The room a subheading's lines after its first take.
double subheading_more(const PageFrame& f, std::string_view subheading) {
    const std::size_t lines = subheading_lines(f.faces, subheading, f.body, f.text_width).size();
    return lines > 1 ? double(lines - 1) * kHeadingLineSpacing * kSubheadingSizeEm * f.body : 0;
}

bool known_art_placement(std::string_view p) {
    return p == "mark" || p == "banner" || p == "bannerBleed" || p == "fullPage";
}

}  // namespace

std::optional<PicturePlacement> chapter_art_box(const ChapterArt& art, double left, const PageFrame& f) {
    if (art.file.empty() || !known_art_placement(art.placement)) return std::nullopt;
    const PageGeometry& g = f.geometry;
    const double W = f.text_width;
    double bx = 0, by = 0, bw = 0, bh = 0;
    bool cover = false;
    if (art.placement == "mark") {
        bx = left + kMarkLeftShare * W, by = g.top, bw = kMarkWidthShare * W, bh = kMarkHeightShare * W;
    } else if (art.placement == "banner") {
        bx = left, by = g.top, bw = W, bh = kBannerHeight;
    } else if (art.placement == "bannerBleed") {
        bw = g.width, bh = kBleedBannerHeight, cover = true;
    } else {
        bw = g.width, bh = g.height, cover = true;
    }
    // Contained art fits inside its box; covering art fills it and the page edge crops the rest.
    // Without a known size the art takes its box.
    double w = bw, h = bh;
    if (auto px = picture_size(f.pictures, art.file)) {
        const double sx = bw / px->width, sy = bh / px->height;
        const double s = cover ? std::max(sx, sy) : std::min(sx, sy);
        w = px->width * s, h = px->height * s;
    }
    return PicturePlacement{art.file, bx + (bw - w) / 2, by + (bh - h) / 2, w, h};
}

OpenerSpace opener_space(const Section& section, const PageFrame& f) {
    const PrintStyle& style = section.style;
    const Look& look = style.look;
    const double body = f.body;
    struct Visitor {
        const Section& section;
        const PageFrame& f;
        const PrintStyle& style;
        const Look& look;
        double body;
        OpenerSpace operator()(const SectionHead::Chapter& c) const {
            const bool sub = !c.subheading.empty();
            const ChapterHeadMetrics m =
                chapter_head_metrics(section.items, f.faces, body, c.heading, sub, style, f.text_width);
            const double gap = look.chapter.opener_gap_em * body;
            const double ornament = chapter_ornament_height(style, body, f.ornaments);
            double t = gap + m.subheading_gap + kHeadingEstimateShare * look.chapter.size_em * body + m.extra_lines;
            if (sub) t += kSubheadingDropEm * body + subheading_more(f, c.subheading);
            if (ornament > 0) t += ornament + gap;
            return {style.chapter_sink / 100, t - m.drop_rise};
        }
        OpenerSpace operator()(const SectionHead::Part& p) const {
            const WrappedHeading w = wrap(f, p.text, look.part.case_, look.part.size_em * body, Role::Part);
            return {look.part.space_above_pct / 100, (look.part.size_em + kPartFootEm) * body + extra_lines(w)};
        }
        OpenerSpace operator()(const SectionHead::TitlePage& t) const {
            const double size = look.title_page.title_size_em * body;
            const WrappedHeading w = wrap(f, t.title, look.title_page.case_, size, Role::Title);
            return {look.title_page.space_above_pct / 100,
                    (look.title_page.title_size_em + kTitleEstimateEm) * body + extra_lines(w)};
        }
        OpenerSpace operator()(const SectionHead::Matter& m) const {
            const WrappedHeading w = wrap(f, m.title, look.chapter.case_, kMatterTitleEm * body, Role::Chapter);
            return {style.chapter_sink / 100, kMatterEstimateEm * body + extra_lines(w)};
        }
        OpenerSpace operator()(const SectionHead::PicturePage&) const { return {}; }
        OpenerSpace operator()(const SectionHead::Plain&) const { return {}; }
    };
    return std::visit(Visitor{section, f, style, look, body}, section.head.value);
}

double draw_opener(Page& page, const Section& section, double left, const PageFrame& f) {
    const PrintStyle& style = section.style;
    const Look& look = style.look;
    const double body = f.body;
    const double sink_y = f.geometry.top + opener_space(section, f).sink * f.text_height;

    struct Visitor {
        Page& page;
        const Section& section;
        const PageFrame& f;
        const PrintStyle& style;
        const Look& look;
        double left;
        double body;
        double sink_y;

        double operator()(const SectionHead::Chapter& c) const {
            const ChapterStyle& ch = look.chapter;
            if (auto art = chapter_art_box(style.chapter_art, left, f)) page.pictures.push_back(std::move(*art));
            const bool sub = !c.subheading.empty();
            const ChapterHeadMetrics m =
                chapter_head_metrics(section.items, f.faces, body, c.heading, sub, style, f.text_width);
            const double gap = ch.opener_gap_em * body;
            const double ornament = chapter_ornament_height(style, body, f.ornaments);
            const double ornament_scale = style.chapter_ornament_scale * kChapterOrnamentScale;
            auto ornament_at = [&](double y) {
                place_ornament(page, ch.ornament, style.custom_ornaments.chapter, ornament_scale, f.ornaments, body,
                               left, f.text_width, y);
            };
            const bool above = ch.ornament_position == "above";

            double y = sink_y;
            if (above && ornament > 0) {
                ornament_at(y);
                y = sink_y + ornament + gap;
            }
            // The first baseline keeps the place of the unfitted size, so a shrunk heading keeps its top.
            const double size = ch.size_em * body;
            const WrappedHeading w = wrap(f, c.heading, ch.case_, size, Role::Chapter);
            double baseline = y + f.cap_ratio * size;
            for (std::size_t i = 0; i < w.lines.size(); ++i) {
                if (i > 0) baseline += kHeadingLineSpacing * w.size;
                set_heading_line(page, w.lines[i], w.size, ch.case_, Role::Chapter, f.faces, left, f.text_width,
                                 baseline, ch.align);
            }
            if (sub) {
                // A subheading wider than the text block runs on to further lines.
                baseline += kSubheadingDropEm * body;
                const double sub_size = kSubheadingSizeEm * body;
                const std::vector<std::string> lines = subheading_lines(f.faces, c.subheading, body, f.text_width);
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (i > 0) baseline += kHeadingLineSpacing * sub_size;
                    set_italic_line(page, f, lines[i], sub_size, left, baseline, ch.align == "left");
                }
            }
            y = baseline + m.subheading_gap + gap;
            if (!above && ornament > 0) {
                ornament_at(y);
                y += ornament + gap;
            }
            // Composition lowers the first line by a sunken initial's rise; taking it off here keeps
            // the line in place. A raised initial has none, so its line sits lower.
            return y - m.drop_rise;
        }
        double operator()(const SectionHead::Part& p) const {
            double y = sink_y;
            if (!p.text.empty()) {
                y = set_centred_block(page, p.text, look.part.size_em * body, look.part.case_, Role::Part, f.faces,
                                      left, f.text_width, sink_y) +
                    kPartFootEm * body;
            }
            return place_ornament(page, look.part.ornament, style.custom_ornaments.part,
                                  style.part_ornament_scale * kPartOrnamentScale, f.ornaments, body, left,
                                  f.text_width, y);
        }
        double operator()(const SectionHead::TitlePage& t) const {
            const TitlePageStyle& tp = look.title_page;
            const double y = set_centred_block(page, t.title, tp.title_size_em * body, tp.case_, Role::Title,
                                               f.faces, left, f.text_width, sink_y) +
                             kTitleFootEm * body;
            if (t.author.empty()) return y + body;
            const double size = kAuthorSizeEm * body;
            set_italic_line(page, f, t.author, size, left, y + size, false);
            return y + kAuthorFoot * size + body;
        }
        double operator()(const SectionHead::Matter& m) const {
            if ((m.kind && *m.kind == "blank") || m.title.empty()) return sink_y;
            return set_centred_block(page, m.title, kMatterTitleEm * body, look.chapter.case_, Role::Chapter,
                                     f.faces, left, f.text_width, sink_y) +
                   kMatterFootEm * body;
        }
        // A picture page shows its picture whole, as large as the page box allows.
        double operator()(const SectionHead::PicturePage& p) const {
            if (auto px = picture_size(f.pictures, p.name)) {
                const double s = std::min(f.geometry.width / px->width, f.geometry.height / px->height);
                const double w = px->width * s, h = px->height * s;
                page.pictures.push_back(
                    PicturePlacement{p.name, (f.geometry.width - w) / 2, (f.geometry.height - h) / 2, w, h});
            }
            return f.geometry.top;
        }
        double operator()(const SectionHead::Plain&) const { return f.geometry.top; }
    };
    return std::visit(Visitor{page, section, f, style, look, left, body, sink_y}, section.head.value);
}

}  // namespace typeset
