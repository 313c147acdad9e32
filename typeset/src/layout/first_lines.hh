// Drop capitals and wrapped pictures narrow the first lines of paragraphs, and their effect can
// outlast a short paragraph. The walk asks this state for every paragraph's measure and tells it
// what each paragraph produced. Until initials and wrapped pictures are set, every paragraph takes
// the full measure, no paragraph opens with an initial and a wrapped picture is left out.
#pragma once

#include <vector>

#include "layout/services.hh"
#include "typeset/layout.h"

namespace typeset {

class FirstLines {
public:
    explicit FirstLines(double text_width) : text_width_(text_width) {}

    struct Plan {
        LineWidths widths;
        bool drop_cap = false;  // the paragraph opens with an initial and takes no indent
    };

    // The measure of the next paragraph; `chapter_opening` is on for a chapter's first paragraph.
    Plan plan(const Section& /*section*/, bool /*chapter_opening*/) const {
        return Plan{full_measure(0, text_width_), false};
    }

    // Attaches what the paragraph carries (initial, wrapped picture) to its first line.
    void finish(const Plan& /*plan*/, std::vector<FlowItem>& /*lines*/) {}

    // An image block placed "wrapLeft" or "wrapRight".
    void wrap_picture(const Block::Image& /*image*/, const PictureSizes& /*pictures*/) {}

    // A scene break ends an initial's narrowing.
    void scene_break() {}

private:
    double text_width_;
};

}  // namespace typeset
