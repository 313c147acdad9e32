// Heading tools shared by the openers and the contents pages: case pieces with tracking, measuring,
// wrapping to the text width, single heading lines, centred blocks and ornaments set above or below
// them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/services.hh"
#include "typeset/layout.h"

namespace typeset {

// Small pieces are set at this share of the heading size.
constexpr double kSmallCapsScale = 0.78;
// Lines of a wrapped heading stand this many fitted sizes apart.
constexpr double kHeadingLineSpacing = 1.15;
// A chapter's subheading is set this many body sizes large.
constexpr double kSubheadingSizeEm = 1.1;
// The subheading's baseline stands this many body sizes below the heading's last baseline; the
// opener sets it there and a frame drawn around the heading reaches past it.
constexpr double kSubheadingDropEm = 2.7;
// The chapter ornament is drawn a little larger than its width factor.
constexpr double kChapterOrnamentScale = 1.2;

// The heading text cut into case pieces: upper-cased, with runs of lower-case letters marked small
// for "smallcaps"; one upper-cased piece for "upper"; the text as given for any other case.
std::vector<CaseSpan> case_pieces(std::string_view text, std::string_view case_name);

// Space added after every glyph of a heading of this case and size.
double heading_tracking(std::string_view case_name, double size);

// The width a heading line takes: its pieces with their tracking, less the tracking after the last
// glyph; never below 0.
double heading_width(std::string_view text, std::string_view case_name, double size, Role role,
                     const FaceSet& faces);

// The room a heading line takes across: its width, and its ink where a letter stands out past its
// first or last advance.
double heading_extent(std::string_view text, std::string_view case_name, double size, Role role,
                      const FaceSet& faces);

struct WrappedHeading {
    double size = 0;  // fitted so that the widest word fits the measure
    std::vector<std::string> lines;
};

// Greedy lines of the heading within `max_width`, shrinking the size until its widest word fits.
WrappedHeading wrap_heading(std::string_view text, std::string_view case_name, double size, Role role,
                            const FaceSet& faces, double max_width);

// The words of `text` in lines no wider than `room`, set in `style` at `size`, filled greedily; a
// word wider than that stands on a line of its own. A text that fits is one line, as given.
std::vector<std::string> wrap_words(const FaceSet& faces, std::string_view text, const Style& style, double size,
                                    double room);

// The lines of a chapter's subheading, body italic at its size, within the text width.
std::vector<std::string> subheading_lines(const FaceSet& faces, std::string_view text, double body,
                                          double text_width);

// One heading line: flush left when `align` is "left", else centred in the text block of width
// `text_width`. Returns the line's width.
double set_heading_line(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                        const FaceSet& faces, double left, double text_width, double baseline,
                        std::string_view align);

// A heading wrapped to the text block and centred line by line from `top`; returns the y below it.
double set_centred_block(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                         const FaceSet& faces, double left, double text_width, double top);

// The width every ornament is drawn at: its width factor in body sizes at the scale, but never wider
// than `room` (the measure, or a frame's inside), so that no band leaves the text block. Its height
// follows the width.
double ornament_width(double scale, double factor, double body, double room);

// An ornament centred in the text block with its top at `y`; a custom drawing wins over the named
// built-in one. Returns the y below it (with its space after), or `y` when nothing is placed.
double place_ornament(Page& page, const std::string& name, const CustomOrnament& custom, double scale,
                      const OrnamentSet& ornaments, double body, double left, double text_width, double y);

// The drawn height of the chapter ornament within a measure of `text_width`, 0 when the chapter shows
// none.
double chapter_ornament_height(const PrintStyle& style, double body, double text_width, const OrnamentSet& ornaments);

// How far ink reaches above and below a baseline, read from the outlines of the glyphs.
struct Ink {
    double above = 0;
    double below = 0;
};

// The ink of glyphs of the face of `style` at `size`; nothing above or below for glyphs that ink nothing.
Ink glyph_ink(const FaceSet& faces, const Style& style, double size, std::span<const std::uint16_t> glyphs);

// The ink of a heading line as set_heading_line sets it.
Ink heading_line_ink(std::string_view text, std::string_view case_name, double size, Role role, const FaceSet& faces);

// How far an item stands above the body's cap height on its line (an initial or a scene ornament), with
// `cap_ratio` the body face's cap height over its size.
double item_lift(const FlowItem& item, double cap_ratio, double body);

struct ChapterHeadMetrics {
    double subheading_gap = 0;
    double drop_rise = 0;  // how far a sunken initial reaches below the first line's cap height
    double initial_lift = 0;  // how much lower an initial sets its line's baseline: its extra cap height
};

ChapterHeadMetrics chapter_head_metrics(const std::vector<FlowItem>& items, const FaceSet& faces, double body,
                                        bool has_subheading, const PrintStyle& style);

}  // namespace typeset
