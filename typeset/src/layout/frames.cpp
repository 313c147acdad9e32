// Frames of chapter openers and their corner ornaments.
#include "layout/frames.hh"

#include <algorithm>
#include <cmath>
#include <string>

#include "layout/heading.hh"

namespace typeset {
namespace {

constexpr double kPointsPerInch = 72;

// The heading's nominal baseline below the sink and the reach of its descenders, in its size.
constexpr double kHeadBaselineEm = 0.65;
constexpr double kHeadDescentEm = 0.27;
// Room between the heading and a frame around it, in body sizes.
constexpr double kHeadPadEm = 2.4;
constexpr double kHeadMinHalfEm = 5;
constexpr double kHeadMarginEm = 0.9;

// A text-block frame stands half the narrowest margin outside the text block, within these bounds
// in inches.
constexpr double kInsetMin = 0.12;
constexpr double kInsetMax = 0.3;

// A double line's outer stroke is this much heavier; the second line stands this far from the first.
constexpr double kDoubleStroke = 2.2;
constexpr double kDoubleFrameStep = 4.5;
constexpr double kDoubleHeadStep = 3.5;

// The folio keeps this much of its own size clear on either side when it breaks a frame line.
constexpr double kFolioClearance = 0.6;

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

void rect(Page& page, double x, double y, double w, double h) { page.rects.push_back(FilledRect{x, y, w, h}); }

// One horizontal line of a ruled frame, left open where gaps apply.
void ruled_line(Page& page, double y, double x0, double x1, double weight, std::vector<FolioGap> gaps) {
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
    // Both arms start at the corner point: the horizontal one centred on the line y, the vertical
    // one on the line x.
    rect(page, dx > 0 ? x : x - arm, y - thick / 2, arm, thick);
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

Box head_box(const Section& s, const PagePlace& place, const PageFrame& f) {
    const auto& c = std::get<SectionHead::Chapter>(s.head.value);
    const ChapterStyle& chapter = s.style.look.chapter;
    const double body = f.body, w = f.text_width;
    const double sink_y = f.geometry.top + opener_space(s, f).sink * f.text_height;
    const double hs = chapter.size_em * body;
    // A heading that wraps stands on several lines, each further line lower and the box as wide as
    // the widest line; a heading on one line keeps its nominal width and depth.
    const WrappedHeading wrapped = wrap_heading(c.heading, chapter.case_, hs, Role::Chapter, f.faces, w);
    double width = heading_width(c.heading, chapter.case_, hs, Role::Chapter, f.faces);
    double more_lines = 0;
    if (wrapped.lines.size() > 1) {
        width = 0;
        for (const std::string& line : wrapped.lines)
            width = std::max(width, heading_width(line, chapter.case_, wrapped.size, Role::Chapter, f.faces));
        more_lines = double(wrapped.lines.size() - 1) * kHeadingLineSpacing * wrapped.size;
    }
    const double baseline = sink_y + kHeadBaselineEm * hs + more_lines;
    double bottom = baseline + kHeadDescentEm * hs;
    if (!c.subheading.empty()) {
        const double sub = kSubheadingSizeEm * body;
        const std::vector<std::string> lines = subheading_lines(f.faces, c.subheading, body, w);
        for (const std::string& line : lines)
            width = std::max(width, shape(f.faces, line, Style{false, true, Role::Body}, sub).width);
        const double more = double(lines.size() - 1) * kHeadingLineSpacing * sub;
        bottom = baseline + kSubheadingDropEm * body + more + kHeadDescentEm * sub;
    }
    // A text block too narrow for the least half width takes the whole width.
    const double half = w / 2 < kHeadMinHalfEm * body ? w / 2
                                                       : std::clamp(width / 2 + kHeadPadEm * body, kHeadMinHalfEm * body,
                                                                    w / 2);
    const double middle = place.left + w / 2;
    return Box{middle - half, sink_y - kHeadMarginEm * body, middle + half, bottom + kHeadMarginEm * body};
}

Box frame_box(const PrintStyle& style, double stroke, const PagePlace& place, const PageFrame& f) {
    const PageGeometry& g = f.geometry;
    const Margins& m = style.page.margins;
    const double narrowest = std::min({g.inside / kPointsPerInch, m.outside, m.top, m.bottom});
    const double inset = std::clamp(narrowest / 2, kInsetMin, kInsetMax) * kPointsPerInch;
    const double bleed_width = g.width - g.trim_width;
    const bool bleed_right = place.left > g.outside;
    const double safe = safe_edge(g), head_bleed = bleed_top(g);
    return Box{
        std::max(place.left - inset, stroke + safe + (bleed_right ? 0 : bleed_width)),
        std::max(g.top - inset, head_bleed + stroke + safe),
        std::min(place.left + f.text_width + inset, g.width - stroke - safe - (bleed_right ? bleed_width : 0)),
        std::min(g.height - g.bottom + inset, g.height - head_bleed - stroke - safe),
    };
}

std::vector<FolioGap> folio_gaps(const PrintStyle& style, const PagePlace& place, const PageFrame& f) {
    if (!style.drop_folio) return {};
    auto spot = folio_spot(style, place, f);
    if (!spot) return {};
    const double clearance = kFolioClearance * kFurnitureSizeEm * f.body;
    const double y = style.folio == "top-outside" ? f.geometry.top : f.geometry.height;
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
        corner_l(page, c.x, c.y, c.dx, c.dy, kInnerInset, kInnerArm, weight);
        if (mode == CornerMode::Stepped) corner_l(page, c.x, c.y, c.dx, c.dy, kThirdInset, kThirdArm, weight);
    }
}

void draw_chapter_frame(Page& page, const Section& s, const PagePlace& place, const PageFrame& f) {
    if (!std::holds_alternative<SectionHead::Chapter>(s.head.value)) return;
    const ChapterFrame& frame = s.style.chapter_frame;
    const std::string& kind = frame.style;
    const double w = frame.weight;
    auto around_text = [&](double stroke) { return frame_box(s.style, stroke, place, f); };
    auto inset = [](Box b, double by) { return Box{b.x0 + by, b.y0 + by, b.x1 - by, b.y1 - by}; };

    if (kind == "frame") {
        draw_ruled_frame(page, around_text(w), w, folio_gaps(s.style, place, f));
    } else if (kind == "frameDouble") {
        const Box outer = around_text(kDoubleStroke * w);
        const auto gaps = folio_gaps(s.style, place, f);
        draw_ruled_frame(page, outer, kDoubleStroke * w, gaps);
        draw_ruled_frame(page, inset(outer, kDoubleFrameStep), w, gaps);
    } else if (kind == "frameDotted") {
        draw_dotted_frame(page, around_text(w), w);
    } else if (kind == "cornersStepped") {
        draw_corners(page, around_text(w), w, CornerMode::Stepped);
    } else if (kind == "cornersBracket") {
        draw_corners(page, around_text(w), w, CornerMode::Bracket);
    } else if (kind == "cornersWedge") {
        draw_corners(page, around_text(w), w, CornerMode::Wedge);
    } else if (kind == "headBox") {
        draw_ruled_frame(page, head_box(s, place, f), w, {});
    } else if (kind == "headDouble") {
        const Box inner = head_box(s, place, f);
        draw_ruled_frame(page, inner, w, {});
        draw_ruled_frame(page, inset(inner, -kDoubleHeadStep), kDoubleStroke * w, {});
    } else if (kind == "headRules") {
        const Box b = head_box(s, place, f);
        rect(page, b.x0, b.y0 - w / 2, b.x1 - b.x0, w);
        rect(page, b.x0, b.y1 - w / 2, b.x1 - b.x0, w);
    } else if (kind == "headDotted") {
        draw_dotted_frame(page, head_box(s, place, f), w);
    } else if (kind == "headCorners") {
        draw_corners(page, head_box(s, place, f), w, CornerMode::Bracket);
    }
}

}  // namespace typeset
