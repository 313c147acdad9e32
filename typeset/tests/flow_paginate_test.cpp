#include <gtest/gtest.h>

#include "typeset/flow.h"
#include "typeset/result.h"

using namespace typeset;

namespace {

// Keys for paragraphs of the given line counts, in order.
std::vector<LineKey> paragraphs(std::initializer_list<std::uint64_t> counts) {
    std::vector<LineKey> keys;
    std::uint64_t block = 0;
    for (std::uint64_t n : counts) {
        for (std::uint64_t i = 0; i < n; ++i) keys.push_back(LineKey{block, i, i + 1 == n});
        ++block;
    }
    return keys;
}

// Every line 10 points; a page of `lines` lines.
std::vector<PageRange> flow(const std::vector<LineKey>& keys, double lines, std::vector<double> extents = {}) {
    std::vector<double> heights(keys.size(), 10);
    return paginate_lines(keys, heights, extents, BreakRule{2, 2}, PageCapacity{lines * 10, 10, lines * 10});
}

using Pages = std::vector<PageRange>;

}  // namespace

TEST(PaginateLines, FitsOrNothing) {
    EXPECT_EQ(flow(paragraphs({3, 2}), 10), (Pages{{0, 5}}));
    EXPECT_TRUE(flow({}, 10).empty());
}

TEST(PaginateLines, WidowAndOrphanCorrections) {
    struct Case {
        const char* name;
        std::vector<LineKey> keys;
        double lines_per_page;
        Pages pages;
    };
    const Case cases[] = {
        // One line would open the next page: the page gives up its eighth line.
        {"nine-line paragraph, room for eight", paragraphs({9}), 8, {{0, 7}, {7, 9}}},
        // Its first line is the last that fits: the paragraph moves whole.
        {"paragraph's first line at the foot", paragraphs({5, 4}), 6, {{0, 5}, {5, 9}}},
        {"break between paragraphs stands", paragraphs({6, 1, 3}), 6, {{0, 6}, {6, 10}}},
        {"two-line paragraph moves whole", paragraphs({5, 2}), 6, {{0, 5}, {5, 7}}},
        // Pulling two lines over would empty the page: it keeps its first line.
        {"page keeps its first line", paragraphs({3}), 1, {{0, 1}, {1, 2}, {2, 3}}},
        // Pulling one line over leaves one at the foot, so the whole paragraph moves.
        {"correction rechecked", paragraphs({4, 3}), 6, {{0, 4}, {4, 7}}},
    };
    for (const Case& c : cases) EXPECT_EQ(flow(c.keys, c.lines_per_page), c.pages) << c.name;
}

TEST(PaginateLines, CapacitiesOfTheFirstAndLaterPages) {
    auto keys = paragraphs({1, 1, 1, 1, 1, 1});
    std::vector<double> h(6, 10);
    // The first page takes the larger of its two capacities.
    EXPECT_EQ(paginate_lines(keys, h, {}, {}, PageCapacity{15, 30, 20}), (Pages{{0, 3}, {3, 5}, {5, 6}}));
    // A first page smaller than one advance still takes a line.
    EXPECT_EQ(paginate_lines(keys, h, {}, {}, PageCapacity{2, 3, 60}), (Pages{{0, 1}, {1, 6}}));
}

TEST(PaginateLines, ExtentsCountOnlyForTheCandidate) {
    auto keys = paragraphs({1, 1, 1, 1});
    // Line 2 carries a drop initial of 25: it does not fit after 20 on a 40-point page.
    EXPECT_EQ(flow(keys, 4, {0, 0, 25, 0}), (Pages{{0, 2}, {2, 4}}));
    // Once placed, the initial no longer counts for the lines after it.
    EXPECT_EQ(flow(keys, 4, {0, 25, 0, 0}), (Pages{{0, 4}}));
}

TEST(PaginateLines, LinesBeyondTheHeightListsCountZero) {
    auto keys = paragraphs({1, 1, 1, 1, 1});
    EXPECT_EQ(paginate_lines(keys, {10, 10}, {0}, {}, PageCapacity{20, 0, 20}), (Pages{{0, 5}}));
}

TEST(AdjustPageBreak, BoundsAndInvariant) {
    auto keys = paragraphs({4});
    EXPECT_EQ(adjust_page_break(keys, 0, 1, BreakRule{2, 2}), 1u);
    EXPECT_EQ(adjust_page_break(keys, 0, 2, BreakRule{2, 2}), 2u);
    EXPECT_EQ(adjust_page_break(keys, 2, 3, BreakRule{2, 2}), 3u);
    EXPECT_THROW(adjust_page_break(keys, 0, 4, BreakRule{2, 2}), InvariantError);
    // Inconsistent line numbers cannot move a break below the page's first line.
    std::vector<LineKey> odd = {{0, 0}, {0, 7}, {0, 8}};
    EXPECT_EQ(adjust_page_break(odd, 0, 2, BreakRule{20, 2}), 1u);
}
