// Drop capitals and wrapped pictures narrow the first lines of paragraphs, and their effect can
// outlast a short paragraph. The walk asks this state for every paragraph's measure and tells it
// what each paragraph produced.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout/services.hh"
#include "typeset/layout.h"

namespace typeset {

// The initial that opens a chapter's first paragraph.
struct DropCap {
    std::string initial;  // one letter, with any quotation marks before it
    ShapedRun shaped;     // in the Initial face at `size`
    double size = 0;
    double rise = 0;      // the initial's baseline below the first line's
    double lift = 0;      // its top above the first line's cap height
    double gap = 0;       // between the initial and the text
    bool word = false;    // the initial is a word of its own
    unsigned lines = 0;   // lines narrowed
    RunList runs;         // the paragraph's runs without the initial

    double offset() const { return shaped.width + gap; }
};

// An initial taller than its paragraph keeps narrowing the next paragraphs' lines.
struct DropCapCarry {
    unsigned remaining = 0;
    double offset = 0;
};

// A picture at the left or right edge waiting for, or narrowing, the lines beside it.
struct PendingWrap {
    std::string name;
    double width = 0;
    double height = 0;
    bool left = false;
    unsigned remaining = 0;
    bool attached = false;
};

// The initial of a paragraph, when `drop_cap` asks for one and the paragraph's first visible
// character is a letter, or quotation marks and a letter.
std::optional<DropCap> make_drop_cap(const RunList& runs, const PrintStyle& section_style, const FaceSet& faces);

// Puts the initial in front of the first line, which then starts at the text block's left edge.
void attach_drop_cap(const DropCap& cap, FlowItem& first_line);

class FirstLines {
public:
    FirstLines(double text_width, const FaceSet& faces, const PrintStyle& book_style);

    struct Plan {
        LineWidths widths;
        std::optional<DropCap> drop_cap;  // the paragraph opens with an initial and takes no indent

        // The runs to set: without the initial when there is one.
        const RunList& runs(const RunList& original) const { return drop_cap ? drop_cap->runs : original; }
    };

    // The measure of the next paragraph; `chapter_opening` is on for a chapter's first paragraph.
    Plan plan(const Section& section, bool chapter_opening, const RunList& runs) const;

    // Attaches what the paragraph carries (initial, wrapped picture) to its first line and counts
    // down the narrowing by the lines it produced.
    void finish(const Plan& plan, std::vector<FlowItem>& lines);

    // An image block placed "wrapLeft" or "wrapRight"; a picture of unknown size is ignored.
    void wrap_picture(const Block::Image& image, const PictureSizes& pictures);

    // A scene break ends an initial's narrowing.
    void scene_break() { carry_.reset(); }

private:
    double text_width_;
    const FaceSet& faces_;
    double body_;
    double leading_;  // the book style's
    std::optional<DropCapCarry> carry_;
    std::optional<PendingWrap> wrap_;
};

}  // namespace typeset
