// Frames of chapter openers and their corner ornaments.
#include "layout/frames.hh"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "layout/heading.hh"

namespace typeset {
namespace {

constexpr double kPointsPerInch = 72;

// A text-block frame stands half the narrowest margin outside the text block, within these bounds
// in inches.
constexpr double kInsetMin = 0.12;
constexpr double kInsetMax = 0.3;

// A double line's outer stroke is this much heavier; the second line stands this far from the first.
constexpr double kDoubleStroke = 2.2;
constexpr double kDoubleFrameStep = 4.5;
constexpr double kDoubleHeadStep = 3.5;
// Two strokes drawn side by side keep at least one weight of white between them, so a heavy weight
// neither closes them into one line nor leaves a hairline of white between them.
constexpr double kLeastWhite = 1;

// The folio keeps this much of its own size clear on either side when it breaks a frame line.
constexpr double kFolioClearance = 0.6;
// The least room between text and a frame's line, in body sizes.
constexpr double kTextClearEm = 0.5;
// A frame piece no longer than this is a dot, left out whole where the folio stands.
constexpr double kDotMost = 4;

// Dots: side and pitch in weights. A hair-thin weight spreads at most this many dots along an edge,
// far more than print can tell apart, so it cannot make the page endless.
constexpr double kDotSide = 1.3;
constexpr double kDotPitch = 4;
constexpr double kMaxDotsPerEdge = 100000;

// Corner ornaments: arm lengths and insets from the corner, in points.
constexpr double kOuterArm = 26;
constexpr double kInnerInset = 4;
constexpr double kInnerArm = 20;
constexpr double kThirdInset = 7.5;
constexpr double kThirdArm = 14;
constexpr double kWedgeLeg = 20.8;

double finite_weight(double weight) { return std::isfinite(weight) ? std::max(weight, 0.0) : 0.0; }

// The distance between the lines of a double rule: the outer stroke 2.2 weights, the inner one.
double double_step(double base, double w) { return std::max(base, (kDoubleStroke / 2 + kLeastWhite + 0.5) * w); }
double double_frame_step(double w) { return double_step(kDoubleFrameStep, finite_weight(w)); }
double double_head_step(double w) { return double_step(kDoubleHeadStep, finite_weight(w)); }
// The insets of a corner's inner Ls: the outer L is two weights thick, centred on the box's lines.
double inner_inset(double w) { return std::max(kInnerInset, (1 + kLeastWhite + 0.5) * finite_weight(w)); }
double third_inset(double w) { return std::max(kThirdInset, inner_inset(w) + (1 + kLeastWhite) * finite_weight(w)); }

void rect(Page& page, double x, double y, double w, double h) { page.rects.push_back(FilledRect{x, y, w, h}); }

bool frames_text_block(const std::string& kind) {
    return kind.rfind("frame", 0) == 0 || kind.rfind("corners", 0) == 0;
}

double stroke_of(const ChapterFrame& frame) {
    if (frame.style == "frameDouble") return kDoubleStroke * frame.weight;
    if (frame.style == "frameDotted") return kDotSide * frame.weight;
    // A wedge's strips are never thinner than a point, and the first is centred on the box's line.
    if (frame.style == "cornersWedge") return std::max(frame.weight, std::max(frame.weight, 1.0) / 2);
    return frame.weight;
}

// How far inwards from the lines of its box a frame around the text block draws, where the text
// block's column begins `side_gap` inside the box's sides: a wedge reaches down the column only as
// far as its slope comes within the text's clearance of it.
double inner_reach(const ChapterFrame& frame, double side_gap, double clear) {
    const std::string& k = frame.style;
    const double w = finite_weight(frame.weight);
    if (k == "frameDouble") return double_frame_step(w) + w / 2;
    if (k == "frameDotted") return kDotSide * w;
    if (k == "cornersBracket") return std::max(w, inner_inset(w) + w / 2);
    if (k == "cornersStepped") return third_inset(w) + w / 2;
    if (k == "cornersWedge") {
        const double h = std::max(w, 1.0);
        return std::max(0.0, kWedgeLeg - std::max(0.0, side_gap - clear)) + h / 2;
    }
    if (k == "frame") return w / 2;
    return 0;
}

// Leaves the frame's pieces from `first` on out where they would cross the folio: a line is cut
// across, a dot left out.
void clear_folio(Page& page, std::size_t first, const FolioClear& c) {
    std::vector<FilledRect> kept(page.rects.begin(), page.rects.begin() + std::ptrdiff_t(first));
    for (std::size_t i = first; i < page.rects.size(); ++i) {
        const FilledRect r = page.rects[i];
        const bool crosses = r.x < c.x1 && r.x + r.width > c.x0 && r.y < c.y1 && r.y + r.height > c.y0;
        if (!crosses) {
            kept.push_back(r);
        } else if (std::max(r.width, r.height) <= kDotMost) {
            continue;
        } else if (r.width >= r.height) {
            if (c.x0 > r.x) kept.push_back(FilledRect{r.x, r.y, c.x0 - r.x, r.height});
            if (r.x + r.width > c.x1) kept.push_back(FilledRect{c.x1, r.y, r.x + r.width - c.x1, r.height});
        } else {
            if (c.y0 > r.y) kept.push_back(FilledRect{r.x, r.y, r.width, c.y0 - r.y});
            if (r.y + r.height > c.y1) kept.push_back(FilledRect{r.x, c.y1, r.width, r.y + r.height - c.y1});
        }
    }
    page.rects = std::move(kept);
}

// One horizontal line of a ruled frame, left open where gaps apply. It reaches half the weight past
// the box's sides, so that it meets the side lines square at the corners.
void ruled_line(Page& page, double y, double x0, double x1, double weight, std::vector<FolioGap> gaps) {
    x0 -= weight / 2;
    x1 += weight / 2;
    std::sort(gaps.begin(), gaps.end(), [](const FolioGap& a, const FolioGap& b) { return a.from < b.from; });
    double cursor = x0;
    for (const FolioGap& g : gaps) {
        if (g.from > cursor) rect(page, cursor, y - weight / 2, g.from - cursor, weight);
        cursor = std::max(cursor, g.to);
    }
    if (x1 > cursor) rect(page, cursor, y - weight / 2, x1 - cursor, weight);
}

// Dots from `from` to `to`, `pitch` apart; the count is worked out first, so rounding never adds
// or loses a dot and the loop always ends.
template <typename Place>
void dots_along(double from, double to, double pitch, Place place) {
    if (!(to >= from) || !std::isfinite(to - from)) return;
    double count = std::floor((to - from) / pitch);
    if (!(count <= kMaxDotsPerEdge)) {
        count = kMaxDotsPerEdge;
        pitch = (to - from) / count;
    }
    for (double k = 0; k <= count; ++k) place(from + k * pitch);
}

// An L at one corner: (cx, cy) is the corner point on the box lines, (dx, dy) points inwards.
void corner_l(Page& page, double cx, double cy, int dx, int dy, double inset, double arm, double thick) {
    const double x = cx + dx * inset, y = cy + dy * inset;
    // The horizontal arm is centred on the line y and reaches half its thickness past the corner, so
    // the two arms join square; the vertical one is centred on the line x.
    rect(page, dx > 0 ? x - thick / 2 : x - arm, y - thick / 2, arm + thick / 2, thick);
    rect(page, x - thick / 2, dy > 0 ? y : y - arm, thick, arm);
}

void corner_wedge(Page& page, double cx, double cy, int dx, int dy, double weight) {
    const double h = std::max(weight, 1.0);
    for (double k = 0; k * h < kWedgeLeg; ++k) {
        const double length = kWedgeLeg - k * h;
        const double line = cy + dy * k * h;
        rect(page, dx > 0 ? cx : cx - length, line - h / 2, length, h);
    }
}

}  // namespace

bool frames_heading(const ChapterFrame& frame) {
    const std::string& k = frame.style;
    return k == "headBox" || k == "headDouble" || k == "headRules" || k == "headDotted" || k == "headCorners";
}

double head_frame_outset(const ChapterFrame& frame) {
    const double w = finite_weight(frame.weight);
    if (frame.style == "headDouble") return double_head_step(w) + kDoubleStroke * w / 2;
    if (frame.style == "headCorners") return w;  // the outer arms are two weights thick
    if (frame.style == "headDotted") return kDotSide * w;  // dots stand right of and below their place
    return w / 2;
}

double head_frame_inner_reach(const ChapterFrame& frame) {
    const double w = finite_weight(frame.weight);
    if (frame.style == "headCorners") return inner_inset(w) + w / 2;  // the inner L of each corner
    return w / 2;
}

double head_frame_margin(const ChapterFrame& frame, double body) {
    return std::max(kHeadMarginEm * body, head_frame_inner_reach(frame) + kTextClearEm * body);
}

double head_frame_side(const ChapterFrame& frame, double body) {
    return std::max(kHeadMarginEm * body + head_frame_inner_reach(frame),
                    head_frame_outset(frame) + head_frame_margin(frame, body));
}

double frame_side_room(const ChapterFrame& frame, double body) {
    if (!frames_text_block(frame.style)) return 0;
    const double w = finite_weight(frame.weight);
    const double clear = kTextClearEm * (std::isfinite(body) ? std::max(body, 0.0) : 0.0);
    const double stroke = stroke_of(ChapterFrame{frame.style, w, ""});
    // A wedge's slope comes nearer the column the closer the column stands: the gap g where it just
    // keeps its clearance solves g = clear + (leg - (g - clear)) + strip / 2.
    if (frame.style == "cornersWedge") return stroke + clear + (kWedgeLeg + std::max(w, 1.0) / 2) / 2;
    return stroke + clear + inner_reach(frame, 0, clear);
}

Box head_box(const Section& s, const PagePlace& place, const PageFrame& f) {
    const ChapterPlan plan = plan_chapter(s, f);
    const ChapterPlace at = place_chapter(s, plan, f);
    const HeadSpan span = head_span(s, plan, place.left, f);
    return Box{span.x0, at.box_top, span.x1, at.box_bottom};
}

Box frame_box(const PrintStyle& style, double stroke, const PagePlace& place, const PageFrame& f) {
    const PageGeometry& g = f.geometry;
    const Margins& m = style.page.margins;
    const double narrowest = std::min({g.inside / kPointsPerInch, m.outside, m.top, m.bottom});
    double inset = std::clamp(narrowest / 2, kInsetMin, kInsetMax) * kPointsPerInch;
    // Text keeps clear of the frame's innermost line; a descender below the last line counts.
    const double text_clear = kTextClearEm * f.body;
    const double clear = text_clear + inner_reach(style.chapter_frame, inset, text_clear);
    if (!std::isnan(clear)) inset = std::max(inset, clear);
    const double foot = std::max(inset, clear + descender_ratio(f.faces) * f.body);
    const double bleed_width = g.width - g.trim_width;
    // The bleed lies at the outer edge: right of a right-hand page, left of a left-hand one.
    const bool bleed_right = place.right_hand;
    const double safe = safe_edge(g), head_bleed = bleed_top(g);
    Box b{
        std::max(place.left - inset, stroke + safe + (bleed_right ? 0 : bleed_width)),
        std::max(g.top - inset, head_bleed + stroke + safe),
        std::min(place.left + f.text_width + inset, g.width - stroke - safe - (bleed_right ? bleed_width : 0)),
        std::min(g.height - g.bottom + foot, g.height - head_bleed - stroke - safe),
    };
    // Chapter art across the top of the page pushes the frame's top below it.
    if (style.chapter_art.placement != "fullPage") {
        if (auto art = chapter_art_box(style.chapter_art, place.left, f)) {
            const double room = kTextClearEm * f.body + stroke / 2;
            const bool crosses = art->y < b.y0 + room && art->y + art->height > b.y0 - room && art->x < b.x1 &&
                                 art->x + art->width > b.x0;
            if (crosses) b.y0 = art->y + art->height + room;
        }
    }
    return b;
}

double frame_foot_intrusion(const PrintStyle& style, const PageFrame& f) {
    if (!frames_text_block(style.chapter_frame.style)) return 0;
    const PagePlace place{f.geometry.inside, true, true, true, 0, ""};
    const Box b = frame_box(style, stroke_of(style.chapter_frame), place, f);
    const double line = b.y1 - inner_reach(style.chapter_frame, place.left - b.x0, kTextClearEm * f.body);
    const double text = f.geometry.height - f.geometry.bottom + descender_ratio(f.faces) * f.body;
    const double intrusion = text + kTextClearEm * f.body - line;
    return intrusion > 0 ? intrusion : 0;
}

double frame_top_reach(const PrintStyle& style, const PageFrame& f) {
    if (!frames_text_block(style.chapter_frame.style)) return -std::numeric_limits<double>::infinity();
    const PagePlace place{f.geometry.inside, true, true, true, 0, ""};
    const Box b = frame_box(style, stroke_of(style.chapter_frame), place, f);
    return b.y0 + inner_reach(style.chapter_frame, place.left - b.x0, kTextClearEm * f.body);
}

bool near_frame_corner(const PrintStyle& style, const PagePlace& place, const FolioClear& c, const PageFrame& f) {
    if (!frames_text_block(style.chapter_frame.style)) return false;
    const double stroke = stroke_of(style.chapter_frame);
    const Box b = frame_box(style, stroke, place, f);
    // The longest corner arm, and the stroke's own half beyond the line.
    const double reach = kOuterArm + stroke;
    for (const double x : {b.x0, b.x1})
        for (const double y : {b.y0, b.y1})
            if (c.x0 < x + reach && c.x1 > x - reach && c.y0 < y + reach && c.y1 > y - reach) return true;
    return false;
}

std::vector<FolioGap> folio_gaps(const PrintStyle& style, const PagePlace& place, const PageFrame& f) {
    if (!style.drop_folio) return {};
    auto spot = folio_spot(style, place, f, true);
    if (!spot) return {};
    const double clearance = kFolioClearance * kFurnitureSizeEm * f.body;
    // A folio at the head that moved to the foot opens the bottom line.
    const double y = spot->baseline < f.geometry.top ? f.geometry.top : f.geometry.height;
    return {FolioGap{y, spot->x - clearance, spot->x + spot->number.width + clearance}};
}

void draw_ruled_frame(Page& page, const Box& b, double weight, const std::vector<FolioGap>& gaps) {
    std::vector<FolioGap> top, bottom;
    for (const FolioGap& g : gaps) {
        if (g.y < b.y0 + 1) top.push_back(g);
        if (g.y > b.y1 - 1) bottom.push_back(g);
    }
    ruled_line(page, b.y0, b.x0, b.x1, weight, std::move(top));
    ruled_line(page, b.y1, b.x0, b.x1, weight, std::move(bottom));
    rect(page, b.x0 - weight / 2, b.y0, weight, b.y1 - b.y0);
    rect(page, b.x1 - weight / 2, b.y0, weight, b.y1 - b.y0);
}

void draw_dotted_frame(Page& page, const Box& b, double weight) {
    if (!(weight > 0) || !std::isfinite(weight)) return;
    const double d = kDotSide * weight, pitch = kDotPitch * weight;
    dots_along(b.x0, b.x1, pitch, [&](double x) {
        rect(page, x, b.y0 - d / 2, d, d);
        rect(page, x, b.y1 - d / 2, d, d);
    });
    dots_along(b.y0, b.y1, pitch, [&](double y) {
        rect(page, b.x0, y - d / 2, d, d);
        rect(page, b.x1, y - d / 2, d, d);
    });
}

void draw_corners(Page& page, const Box& b, double weight, CornerMode mode) {
    struct Corner {
        double x, y;
        int dx, dy;
    };
    const Corner corners[] = {{b.x0, b.y0, 1, 1}, {b.x1, b.y0, -1, 1}, {b.x0, b.y1, 1, -1}, {b.x1, b.y1, -1, -1}};
    for (const Corner& c : corners) {
        if (mode == CornerMode::Wedge) {
            corner_wedge(page, c.x, c.y, c.dx, c.dy, weight);
            continue;
        }
        corner_l(page, c.x, c.y, c.dx, c.dy, 0, kOuterArm, 2 * weight);
        corner_l(page, c.x, c.y, c.dx, c.dy, inner_inset(weight), kInnerArm, weight);
        if (mode == CornerMode::Stepped)
            corner_l(page, c.x, c.y, c.dx, c.dy, third_inset(weight), kThirdArm, weight);
    }
}

void draw_chapter_frame(Page& page, const Section& s, const PagePlace& place, const PageFrame& f) {
    if (!std::holds_alternative<SectionHead::Chapter>(s.head.value)) return;
    const ChapterFrame& frame = s.style.chapter_frame;
    const std::string& kind = frame.style;
    const double w = frame.weight;
    auto around_text = [&](double stroke) { return frame_box(s.style, stroke, place, f); };
    auto inset = [](Box b, double by) { return Box{b.x0 + by, b.y0 + by, b.x1 - by, b.y1 - by}; };
    const std::size_t first = page.rects.size();

    if (kind == "frame") {
        draw_ruled_frame(page, around_text(w), w, folio_gaps(s.style, place, f));
    } else if (kind == "frameDouble") {
        const Box outer = around_text(kDoubleStroke * w);
        const auto gaps = folio_gaps(s.style, place, f);
        draw_ruled_frame(page, outer, kDoubleStroke * w, gaps);
        draw_ruled_frame(page, inset(outer, double_frame_step(w)), w, gaps);
    } else if (kind == "frameDotted") {
        // A dot stands to the right of and below its place on the line, so the box keeps room for it.
        draw_dotted_frame(page, around_text(kDotSide * w), w);
    } else if (kind == "cornersStepped") {
        draw_corners(page, around_text(w), w, CornerMode::Stepped);
    } else if (kind == "cornersBracket") {
        draw_corners(page, around_text(w), w, CornerMode::Bracket);
    } else if (kind == "cornersWedge") {
        draw_corners(page, around_text(stroke_of(frame)), w, CornerMode::Wedge);
    } else if (kind == "headBox") {
        draw_ruled_frame(page, head_box(s, place, f), w, {});
    } else if (kind == "headDouble") {
        const Box inner = head_box(s, place, f);
        draw_ruled_frame(page, inner, w, {});
        draw_ruled_frame(page, inset(inner, -double_head_step(w)), kDoubleStroke * w, {});
    } else if (kind == "headRules") {
        const Box b = head_box(s, place, f);
        rect(page, b.x0, b.y0 - w / 2, b.x1 - b.x0, w);
        rect(page, b.x0, b.y1 - w / 2, b.x1 - b.x0, w);
    } else if (kind == "headDotted") {
        draw_dotted_frame(page, head_box(s, place, f), w);
    } else if (kind == "headCorners") {
        draw_corners(page, head_box(s, place, f), w, CornerMode::Bracket);
    }
    // Whatever the style, no piece of the frame crosses the folio on the page.
    const PrintStyle& style = s.style;
    const bool folio_shown =
        style.drop_folio && !(style.chapter_art.placement == "fullPage" && !style.chapter_art.file.empty());
    if (folio_shown) {
        if (auto spot = folio_spot(style, place, f, true)) clear_folio(page, first, folio_clear(*spot, f));
    }
}

}  // namespace typeset
