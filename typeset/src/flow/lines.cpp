// The layout's small services around line assembly: heading spans.
#include "typeset/flow.h"

namespace typeset {

namespace {
// Small capitals are the capitals of a smaller size.
constexpr double kSmallCapScale = 0.78;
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

}  // namespace typeset
