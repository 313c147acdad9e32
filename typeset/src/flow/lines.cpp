// The layout's small services around line assembly: heading spans, line advances and frame gaps.
#include <algorithm>

#include "typeset/flow.h"

namespace typeset {

namespace {
// Small capitals are the capitals of a smaller size.
constexpr double kSmallCapScale = 0.78;
// A gap counts as lying on a frame edge within one point of it.
constexpr double kEdgeReach = 1.0;
}  // namespace

std::vector<ShapedSpan> shape_spans(std::vector<CaseSpan> spans, double size, const Style& style,
                                    double letter_spacing, const FaceSet& faces) {
    std::vector<ShapedSpan> out;
    out.reserve(spans.size());
    for (CaseSpan& span : spans) {
        double span_size = span.small ? size * kSmallCapScale : size;
        ShapedRun run = shape_text(faces, span.text, style, span_size);
        for (double& a : run.advances) a += letter_spacing;
        run.width += double(run.advances.size()) * letter_spacing;
        out.push_back(ShapedSpan{std::move(run), span_size, std::move(span.text)});
    }
    return out;
}

std::vector<double> line_advances(const std::vector<LineKey>& keys, const std::vector<FlowItem>& items,
                                  double cap_height_ratio, double body_size, double normal_advance,
                                  double paragraph_advance) {
    std::vector<double> out;
    out.reserve(keys.size());
    for (std::size_t j = 0; j < keys.size(); ++j) {
        // The first line of a section sits where the section's opening puts it, never a paragraph start.
        bool opens_paragraph = j > 0 && keys[j].line == 0;
        if (j >= items.size()) {
            out.push_back(opens_paragraph ? paragraph_advance : normal_advance);
            continue;
        }
        const FlowItem& item = items[j];
        double base = normal_advance;
        if (opens_paragraph) {
            base = item.gap_em ? std::max((*item.gap_em + cap_height_ratio) * body_size, normal_advance)
                               : paragraph_advance;
        }
        if (item.picture) {
            out.push_back(base + item.picture->height);
        } else if (item.initial_size) {
            // A line set larger than the body moves down by its extra cap height.
            out.push_back(std::max(base, base + cap_height_ratio * (*item.initial_size - body_size)));
        } else {
            out.push_back(base);
        }
    }
    return out;
}

std::vector<std::pair<double, double>> edge_gaps(const std::vector<FrameGap>& gaps, double top, double bottom,
                                                 FrameEdge edge) {
    std::vector<std::pair<double, double>> out;
    for (const FrameGap& g : gaps) {
        bool taken = edge == FrameEdge::Top ? g.y < top + kEdgeReach : g.y > bottom - kEdgeReach;
        if (!taken) continue;
        if (out.empty()) out.reserve(4);
        out.emplace_back(g.x0, g.x1);
    }
    return out;
}

}  // namespace typeset
