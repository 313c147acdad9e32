// Page flow: greedy filling of pages with the widow and orphan correction of every break.
#include <algorithm>

#include "typeset/flow.h"
#include "typeset/result.h"

namespace typeset {

namespace {

// A correction is checked again by the next attempt; four settle every case the two minimums allow.
constexpr int kBreakAttempts = 4;

double at_or_zero(const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

}  // namespace

std::size_t adjust_page_break(const std::vector<LineKey>& keys, std::size_t start, std::size_t b,
                              const BreakRule& rule) {
    if (b >= keys.size()) throw InvariantError("page flow: break beyond the last line");
    const std::size_t lo = start + 1;
    for (int attempt = 0; attempt < kBreakAttempts; ++attempt) {
        if (b <= lo) return lo;
        // A break between paragraphs always stands.
        if (keys[b - 1].block != keys[b].block) return b;
        std::uint64_t before = keys[b - 1].line + 1;
        if (before < rule.min_before) {
            // Too few lines at the foot: the whole paragraph goes to the next page.
            b = before >= b ? 0 : b - std::size_t(before);
            continue;
        }
        std::uint64_t after = 0;
        for (std::size_t i = b; i < keys.size() && keys[i].block == keys[b].block; ++i) ++after;
        if (after >= rule.min_after) return b;
        // Too few lines would open the next page: pull lines of the foot over to it.
        std::uint64_t move = rule.min_after - after;
        if (move >= b || b - std::size_t(move) <= lo) return lo;
        b -= std::size_t(move);
    }
    return std::max(b, lo);
}

std::vector<PageRange> paginate_lines(const std::vector<LineKey>& keys, const std::vector<double>& heights,
                                      const std::vector<double>& extents, const BreakRule& rule,
                                      const PageCapacity& capacity) {
    const std::size_t n = keys.size();
    std::vector<PageRange> pages;
    std::size_t start = 0;
    while (start < n) {
        double room = pages.empty() ? std::max(capacity.first_page, capacity.first_page_floor) : capacity.other_pages;
        // The first line is always taken, so a line taller than a page still gets one.
        double sum = at_or_zero(heights, start);
        std::size_t end = n;
        for (std::size_t j = start + 1; j < n; ++j) {
            // A line's extent (a hanging initial) counts only while it is the candidate.
            if (sum + std::max(at_or_zero(heights, j), at_or_zero(extents, j)) > room) {
                end = adjust_page_break(keys, start, j, rule);
                break;
            }
            sum += at_or_zero(heights, j);
        }
        pages.push_back(PageRange{start, end});
        start = end;
    }
    return pages;
}

}  // namespace typeset
