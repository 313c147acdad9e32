// Optimum-fit line breaking over one stretch, with first-fit filling as the fallback.
//
// One pass of the total-fit kind: every feasible break becomes a node that remembers the cheapest way
// to reach it, and the final break traces the cheapest set of lines back. Every node is tried against
// every later candidate, except a node whose line has grown too long ever to be set again (see
// `overfull`), which leaves the result unchanged and keeps very long paragraphs linear.
// Prefix sums make each try constant time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "typeset/linebreak.h"

namespace typeset {
namespace {

// A gap may stretch by half a space per unit of adjustment ratio: larger allows looser lines, smaller
// makes the breaker hyphenate or fall back sooner.
constexpr double kStretchFactor = 1.0 / 2.0;
// A gap may shrink by a third of a space at most: tighter lines fit more words but crowd them.
constexpr double kShrinkFactor = 1.0 / 3.0;
// The most a line may shrink (r = -1 is allowed): below it, words would touch.
constexpr double kShrinkLimit = -1.0;
// Badness is 100 |r|^3: cubic, so one very loose line costs more than several slightly loose ones.
constexpr double kBadnessScale = 100.0;
// Lines worse than this are infeasible: stretching stops at |r| = 100^(1/3), about 4.64.
constexpr double kBadnessLimit = 10000.0;
// Slack allowed for a line without gaps and for the last line's overflow: rounding, not typography.
constexpr double kFitTolerance = 0.01;
// The cost of ending a line with a hyphen: higher means fewer hyphens and looser lines.
constexpr double kHyphenPenalty = 50.0;
// The cost of a hyphen right after a hyphenated line: a ladder of hyphens is avoided unless the
// alternative is very loose.
constexpr double kDoubleHyphenPenalty = 3050.0;
// Demerits of one line are capped before the running total is added, so totals stay finite.
constexpr double kDemeritsCap = 1e18;

struct BreakNode {
    std::size_t position = 0;   // first item after the break
    std::size_t line_class = 0; // lines before the break, capped
    double total = 0;           // demerits of the best way found to reach this break
    std::optional<std::size_t> previous;
    bool hyphenated = false;
};

// Line widths of a stretch and sums over its items, for constant-time line measures.
class Measure {
public:
    Measure(std::span<const BreakItem> items, const LineWidths& widths, double indent)
        : items_(items), widths_(widths), indent_(indent) {
        sum_.resize(items.size() + 1, 0.0);
        gaps_.resize(items.size() + 1, 0);
        for (std::size_t j = 0; j < items.size(); ++j) {
            sum_[j + 1] = sum_[j] + items[j].width + items[j].glue;
            gaps_[j + 1] = gaps_[j] + (items[j].glue > 0 ? 1 : 0);
        }
    }

    const LineSlot& slot(std::size_t line) const {
        return line < widths_.lines.size() ? widths_.lines[line] : widths_.rest;
    }
    double target(std::size_t line) const { return slot(line).width - (line == 0 ? indent_ : 0.0); }
    double left(std::size_t line) const { return slot(line).x + (line == 0 ? indent_ : 0.0); }

    // Material of items [start, end) without the last glue, with or without the last item's hyphen.
    double material(std::size_t start, std::size_t end, bool with_hyphen) const {
        const BreakItem& last = items_[end - 1];
        return sum_[end] - sum_[start] - last.glue + (with_hyphen ? last.hyphen_width : 0.0);
    }
    double total() const { return sum_.back(); }
    double sum_before(std::size_t position) const { return sum_[position]; }
    std::size_t gaps_before(std::size_t position) const { return gaps_[position]; }
    const BreakItem& item(std::size_t index) const { return items_[index]; }
    std::size_t gaps(std::size_t start, std::size_t end) const {
        return gaps_[end] - gaps_[start] - (items_[end - 1].glue > 0 ? 1 : 0);
    }

    LineBox box(std::size_t line, std::size_t start, std::size_t end, bool hyphenated, bool last) const {
        LineBox b;
        b.start = start;
        b.end = end;
        b.x = left(line);
        b.width = target(line);
        b.natural = material(start, end, hyphenated);
        b.gaps = gaps(start, end);
        b.hyphenated = hyphenated;
        b.last = last;
        return b;
    }

private:
    std::span<const BreakItem> items_;
    const LineWidths& widths_;
    double indent_;
    std::vector<double> sum_;       // sum_[j]: widths and glues of items 0 to j-1
    std::vector<std::size_t> gaps_; // gaps_[j]: items among 0 to j-1 with glue
};

// Badness of a line of `gaps` gaps that is `diff` short of its target (negative: too long), or none when
// the line cannot be set.
std::optional<double> badness(double diff, std::size_t gaps, double space_width) {
    if (gaps == 0) {
        if (std::abs(diff) <= kFitTolerance) return 0.0;
        return std::nullopt;
    }
    const double factor = diff >= 0 ? kStretchFactor : kShrinkFactor;
    double r = diff / static_cast<double>(gaps) / (space_width * factor);
    // A space of no width cannot stretch or shrink: only an exact fit sets.
    if (!std::isfinite(r)) {
        if (diff != 0) return std::nullopt;
        r = 0;
    }
    if (r < kShrinkLimit) return std::nullopt;
    const double a = std::abs(r);
    const double b = kBadnessScale * a * a * a;
    if (b > kBadnessLimit) return std::nullopt;
    return b;
}

// A node still worth trying, with what every try of it needs at hand: the breaker tries each one
// against every later candidate, so these are read millions of times in a book.
struct ActiveNode {
    std::size_t node = 0;
    double start_sum = 0;        // widths and glues before the node's position
    std::size_t start_gaps = 0;  // gaps before the node's position
    double target = 0;           // the measure of the line that starts at the node
    double total = 0;
    bool hyphenated = false;

    static ActiveNode of(const BreakNode& n, std::size_t index, const Measure& m) {
        return {index, m.sum_before(n.position), m.gaps_before(n.position), m.target(n.line_class), n.total,
                n.hyphenated};
    }
};

// A candidate break at `position`, with the sums of the items before it.
struct LineEnd {
    LineEnd(const Measure& m, std::size_t end)
        : position(end), sum(m.sum_before(end)), gaps_before(m.gaps_before(end)), last(m.item(end - 1)) {}

    // Material of the line from the node to here; see `Measure::material`.
    double material(const ActiveNode& from, bool with_hyphen) const {
        return sum - from.start_sum - last.glue + (with_hyphen ? last.hyphen_width : 0.0);
    }
    std::size_t gaps(const ActiveNode& from) const {
        return gaps_before - from.start_gaps - (last.glue > 0 ? 1 : 0);
    }

    std::size_t position;
    double sum;
    std::size_t gaps_before;
    const BreakItem& last;
};

// Whether a line can no longer be set at any later break, the items being monotone (below). Its
// overflow (material past the target, less what its gaps may shrink) never falls as the line grows
// when widths and hyphens are not negative and every glue is at least the most a gap may shrink; then
// a line past the tolerance now stays past it. The margin keeps rounding in the sums from deciding.
bool overfull(double material, double target, std::size_t gaps, double space_width, double margin) {
    const double shrink = static_cast<double>(gaps) * space_width * kShrinkFactor;
    return material - target - std::max(shrink, 0.0) > kFitTolerance + margin;
}

std::vector<LineBox> trace(const std::vector<BreakNode>& nodes, std::size_t final_node,
                           const Measure& measure) {
    std::vector<std::size_t> chain;
    for (std::optional<std::size_t> k = final_node; k && nodes[*k].previous; k = nodes[*k].previous)
        chain.push_back(*k);
    std::reverse(chain.begin(), chain.end());

    std::vector<LineBox> lines;
    lines.reserve(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const BreakNode& node = nodes[chain[i]];
        const BreakNode& from = nodes[*node.previous];
        lines.push_back(measure.box(i, from.position, node.position, node.hyphenated,
                                    i + 1 == chain.size()));
    }
    return lines;
}

}  // namespace

std::vector<LineBox> break_first_fit(std::span<const BreakItem> items, const LineWidths& widths,
                                     double indent) {
    if (items.empty()) return {};
    const Measure measure(items, widths, indent);
    std::vector<LineBox> lines;
    std::size_t start = 0;
    double used = 0;
    auto close = [&](std::size_t end) {
        const bool hyphenated = items[end - 1].kind == BreakKind::Hyphen;
        lines.push_back(measure.box(lines.size(), start, end, hyphenated, end == items.size()));
        start = end;
        used = 0;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first item of a line is always taken, even when it alone overfills the measure.
        if (i > start && used + items[i].width > measure.target(lines.size())) close(i);
        used += items[i].width + items[i].glue;
        if (items[i].kind == BreakKind::Forced || i + 1 == items.size()) close(i + 1);
    }
    return lines;
}

std::vector<LineBox> break_paragraph(std::span<const BreakItem> items, const LineWidths& widths,
                                     double indent, double space_width) {
    if (items.empty()) return {};
    const Measure measure(items, widths, indent);
    // Lines from the last slot on all use `rest`, so they share one class.
    const std::size_t cap = std::max<std::size_t>(widths.lines.size(), 1);

    bool monotone = std::isfinite(space_width) && space_width >= 0;
    for (const BreakItem& item : items)
        monotone = monotone && item.width >= 0 && item.hyphen_width >= 0 && item.glue >= 0 &&
                   (item.glue == 0 || item.glue >= space_width * kShrinkFactor);
    const double margin = 1e-6 + 1e-9 * std::abs(measure.total());

    // Each candidate makes at most one node, at its own position, so no two nodes share a position.
    std::vector<BreakNode> nodes{BreakNode{}};
    std::vector<ActiveNode> active{ActiveNode::of(nodes[0], 0, measure)};
    std::size_t first = 0;  // active[first, end): the live nodes, in the order they were made
    for (std::size_t e = 0; e < items.size(); ++e) {
        const BreakItem& candidate = items[e];
        if (candidate.kind == BreakKind::Never) continue;
        const LineEnd end(measure, e + 1);

        if (candidate.kind == BreakKind::Forced) {
            // The last line may be as short as it likes, and adds no demerits.
            const ActiveNode* chosen = nullptr;
            for (std::size_t i = first; i < active.size(); ++i) {
                const ActiveNode& a = active[i];
                const double diff = a.target - end.material(a, false);
                if (diff < -kFitTolerance) continue;
                if (!chosen || a.total < chosen->total) chosen = &a;
            }
            if (chosen) {
                const BreakNode& from = nodes[chosen->node];
                nodes.push_back(BreakNode{end.position, std::min(from.line_class + 1, cap), from.total,
                                          chosen->node, false});
                return trace(nodes, nodes.size() - 1, measure);
            }
            continue;
        }

        const bool hyphen = candidate.kind == BreakKind::Hyphen;
        std::optional<std::size_t> chosen;
        double chosen_demerits = 0;
        std::size_t kept = first;
        for (std::size_t i = first; i < active.size(); ++i) {
            const ActiveNode& a = active[i];
            const std::size_t gaps = end.gaps(a);
            if (monotone && overfull(end.material(a, false), a.target, gaps, space_width, margin)) continue;
            // The oldest nodes go first: dropping them moves `first` on instead of moving the rest down.
            if (kept == first) kept = first = i;
            else if (kept != i) active[kept] = a;
            ++kept;
            const double diff = a.target - end.material(a, hyphen);
            const std::optional<double> b = badness(diff, gaps, space_width);
            if (!b) continue;
            const double penalty = !hyphen ? 0.0 : a.hyphenated ? kDoubleHyphenPenalty : kHyphenPenalty;
            const double d = std::min((*b + penalty) * (*b + penalty), kDemeritsCap) + a.total;
            if (!chosen || d < chosen_demerits) {
                chosen = a.node;
                chosen_demerits = d;
            }
        }
        active.resize(kept);
        if (!chosen) continue;

        const std::size_t line_class = std::min(nodes[*chosen].line_class + 1, cap);
        nodes.push_back(BreakNode{end.position, line_class, chosen_demerits, *chosen, hyphen});
        active.push_back(ActiveNode::of(nodes.back(), nodes.size() - 1, measure));
    }
    // No feasible way to the end of the stretch: first fit, which sums the items again (rare enough).
    return break_first_fit(items, widths, indent);
}

}  // namespace typeset
