// Openers of sections: chapter art, ornaments, headings in their case, part, title and matter pages
// and full-page pictures.
#include "layout/opener.hh"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "layout/frames.hh"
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
// The least room between two things printed on an opener, in body sizes.
constexpr double kClearEm = 0.5;
// An opener too tall for its page gives up its sink, then shrinks its heading, never below the body
// size, until it leaves room for this many lines of text below it; the size is found to within a
// few thousandths of the range in this many halvings.
constexpr double kLinesBelowOpener = 2;
constexpr int kShrinkSteps = 10;
constexpr double kLeastAloneSize = 1;
// An opener fitted to its page leaves this little more room than its lines need, so that rounding in
// the sums of their heights never pushes the last of them to the next page.
constexpr double kFitSlack = 1e-6;

Style italic_body() { return Style{false, true, Role::Body}; }

// The chapter heading's capitals stand this far above its baseline, as a share of its size, in its own
// face: a heading in another face than the body's has capitals of its own height.
double heading_cap_ratio(const PageFrame& f) { return cap_height_ratio(f.faces, Role::Chapter); }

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

// The author's name on the title page, in lines within the measure: broken between words where it is
// too wide, and set smaller where a single word still is.
struct AuthorLines {
    double size = 0;
    std::vector<std::string> lines;
};

AuthorLines author_lines(const PageFrame& f, std::string_view author) {
    AuthorLines out{kAuthorSizeEm * f.body, {}};
    out.lines = wrap_words(f.faces, author, italic_body(), out.size, f.text_width);
    double widest = 0;
    for (const std::string& line : out.lines) widest = std::max(widest, shape(f.faces, line, italic_body(), out.size).width);
    if (widest > f.text_width && widest > 0) out.size *= std::max(0.0, f.text_width) / widest;
    return out;
}

double author_more_lines(const AuthorLines& a) {
    return a.lines.size() > 1 ? double(a.lines.size() - 1) * kHeadingLineSpacing * a.size : 0;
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

namespace {

const SectionHead::Chapter& chapter_of(const Section& section) {
    return std::get<SectionHead::Chapter>(section.head.value);
}

// The room the subheading's lines after its first take, at the measure.
double subheading_more_lines(const std::vector<std::string>& lines, double body) {
    return lines.size() > 1 ? double(lines.size() - 1) * kHeadingLineSpacing * kSubheadingSizeEm * body : 0;
}

struct ChapterFixed {
    double gap = 0;
    double ornament = 0;
    double subheading_gap = 0;
    double drop_rise = 0;
    double initial_lift = 0;
};

ChapterFixed chapter_fixed(const Section& section, const PageFrame& f) {
    const PrintStyle& style = section.style;
    const ChapterHeadMetrics m =
        chapter_head_metrics(section.items, f.faces, f.body, !chapter_of(section).subheading.empty(), style);
    return ChapterFixed{style.look.chapter.opener_gap_em * f.body,
                        chapter_ornament_height(style, f.body, f.text_width, f.ornaments), m.subheading_gap,
                        m.drop_rise, m.initial_lift};
}

// The lines an initial spans: a sunken one reaches down beside them, a raised one stands on the first.
std::size_t lines_beside_initial(const ChapterFixed& k, const PageFrame& f) {
    return f.pitch > 0 ? 1 + std::size_t(std::max(0.0, std::ceil(k.drop_rise / f.pitch - 1e-9))) : 1;
}

// The estimate T of an opener whose heading is set at `size`, wrapped as `heading`.
double chapter_estimate(const Section& section, const ChapterPlan& p, const ChapterFixed& k, const PageFrame& f) {
    const double body = f.body;
    const double extra = extra_lines(p.heading);
    // The first line takes its capitals' height: never less than the estimate counts, so the text
    // below an opener never gets more room than the opener leaves it.
    const double first = std::max(kHeadingEstimateShare, heading_cap_ratio(f)) * p.size;
    double t = k.gap + k.subheading_gap + first + extra;
    if (!chapter_of(section).subheading.empty())
        t += kSubheadingDropEm * body + subheading_more_lines(p.subheading, body);
    if (k.ornament > 0) t += k.ornament + k.gap;
    return t - k.drop_rise;
}

// The highest the opener may start: below chapter art that is not the page's background, and
// clear of a frame whose top the art has pushed down.
double opener_floor(const Section& section, const ChapterFixed& k, const PageFrame& f) {
    const PrintStyle& style = section.style;
    const double clear = kClearEm * f.body;
    double floor = f.geometry.top;
    if (style.chapter_art.placement != "fullPage") {
        if (auto art = chapter_art_box(style.chapter_art, f.geometry.inside, f)) {
            double reach = std::max(k.gap, clear);
            if (frames_heading(style.chapter_frame))
                reach = std::max(reach, clear + head_frame_margin(style.chapter_frame, f.body) +
                                             head_frame_outset(style.chapter_frame));
            floor = std::max(floor, art->y + art->height + reach);
        }
    }
    // A frame around a heading at the top of the opener stays within the text block: its box stands
    // its margin above the heading, and its lines and corners reach further out.
    if (frames_heading(style.chapter_frame) && !(style.look.chapter.ornament_position == "above" && k.ornament > 0))
        floor = std::max(floor, f.geometry.top + head_frame_margin(style.chapter_frame, f.body) +
                                    head_frame_outset(style.chapter_frame));
    // The frame keeps clear of the heading's ink, which round letters and accents carry above its
    // capitals.
    const double size = style.look.chapter.size_em * f.body;
    const double ink = heading_line_ink(chapter_of(section).heading, style.look.chapter.case_, size, Role::Chapter,
                                        f.faces).above;
    return std::max(floor, frame_top_reach(style, f) + clear + std::max(0.0, ink - heading_cap_ratio(f) * size));
}

// How far above the first line's baseline the ink of the section's initial reaches, its own face's
// outline and its drop counted; nothing without an initial.
std::optional<double> initial_ink_above(const Section& section, const PageFrame& f) {
    if (section.items.empty() || section.items.front().runs.empty()) return std::nullopt;
    const Fragment& initial = section.items.front().runs.front();
    if (initial.style.role != Role::Initial) return std::nullopt;
    return glyph_ink(f.faces, initial.style, initial.size.value_or(f.body), initial.shaped.glyphs()).above -
           initial.shift;
}

// The lowest ink of the heading, or of the subheading when there is one.
double heading_ink_bottom(const Section& section, const ChapterPlan& p, const ChapterPlace& at, const PageFrame& f) {
    const ChapterStyle& ch = section.style.look.chapter;
    if (!p.subheading.empty()) {
        const double size = kSubheadingSizeEm * f.body;
        return at.last_baseline + glyph_ink(f.faces, italic_body(), size,
                                            shape(f.faces, p.subheading.back(), italic_body(), size).glyphs)
                                      .below;
    }
    if (p.heading.lines.empty()) return at.last_baseline;
    return at.last_baseline +
           heading_line_ink(p.heading.lines.back(), ch.case_, p.heading.size, Role::Chapter, f.faces).below;
}

ChapterPlace place_with(const Section& section, const ChapterPlan& p, const ChapterFixed& k, const PageFrame& f) {
    const PrintStyle& style = section.style;
    const ChapterStyle& ch = style.look.chapter;
    const double body = f.body;
    const bool framed = frames_heading(style.chapter_frame);
    const double outset = framed ? head_frame_outset(style.chapter_frame) : 0;
    const double margin = head_frame_margin(style.chapter_frame, body);
    const double clear = kClearEm * body;
    const bool above = ch.ornament_position == "above" && k.ornament > 0;
    const bool below = ch.ornament_position != "above" && k.ornament > 0;

    ChapterPlace at;
    at.top = f.geometry.top + p.sink * f.text_height;
    double y = at.top, set = at.top;  // `set`: where the style alone would have it
    if (above) {
        at.ornament_above = y;
        y = set = at.top + k.ornament + k.gap;
        // A frame around the heading stays clear of the ornament above it.
        if (framed) y = std::max(y, at.top + k.ornament + clear + margin + outset);
    }
    at.heading_top = y;
    const double extra = extra_lines(p.heading);
    // The first baseline keeps the place of the unfitted size, so a shrunk heading keeps its top.
    at.first_baseline = y + heading_cap_ratio(f) * p.size;
    double last = at.first_baseline + extra;
    // A frame around the heading keeps as much room below its last line's descenders as above its
    // capitals, both measured from where the heading really stands.
    double bottom = last + kHeadDescentEm * p.size;
    if (!chapter_of(section).subheading.empty()) {
        const double more = kSubheadingDropEm * body + subheading_more_lines(p.subheading, body);
        last += more;
        bottom = last + kHeadDescentEm * kSubheadingSizeEm * body;
    }
    at.last_baseline = last;
    at.box_top = y - margin;
    at.box_bottom = bottom + margin;

    const double after = last + k.subheading_gap + k.gap;
    y = after;
    set += after - at.heading_top;
    // Below a frame around the heading, the ornament or the text keeps clear of its bottom line; the
    // text (and a raised initial, whose top is the flow's) by as much as the heading keeps above.
    if (framed) y = std::max(y, at.box_bottom + outset + (below ? clear : kHeadMarginEm * body));
    if (below) {
        at.ornament_below = y;
        y += k.ornament + k.gap;
        set += k.ornament + k.gap;
    }
    // The gap runs from the heading's baseline to the top of the body's letters; an initial's own ink
    // may stand higher (a raised initial in a taller face, a quotation mark), and the heading's
    // descenders lower. The initial keeps clear of what stands above it: the ornament, the frame's line,
    // or the heading's ink.
    if (auto above = initial_ink_above(section, f)) {
        const double top = y - k.drop_rise + f.ascent + k.initial_lift - *above;
        const double over = below    ? *at.ornament_below + k.ornament + clear
                            : framed ? at.box_bottom + outset + kHeadMarginEm * body
                                     : heading_ink_bottom(section, p, at, f) + clear;
        y += std::max(0.0, over - top);
    }
    at.flow = y - k.drop_rise;
    at.pushed = y - set;
    return at;
}

}  // namespace

ChapterPlan plan_chapter(const Section& section, const PageFrame& f) {
    const SectionHead::Chapter& c = chapter_of(section);
    const PrintStyle& style = section.style;
    const ChapterStyle& ch = style.look.chapter;
    const double body = f.body, H = f.text_height;
    const ChapterFixed k = chapter_fixed(section, f);
    // A frame around the heading keeps its side rules, and the corners drawn inside them, as clear of
    // the longest line as of the heading's top.
    const double measure = frames_heading(style.chapter_frame)
                               ? std::max(0.0, f.text_width - 2 * head_frame_side(style.chapter_frame, body))
                               : f.text_width;
    const std::vector<std::string> subheading = subheading_lines(f.faces, c.subheading, body, measure);
    // A frame that cannot keep clear of the foot of the text block takes room from the page's text.
    const double foot = frame_foot_intrusion(style, f);

    auto plan_at = [&](double sink, double size) {
        ChapterPlan p;
        p.sink = sink;
        p.size = size;
        p.measure = measure;
        p.heading = wrap_heading(c.heading, ch.case_, size, Role::Chapter, f.faces, measure);
        p.subheading = subheading;
        p.estimate = chapter_estimate(section, p, k, f);
        p.estimate += place_with(section, p, k, f).pushed + foot;
        return p;
    };
    // The room the opener takes from the top of the text block, with the text's first lines or alone.
    // A sunken initial needs one line more than it spans: keeping a paragraph's last two lines together
    // may take one line from the foot, never one from beside the initial. A raised initial sets its
    // line lower by its extra height; a sunken one takes that back above the line.
    const std::size_t beside = lines_beside_initial(k, f);
    const double lines = std::max(kLinesBelowOpener, double(beside > 1 ? beside + 1 : beside)) + double(f.more_lines);
    const double text_tail = f.pitch * (lines - 1) + f.ascent + (k.initial_lift - k.drop_rise);
    auto tail_of = [&](bool alone) { return alone ? -k.gap : text_tail; };
    auto fits = [&](const ChapterPlan& p, bool alone) {
        return p.sink * H + p.estimate + k.drop_rise + tail_of(alone) + kFitSlack <= H;
    };

    const double floor_sink = H > 0 ? std::max(0.0, (opener_floor(section, k, f) - f.geometry.top) / H) : 0;
    const double sink = std::max(style.chapter_sink / 100, floor_sink);
    const double size = ch.size_em * body;
    ChapterPlan plan = plan_at(sink, size);
    if (fits(plan, false) || !(H > 0)) return plan;

    // Too tall: the sink goes first, then the heading shrinks; only when even the smallest heading
    // leaves no room for text does the text begin on the next page.
    const double least = std::min(size, body);
    for (bool alone : {false, true}) {
        ChapterPlan high = plan_at(floor_sink, size);
        high.alone = alone;
        if (fits(high, alone)) {
            const double room = (H - high.estimate - k.drop_rise - tail_of(alone) - kFitSlack) / H;
            ChapterPlan p = plan_at(std::clamp(room, floor_sink, sink), size);
            p.alone = alone;
            return p;
        }
        // The largest size that fits, found by halving the range between the least and the style's.
        // Alone on its page, a heading goes below the body size rather than past the foot.
        const double smallest = alone ? std::min(size, kLeastAloneSize) : least;
        ChapterPlan best = plan_at(floor_sink, smallest);
        if (!fits(best, alone)) continue;
        double low = smallest, high_size = size;
        for (int step = 0; step < kShrinkSteps; ++step) {
            const double middle = (low + high_size) / 2;
            ChapterPlan p = plan_at(floor_sink, middle);
            if (fits(p, alone)) {
                low = middle;
                best = std::move(p);
            } else {
                high_size = middle;
            }
        }
        best.alone = alone;
        return best;
    }
    plan = plan_at(floor_sink, least);
    plan.alone = true;
    return plan;
}

ChapterPlace place_chapter(const Section& section, const ChapterPlan& p, const PageFrame& f) {
    return place_with(section, p, chapter_fixed(section, f), f);
}

HeadSpan head_span(const Section& section, const ChapterPlan& p, double left, const PageFrame& f) {
    const SectionHead::Chapter& c = chapter_of(section);
    const ChapterStyle& ch = section.style.look.chapter;
    const double body = f.body, w = f.text_width;
    // A heading on one line counts at its nominal size; a wrapped one by its widest line.
    double width = heading_width(c.heading, ch.case_, p.size, Role::Chapter, f.faces);
    if (p.heading.lines.size() > 1) {
        width = 0;
        for (const std::string& line : p.heading.lines)
            width = std::max(width, heading_width(line, ch.case_, p.heading.size, Role::Chapter, f.faces));
    }
    for (const std::string& line : p.subheading)
        width = std::max(width, shape(f.faces, line, italic_body(), kSubheadingSizeEm * body).width);
    // A text block too narrow for the least half width takes the whole width. The frame's outermost
    // line stays within the text block, which may reach the printer's safe edge.
    const ChapterFrame& frame = section.style.chapter_frame;
    const double widest = std::max(0.0, w / 2 - (frames_heading(frame) ? head_frame_outset(frame) : 0));
    const double half = widest < kHeadMinHalfEm * body
                            ? widest
                            : std::clamp(width / 2 + kHeadPadEm * body, kHeadMinHalfEm * body, widest);
    HeadSpan span;
    if (ch.align == "left") {
        // A flush-left heading keeps its box at the text block's left edge, and stands in it with
        // the same room on either side as a centred one.
        const double edge = w / 2 - half;  // the frame's own reach outside its box, when it is full width
        span.x0 = left + std::min(edge, frames_heading(frame) ? head_frame_outset(frame) : 0.0);
        span.x1 = span.x0 + 2 * half;
        span.text_x = std::max(span.x0, span.x0 + half - width / 2);
    } else {
        span.x0 = left + w / 2 - half;
        span.x1 = left + w / 2 + half;
        span.text_x = left;
    }
    return span;
}

std::size_t initial_lines(const Section& section, const PageFrame& f) {
    if (!std::holds_alternative<SectionHead::Chapter>(section.head.value) || section.items.empty() ||
        section.items.front().runs.empty() || section.items.front().runs.front().style.role != Role::Initial)
        return 0;
    return lines_beside_initial(chapter_fixed(section, f), f);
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
        OpenerSpace operator()(const SectionHead::Chapter&) const {
            const ChapterPlan plan = plan_chapter(section, f);
            return {plan.sink, plan.estimate, plan.alone};
        }
        OpenerSpace operator()(const SectionHead::Part& p) const {
            const WrappedHeading w = wrap(f, p.text, look.part.case_, look.part.size_em * body, Role::Part);
            return {look.part.space_above_pct / 100, (look.part.size_em + kPartFootEm) * body + extra_lines(w)};
        }
        OpenerSpace operator()(const SectionHead::TitlePage& t) const {
            const double size = look.title_page.title_size_em * body;
            const WrappedHeading w = wrap(f, t.title, look.title_page.case_, size, Role::Title);
            const double author = t.author.empty() ? 0 : author_more_lines(author_lines(f, t.author));
            return {look.title_page.space_above_pct / 100,
                    (look.title_page.title_size_em + kTitleEstimateEm) * body + extra_lines(w) + author};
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

namespace {

// The chapter's heading lines, then its subheading, wrapped as planned; the last baseline set.
double set_chapter_heading(Page& page, const Section& section, const SectionHead::Chapter& c,
                           const ChapterPlan& plan, double first_baseline, double left, const PageFrame& f) {
    const PrintStyle& style = section.style;
    const ChapterStyle& ch = style.look.chapter;
    // Inside a frame, a flush-left heading stands where its box does.
    const bool flush_left = ch.align == "left";
    const double x = flush_left && frames_heading(style.chapter_frame) ? head_span(section, plan, left, f).text_x
                                                                        : left;
    double baseline = first_baseline;
    for (std::size_t i = 0; i < plan.heading.lines.size(); ++i) {
        if (i > 0) baseline += kHeadingLineSpacing * plan.heading.size;
        set_heading_line(page, plan.heading.lines[i], plan.heading.size, ch.case_, Role::Chapter, f.faces,
                         flush_left ? x : left, f.text_width, baseline, ch.align);
    }
    if (!c.subheading.empty()) {
        // A subheading wider than the measure runs on to further lines.
        baseline += kSubheadingDropEm * f.body;
        const double sub_size = kSubheadingSizeEm * f.body;
        for (std::size_t i = 0; i < plan.subheading.size(); ++i) {
            if (i > 0) baseline += kHeadingLineSpacing * sub_size;
            set_italic_line(page, f, plan.subheading[i], sub_size, flush_left ? x : left, baseline, flush_left);
        }
    }
    return baseline;
}

// Chapter art, the ornament above or below, the heading and subheading; returns where the flow starts.
double draw_chapter_opener(Page& page, const Section& section, const SectionHead::Chapter& c, double left,
                           const PageFrame& f) {
    const PrintStyle& style = section.style;
    if (auto art = chapter_art_box(style.chapter_art, left, f)) page.pictures.push_back(std::move(*art));
    const ChapterPlan plan = plan_chapter(section, f);
    const ChapterPlace at = place_chapter(section, plan, f);
    const double ornament_scale = style.chapter_ornament_scale * kChapterOrnamentScale;
    // Beside a flush-left heading, the ornament starts where the heading does.
    const bool flush_left = style.look.chapter.align == "left";
    const double heading_x =
        flush_left && frames_heading(style.chapter_frame) ? head_span(section, plan, left, f).text_x : left;
    auto ornament_at = [&](double y) {
        const std::size_t before = page.ornaments.size();
        place_ornament(page, style.look.chapter.ornament, style.custom_ornaments.chapter, ornament_scale,
                       f.ornaments, f.body, left, f.text_width, y);
        if (!flush_left || page.ornaments.size() == before) return;
        OrnamentPlacement& placed = page.ornaments.back();
        const double width = f.text_width - 2 * (placed.x - left);  // it was centred in the text block
        placed.x = std::max(left, std::min(heading_x, left + f.text_width - width));
    };
    if (at.ornament_above) ornament_at(*at.ornament_above);
    set_chapter_heading(page, section, c, plan, at.first_baseline, left, f);
    if (at.ornament_below) ornament_at(*at.ornament_below);
    // Composition lowers the first line by a sunken initial's rise; taking it off here keeps the line
    // in place. A raised initial has none, so its line sits lower.
    return at.flow;
}

double draw_part_opener(Page& page, const Section& section, const SectionHead::Part& p, double left,
                        const PageFrame& f, double sink_y) {
    const PrintStyle& style = section.style;
    const PartStyle& part = style.look.part;
    double y = sink_y;
    if (!p.text.empty()) {
        y = set_centred_block(page, p.text, part.size_em * f.body, part.case_, Role::Part, f.faces, left,
                              f.text_width, sink_y) +
            kPartFootEm * f.body;
    }
    return place_ornament(page, part.ornament, style.custom_ornaments.part,
                          style.part_ornament_scale * kPartOrnamentScale, f.ornaments, f.body, left, f.text_width,
                          y);
}

double draw_title_page(Page& page, const Section& section, const SectionHead::TitlePage& t, double left,
                       const PageFrame& f, double sink_y) {
    const TitlePageStyle& tp = section.style.look.title_page;
    const double body = f.body;
    const double y = set_centred_block(page, t.title, tp.title_size_em * body, tp.case_, Role::Title, f.faces,
                                       left, f.text_width, sink_y) +
                     kTitleFootEm * body;
    if (t.author.empty()) return y + body;
    const AuthorLines author = author_lines(f, t.author);
    double baseline = y + author.size;
    for (std::size_t i = 0; i < author.lines.size(); ++i) {
        if (i > 0) baseline += kHeadingLineSpacing * author.size;
        set_italic_line(page, f, author.lines[i], author.size, left, baseline, false);
    }
    return y + kAuthorFoot * author.size + author_more_lines(author) + body;
}

double draw_matter_opener(Page& page, const Section& section, const SectionHead::Matter& m, double left,
                          const PageFrame& f, double sink_y) {
    if ((m.kind && *m.kind == "blank") || m.title.empty()) return sink_y;
    return set_centred_block(page, m.title, kMatterTitleEm * f.body, section.style.look.chapter.case_,
                             Role::Chapter, f.faces, left, f.text_width, sink_y) +
           kMatterFootEm * f.body;
}

// A picture page shows its picture whole, as large as the page box allows.
double draw_picture_page(Page& page, const SectionHead::PicturePage& p, const PageFrame& f) {
    if (auto px = picture_size(f.pictures, p.name)) {
        const double s = std::min(f.geometry.width / px->width, f.geometry.height / px->height);
        const double w = px->width * s, h = px->height * s;
        page.pictures.push_back(
            PicturePlacement{p.name, (f.geometry.width - w) / 2, (f.geometry.height - h) / 2, w, h});
    }
    return f.geometry.top;
}

}  // namespace

double draw_opener(Page& page, const Section& section, double left, const PageFrame& f) {
    struct Visitor {
        Page& page;
        const Section& section;
        const PageFrame& f;
        double left;
        // Only the heads below start at their sink; a chapter plans its own opener.
        double sink_y() const { return f.geometry.top + opener_space(section, f).sink * f.text_height; }
        double operator()(const SectionHead::Chapter& c) const {
            return draw_chapter_opener(page, section, c, left, f);
        }
        double operator()(const SectionHead::Part& p) const {
            return draw_part_opener(page, section, p, left, f, sink_y());
        }
        double operator()(const SectionHead::TitlePage& t) const {
            return draw_title_page(page, section, t, left, f, sink_y());
        }
        double operator()(const SectionHead::Matter& m) const {
            return draw_matter_opener(page, section, m, left, f, sink_y());
        }
        double operator()(const SectionHead::PicturePage& p) const { return draw_picture_page(page, p, f); }
        double operator()(const SectionHead::Plain&) const { return f.geometry.top; }
    };
    return std::visit(Visitor{page, section, f, left}, section.head.value);
}

}  // namespace typeset
