// Emergency breaks: a piece wider than any line can hold is cut at cluster boundaries.
#include <algorithm>

#include "typeset/linebreak.h"
#include "typeset/result.h"

namespace typeset {
namespace {

// The narrowest measure any line of the stretch may get.
double narrowest(const LineWidths& widths, double indent) {
    double w = widths.rest.width - (widths.lines.empty() ? indent : 0.0);
    for (std::size_t i = 0; i < widths.lines.size(); ++i)
        w = std::min(w, widths.lines[i].width - (i == 0 ? indent : 0.0));
    return w;
}

bool cluster_starts(const BreakWord& word, std::size_t g) {
    return word.clusters.size() != word.advances.size() || g == 0 || word.clusters[g] != word.clusters[g - 1];
}

}  // namespace

std::vector<BreakItem> cut_overlong_items(std::vector<BreakItem> items, std::span<const BreakWord> words,
                                          const LineWidths& widths, double indent) {
    const double measure = narrowest(widths, indent);
    // NaN fails every comparison, so no piece counts as too wide for an unusable measure.
    auto too_wide = [&](const BreakItem& item) { return item.width > measure; };
    if (std::none_of(items.begin(), items.end(), too_wide)) return items;

    std::vector<BreakItem> out;
    out.reserve(items.size());
    for (const BreakItem& item : items) {
        if (!too_wide(item)) {
            out.push_back(item);
            continue;
        }
        const BreakWord& word = checked_at(words, item.word, "overlong piece: word");
        if (item.start > item.end || item.end > word.advances.size())
            throw InvariantError("overlong piece: glyph range outside its word");
        // Whole clusters go into the current cut while they fit; a cut holds at least one.
        BreakItem cut{item.word, item.start, item.start, 0.0, 0.0, 0.0, BreakKind::Never};
        std::size_t a = item.start;
        while (a < item.end) {
            std::size_t b = a + 1;
            double cluster = word.advances[a];
            for (; b < item.end && !cluster_starts(word, b); ++b) cluster += word.advances[b];
            if (cut.end > cut.start && cut.width + cluster > measure) {
                out.push_back(cut);
                cut = BreakItem{item.word, a, a, 0.0, 0.0, 0.0, BreakKind::Never};
            }
            cut.end = b;
            cut.width += cluster;
            a = b;
        }
        cut.glue = item.glue;
        cut.hyphen_width = item.hyphen_width;
        cut.kind = item.kind;
        out.push_back(cut);
    }
    return out;
}

}  // namespace typeset
