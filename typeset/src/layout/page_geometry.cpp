// Page box, trim box and text-block margins of one print style for one page count.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "layout/frames.hh"
#include "typeset/layout.h"

namespace typeset {
namespace {

constexpr double kPointsPerInch = 72.0;

struct TrimSize {
    std::string_view id;
    double width;   // inches
    double height;  // inches
};

// Thicker books curve more into the spine, so the inside margin grows by band: the printer's least
// (`safe`) and the automatic gutter's (`gutter`), in inches, for books of up to `pages` pages.
struct GutterBand {
    std::uint64_t pages;
    double safe;
    double gutter;
};

#include "layout/page_table.inc"

const GutterBand& band_for(std::uint64_t pages) {
    const auto band = std::find_if(std::begin(kGutterBands), std::end(kGutterBands),
                                   [&](const GutterBand& b) { return pages <= b.pages; });
    return band == std::end(kGutterBands) ? *std::prev(std::end(kGutterBands)) : *band;
}

// Bleed adds an eighth of an inch at the outer edge and at head and foot together.
constexpr double kBleedWidth = 0.125;
constexpr double kBleedHeight = 0.25;

// A page box taller than its trim by more than this carries bleed, and the printer asks for a wider
// safe area inside its trim (points).
constexpr double kBleedThreshold = 0.5;
constexpr double kSafeEdgeBleed = 27;
constexpr double kSafeEdgePlain = 18;

// A frame around the text block needs room between its lines and the trim.
constexpr double kFrameMinimum = 0.43;
// The least of that room inside the safe area, where a thin frame stands with its clearance.
constexpr double kFrameRoom = kFrameMinimum - kSafeEdgePlain / kPointsPerInch;

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

double safe_edge(double page_height, double trim_height) {
    return page_height - trim_height > kBleedThreshold ? kSafeEdgeBleed : kSafeEdgePlain;
}

double gutter_for_pages(std::uint64_t pages) { return band_for(pages).gutter; }

double safe_gutter_for_pages(std::uint64_t pages) { return band_for(pages).safe; }

Result<PageGeometry> page_geometry(const PrintStyle& style, std::uint64_t pages) {
    const PageSetup& setup = style.page;
    auto trim = std::find_if(std::begin(kTrimSizes), std::end(kTrimSizes),
                             [&](const TrimSize& t) { return t.id == setup.trim_id; });
    if (trim == std::end(kTrimSizes)) return Error{"unknown trim size: " + setup.trim_id};

    double width = trim->width;
    double height = trim->height;
    if (setup.bleed) {
        width += kBleedWidth;
        height += kBleedHeight;
    }

    const Margins& m = setup.margins;
    double inside = setup.auto_gutter ? std::max(m.inside, gutter_for_pages(pages)) : m.inside;
    double outside = m.outside;
    double top = m.top;
    double bottom = m.bottom;

    // With bleed the printer's safe area lies further in from the trim, and the trim itself an eighth
    // of an inch in from the page box: the text block keeps out of both.
    if (setup.bleed) {
        const double reach = kBleedWidth + kSafeEdgeBleed / kPointsPerInch;
        outside = std::max(outside, reach);
        top = std::max(top, reach);
        bottom = std::max(bottom, reach);
    }

    // Clearance keeps a running head or folio inside the printer's safe area. A folio at the head
    // stands on the running head's line, so it needs that line's room even without a running head.
    const double clearance = setup.bleed ? 0.5 : 0.25;
    const double body = style.body_pt;
    const double small = 0.9 * body;  // running heads and folios are set at 0.9 of the body
    if (style.running_head != "none" || style.folio == "top-outside")
        top = std::max(top, (1.5 * body + 1.05 * small) / kPointsPerInch + clearance);
    if (style.folio != "none") bottom = std::max(bottom, (1.6 * small + 0.27 * small) / kPointsPerInch + clearance);

    const std::string& frame = style.chapter_frame.style;
    if (starts_with(frame, "frame") || starts_with(frame, "corners")) {
        const double minimum = setup.bleed ? kFrameMinimum + 0.25 : kFrameMinimum;
        top = std::max(top, minimum);
        bottom = std::max(bottom, minimum);
        // The sides hold the frame's lines between the safe area and the text: the spine's safe
        // area starts at the page box's edge, the outer one past the bleed.
        const double safe = (setup.bleed ? kSafeEdgeBleed : kSafeEdgePlain) / kPointsPerInch;
        const double room = std::max(kFrameRoom, frame_side_room(style.chapter_frame, body) / kPointsPerInch);
        inside = std::max(inside, safe + room);
        outside = std::max({outside, minimum, (setup.bleed ? kBleedWidth : 0) + safe + room});
    }

    return PageGeometry{
        width * kPointsPerInch,   height * kPointsPerInch, trim->width * kPointsPerInch,
        trim->height * kPointsPerInch, inside * kPointsPerInch,  outside * kPointsPerInch,
        top * kPointsPerInch,     bottom * kPointsPerInch,
    };
}

}  // namespace typeset
