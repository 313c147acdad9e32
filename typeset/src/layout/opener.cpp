// Openers of sections, set as single centred heading lines.
#include "layout/opener.hh"

#include <algorithm>
#include <string_view>

namespace typeset {
namespace {

// The subheading sits this far below the heading's baseline, at this size.
constexpr double kSubheadingDropEm = 2.7;
constexpr double kSubheadingSizeEm = 1.1;
// Matter titles are set a little larger than the body.
constexpr double kMatterTitleEm = 1.3;
constexpr double kAuthorSizeEm = 1.2;

struct Opener {
    Page& page;
    const PageFrame& frame;
    double left;

    // One line centred in the text block, or flush left; returns its width.
    double line(std::string_view text, Style style, double size, double baseline, bool flush_left = false) {
        if (text.empty()) return 0;
        ShapedRun shaped = shape(frame.faces, text, style, size);
        double x = flush_left ? left : left + (frame.text_width - shaped.width) / 2;
        GlyphRun run;
        run.glyphs = std::move(shaped.glyphs);
        run.advances = std::move(shaped.advances);
        run.clusters = std::move(shaped.clusters);
        run.width = shaped.width;
        run.text = std::string(text);
        run.x = x;
        run.y = baseline;
        run.size = size;
        run.style = style;
        const double width = run.width;
        page.runs.push_back(std::move(run));
        return width;
    }
};

Style role_style(Role role, bool italic = false) {
    Style s;
    s.bold = false;
    s.italic = italic;
    s.role = role;
    return s;
}

double subheading_gap(const PageFrame& f, bool has_subheading) {
    return has_subheading ? descender_ratio(f.faces) * f.body * kSubheadingSizeEm : 0;
}

// How far a sunken initial on the first line reaches below that line's cap height.
double drop_rise(const Section& s, const PageFrame& f) {
    if (s.style.look.chapter.drop_cap == "raised" || s.items.empty()) return 0;
    const FlowItem& first = s.items.front();
    return first.initial_size ? f.cap_ratio * (*first.initial_size - f.body) : 0;
}

}  // namespace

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
            double t = look.chapter.opener_gap_em * body + subheading_gap(f, sub) +
                       0.65 * look.chapter.size_em * body + (sub ? kSubheadingDropEm * body : 0) -
                       drop_rise(section, f);
            return {style.chapter_sink / 100, t};
        }
        OpenerSpace operator()(const SectionHead::Part&) const {
            return {look.part.space_above_pct / 100, (look.part.size_em + 1.6) * body};
        }
        OpenerSpace operator()(const SectionHead::TitlePage&) const {
            return {look.title_page.space_above_pct / 100, (look.title_page.title_size_em + 3.0) * body};
        }
        OpenerSpace operator()(const SectionHead::Matter&) const { return {style.chapter_sink / 100, 3.4 * body}; }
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
    Opener o{page, f, left};

    struct Visitor {
        Opener& o;
        const Section& section;
        const PageFrame& f;
        const PrintStyle& style;
        const Look& look;
        double body;
        double sink_y;

        double operator()(const SectionHead::Chapter& c) const {
            const double size = look.chapter.size_em * body;
            const bool left_aligned = look.chapter.align == "left";
            double baseline = sink_y + f.cap_ratio * size;
            o.line(c.heading, role_style(Role::Chapter), size, baseline, left_aligned);
            if (!c.subheading.empty()) {
                baseline += kSubheadingDropEm * body;
                o.line(c.subheading, role_style(Role::Body, true), kSubheadingSizeEm * body, baseline, left_aligned);
            }
            const double y = baseline + subheading_gap(f, !c.subheading.empty()) + look.chapter.opener_gap_em * body;
            return y - drop_rise(section, f);
        }
        double operator()(const SectionHead::Part& p) const {
            if (p.text.empty()) return sink_y;
            const double size = look.part.size_em * body;
            o.line(p.text, role_style(Role::Part), size, sink_y + size);
            return sink_y + 1.4 * size + 1.6 * body;
        }
        double operator()(const SectionHead::TitlePage& t) const {
            const double size = look.title_page.title_size_em * body;
            o.line(t.title, role_style(Role::Title), size, sink_y + size);
            const double y = sink_y + 1.4 * size + 1.5 * body;
            if (t.author.empty()) return y + body;
            o.line(t.author, role_style(Role::Body, true), kAuthorSizeEm * body, y + kAuthorSizeEm * body);
            return y + 1.4 * kAuthorSizeEm * body + body;
        }
        double operator()(const SectionHead::Matter& m) const {
            if ((m.kind && *m.kind == "blank") || m.title.empty()) return sink_y;
            const double size = kMatterTitleEm * body;
            o.line(m.title, role_style(Role::Chapter), size, sink_y + size);
            return sink_y + 1.4 * size + 1.6 * body;
        }
        // A picture page shows its picture whole, as large as the page box allows.
        double operator()(const SectionHead::PicturePage& p) const {
            if (auto px = picture_size(f.pictures, p.name)) {
                const double s = std::min(f.geometry.width / px->width, f.geometry.height / px->height);
                const double w = px->width * s, h = px->height * s;
                o.page.pictures.push_back(PicturePlacement{p.name, (f.geometry.width - w) / 2,
                                                           (f.geometry.height - h) / 2, w, h});
            }
            return f.geometry.top;
        }
        double operator()(const SectionHead::Plain&) const { return f.geometry.top; }
    };
    return std::visit(Visitor{o, section, f, style, look, body, sink_y}, section.head.value);
}

}  // namespace typeset
