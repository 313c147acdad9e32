#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "typeset/linebreak.h"

namespace typeset {
namespace {

constexpr double kSpace = 10;

// Items from synthetic widths: s = word followed by a space, h = hyphenation point (hyphen 5 wide),
// n = no break, f = the stretch's end.
std::vector<BreakItem> items(std::initializer_list<std::pair<char, double>> list) {
    std::vector<BreakItem> out;
    std::size_t word = 0;
    for (const auto& [kind, width] : list) {
        BreakItem i;
        i.word = word;
        i.width = width;
        switch (kind) {
            case 's': i.kind = BreakKind::Space; i.glue = kSpace; ++word; break;
            case 'h': i.kind = BreakKind::Hyphen; i.hyphen_width = 5; break;
            case 'n': i.kind = BreakKind::Never; ++word; break;
            default: i.kind = BreakKind::Forced; break;
        }
        out.push_back(i);
    }
    return out;
}

LineWidths measure(double width) { return LineWidths{{}, LineSlot{0, width}}; }

std::vector<std::pair<std::size_t, std::size_t>> ranges(const std::vector<LineBox>& lines) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const LineBox& l : lines) out.emplace_back(l.start, l.end);
    return out;
}
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(BreakParagraph, EmptyInputHasNoLines) {
    EXPECT_TRUE(break_paragraph({}, measure(100), 0, kSpace).empty());
    EXPECT_TRUE(break_first_fit({}, measure(100), 0).empty());
}

TEST(BreakParagraph, AStretchThatFitsIsOneLastLineHoweverShort) {
    const auto lines = break_paragraph(items({{'s', 20}, {'f', 5}}), measure(100), 0, kSpace);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].last);
    EXPECT_FALSE(lines[0].hyphenated);
    EXPECT_DOUBLE_EQ(lines[0].natural, 35);
    EXPECT_EQ(lines[0].gaps, 1u);
}

TEST(BreakParagraph, LastLineMayOverflowByATolerance) {
    // 60 + 10 + 30.005: over by 0.005, kept on one line.
    EXPECT_EQ(ranges(break_paragraph(items({{'s', 60}, {'f', 30.005}}), measure(100), 0, kSpace)),
              (Ranges{{0, 2}}));
    // Over by 0.02: the one-line break is infeasible, and a line of "60" alone cannot be justified, so
    // first fit splits it.
    EXPECT_EQ(ranges(break_paragraph(items({{'s', 60}, {'f', 30.02}}), measure(100), 0, kSpace)),
              (Ranges{{0, 1}, {1, 2}}));
}

TEST(BreakParagraph, LineWithoutGapsMustFitTheMeasure) {
    // "100" alone fills its line exactly, so it may stand alone; "99" alone may not.
    EXPECT_EQ(ranges(break_paragraph(items({{'s', 100}, {'f', 40}}), measure(100), 0, kSpace)),
              (Ranges{{0, 1}, {1, 2}}));
    const auto items99 = items({{'s', 99.5}, {'s', 40}, {'s', 40}, {'f', 10}});
    const auto lines = break_paragraph(items99, measure(100), 0, kSpace);
    EXPECT_EQ(ranges(lines), ranges(break_first_fit(items99, measure(100), 0)));
}

TEST(BreakParagraph, WordWiderThanTheMeasureStandsAloneInFirstFit) {
    const auto lines = break_paragraph(items({{'s', 30}, {'s', 150}, {'f', 30}}), measure(100), 0, kSpace);
    EXPECT_EQ(ranges(lines), (Ranges{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_DOUBLE_EQ(lines[1].natural, 150);
    EXPECT_TRUE(lines[2].last);
}

TEST(BreakParagraph, TotalFitBalancesWhereFirstFitLeavesALooseLine) {
    // First fit fills line one exactly with a short last word and leaves line two loose (r = 1.5);
    // total fit moves that word down: line one at r = 1, line two exact.
    const auto list = items({{'s', 15}, {'s', 15}, {'s', 15}, {'s', 10}, {'s', 5},
                             {'s', 25}, {'s', 20}, {'s', 20}, {'f', 20}});
    EXPECT_EQ(ranges(break_first_fit(list, measure(100), 0)), (Ranges{{0, 5}, {5, 8}, {8, 9}}));
    const auto lines = break_paragraph(list, measure(100), 0, kSpace);
    EXPECT_EQ(ranges(lines), (Ranges{{0, 4}, {4, 8}, {8, 9}}));
    EXPECT_DOUBLE_EQ(lines[0].natural, 85);
    EXPECT_EQ(lines[0].gaps, 3u);
    EXPECT_DOUBLE_EQ(lines[1].natural, 100);
}

TEST(BreakParagraph, InfeasibleStretchFallsBackToFirstFit) {
    // No line of these words can be justified to 100 and they do not fit on one.
    const auto list = items({{'s', 60}, {'s', 60}, {'n', 20}, {'f', 30}});
    const auto lines = break_paragraph(list, measure(100), 0, kSpace);
    EXPECT_EQ(ranges(lines), (Ranges{{0, 1}, {1, 3}, {3, 4}}));
    // First fit may end a line after a Never item, inside touching words.
    EXPECT_EQ(lines[1].gaps, 1u);
    EXPECT_DOUBLE_EQ(lines[1].natural, 90);
    EXPECT_TRUE(lines[2].last);
    EXPECT_FALSE(lines[1].last);
}

TEST(BreakParagraph, FirstFitEndsHyphenatedLinesWithTheHyphen) {
    const auto list = items({{'s', 60}, {'h', 25}, {'s', 30}, {'f', 90}});
    const auto lines = break_first_fit(list, measure(100), 0);
    ASSERT_EQ(ranges(lines), (Ranges{{0, 2}, {2, 3}, {3, 4}}));
    EXPECT_TRUE(lines[0].hyphenated);
    EXPECT_DOUBLE_EQ(lines[0].natural, 100);
    EXPECT_EQ(lines[0].gaps, 1u);
}

TEST(BreakParagraph, HyphenRightAfterAHyphenatedLineIsAvoided) {
    // Line one can only end at its hyphen. Line two could end exactly at a second hyphen, at
    // (0 + 3050)^2, or at a space, shrunk to r = -0.9 at 72.9^2: the space wins, though a first hyphen
    // (50^2) would have beaten it.
    const auto list = items({{'s', 40}, {'h', 45}, {'s', 20}, {'s', 20}, {'h', 35}, {'s', 11}, {'f', 20}});
    const auto lines = break_paragraph(list, measure(100), 0, kSpace);
    EXPECT_EQ(ranges(lines), (Ranges{{0, 2}, {2, 6}, {6, 7}}));
    EXPECT_TRUE(lines[0].hyphenated);
    EXPECT_FALSE(lines[1].hyphenated);
    EXPECT_DOUBLE_EQ(lines[0].natural, 100);
    EXPECT_DOUBLE_EQ(lines[1].natural, 106);
}

TEST(BreakParagraph, EqualDemeritsKeepTheBreakFoundFirst) {
    BreakItem a{0, 0, 1, 50, 0, 0, BreakKind::Space};
    BreakItem zero{1, 0, 0, 0, 0, 0, BreakKind::Space};
    BreakItem b{2, 0, 1, 50, 0, 0, BreakKind::Space};
    BreakItem end{3, 0, 1, 50, 0, 0, BreakKind::Forced};
    // Before "end", the breaks after "a" and after "zero" both reach it at no cost: the first wins.
    EXPECT_EQ(ranges(break_paragraph(std::vector{a, zero, b, end}, measure(50), 0, kSpace)),
              (Ranges{{0, 1}, {1, 3}, {3, 4}}));
    // The whole stretch on one line costs nothing, like a first line of "a" alone: one line.
    end.width = 0;
    EXPECT_EQ(ranges(break_paragraph(std::vector{a, end}, measure(50), 0, kSpace)), (Ranges{{0, 2}}));
}

TEST(BreakParagraph, IndentNarrowsOnlyLineZeroOfRest) {
    const auto list = items({{'s', 40}, {'s', 40}, {'s', 40}, {'s', 40}, {'f', 40}});
    const auto lines = break_paragraph(list, LineWidths{{}, LineSlot{7, 100}}, 10, kSpace);
    ASSERT_EQ(ranges(lines), (Ranges{{0, 2}, {2, 4}, {4, 5}}));
    EXPECT_DOUBLE_EQ(lines[0].x, 17);
    EXPECT_DOUBLE_EQ(lines[0].width, 90);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].x, 7);
        EXPECT_DOUBLE_EQ(lines[i].width, 100);
    }
}

TEST(BreakParagraph, SlotsSetTheFirstLinesAndRestTheOthers) {
    // Three narrow slots, as beside a three-line drop capital, then the full measure; every line of
    // this stretch fits its own slot exactly.
    const LineWidths widths{{{25, 65}, {30, 60}, {30, 60}}, LineSlot{0, 95}};
    std::vector<BreakItem> list;
    for (int k = 0; k < 12; ++k) list.push_back(items({{k == 11 ? 'f' : 's', 25}})[0]);
    for (const auto& lines : {break_paragraph(list, widths, 5, kSpace), break_first_fit(list, widths, 5)}) {
        ASSERT_EQ(ranges(lines), (Ranges{{0, 2}, {2, 4}, {4, 6}, {6, 9}, {9, 12}}));
        EXPECT_DOUBLE_EQ(lines[0].x, 30);
        EXPECT_DOUBLE_EQ(lines[0].width, 60);
        EXPECT_DOUBLE_EQ(lines[1].x, 30);
        EXPECT_DOUBLE_EQ(lines[1].width, 60);
        EXPECT_DOUBLE_EQ(lines[2].width, 60);
        EXPECT_DOUBLE_EQ(lines[3].x, 0);
        EXPECT_DOUBLE_EQ(lines[3].width, 95);
        EXPECT_DOUBLE_EQ(lines[4].width, 95);
        EXPECT_TRUE(lines[4].last);
    }
}

// An independent model of the costs: badness, penalties and demerits of one line.
std::optional<double> line_cost(const std::vector<BreakItem>& it, std::size_t s, std::size_t e,
                                double target, bool last, bool after_hyphen) {
    double material = 0;
    std::size_t gaps = 0;
    for (std::size_t k = s; k < e; ++k) {
        material += it[k].width + it[k].glue;
        if (it[k].glue > 0) ++gaps;
    }
    material -= it[e - 1].glue;
    if (it[e - 1].glue > 0) --gaps;
    if (last) return target - material >= -0.01 ? std::optional<double>(0.0) : std::nullopt;
    const bool hyphen = it[e - 1].kind == BreakKind::Hyphen;
    if (hyphen) material += it[e - 1].hyphen_width;
    const double diff = target - material;
    double b = 0;
    if (gaps == 0) {
        if (std::abs(diff) > 0.01) return std::nullopt;
    } else {
        const double r = diff / gaps / (kSpace * (diff >= 0 ? 0.5 : 1.0 / 3.0));
        if (r < -1) return std::nullopt;
        b = 100 * std::pow(std::abs(r), 3);
        if (b > 10000) return std::nullopt;
    }
    const double p = hyphen ? (after_hyphen ? 3050 : 50) : 0;
    return std::min((b + p) * (b + p), 1e18);
}

// The cheapest total over every set of breaks, or none when no set is feasible.
std::optional<double> cheapest(const std::vector<BreakItem>& it, double width, double indent) {
    std::vector<std::size_t> candidates;
    for (std::size_t k = 0; k + 1 < it.size(); ++k)
        if (it[k].kind != BreakKind::Never) candidates.push_back(k + 1);
    std::optional<double> best;
    for (std::uint32_t mask = 0; mask < (1u << candidates.size()); ++mask) {
        std::vector<std::size_t> ends;
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (mask & (1u << c)) ends.push_back(candidates[c]);
        ends.push_back(it.size());
        double total = 0;
        std::size_t start = 0;
        bool feasible = true;
        for (std::size_t l = 0; l < ends.size() && feasible; ++l) {
            const bool after_hyphen = start > 0 && it[start - 1].kind == BreakKind::Hyphen;
            const auto cost = line_cost(it, start, ends[l], l == 0 ? width - indent : width,
                                        l + 1 == ends.size(), after_hyphen);
            if (!cost) feasible = false;
            else total += *cost;
            start = ends[l];
        }
        if (feasible && (!best || total < *best)) best = total;
    }
    return best;
}

double total_of(const std::vector<BreakItem>& it, const std::vector<LineBox>& lines, double width,
                double indent) {
    double total = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const bool after_hyphen = l > 0 && lines[l - 1].hyphenated;
        total += line_cost(it, lines[l].start, lines[l].end, l == 0 ? width - indent : width,
                           lines[l].last, after_hyphen).value_or(NAN);
    }
    return total;
}

TEST(BreakParagraph, MatchesAnExhaustiveSearchOnSmallStretches) {
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> width(4, 55);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> count(1, 12);
    int optimal = 0, fallback = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<BreakItem> it;
        const int n = count(rng);
        for (int k = 0; k < n; ++k) {
            BreakItem i;
            i.width = std::round(width(rng) * 4) / 4;
            // A negative width (a kerned-back piece) makes lines shrink as they grow, so no break may be
            // written off early.
            if (round % 5 == 0 && k == 1) i.width = -6;
            const int roll = kind(rng);
            if (k + 1 == n) i.kind = BreakKind::Forced;
            else if (roll < 6) { i.kind = BreakKind::Space; i.glue = kSpace; }
            else if (roll < 9) { i.kind = BreakKind::Hyphen; i.hyphen_width = 5; }
            else i.kind = BreakKind::Never;
            it.push_back(i);
        }
        const double indent = round % 2 ? 12 : 0;
        const auto lines = break_paragraph(it, measure(100), indent, kSpace);
        const auto best = cheapest(it, 100, indent);
        if (best) {
            ++optimal;
            EXPECT_NEAR(total_of(it, lines, 100, indent), *best, 1e-6 * (1 + *best)) << "round " << round;
        } else {
            ++fallback;
            EXPECT_EQ(ranges(lines), ranges(break_first_fit(it, measure(100), indent))) << "round " << round;
        }
        // Boxes are contiguous and cover every item.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().start, 0u);
        EXPECT_EQ(lines.back().end, it.size());
        for (std::size_t l = 1; l < lines.size(); ++l) EXPECT_EQ(lines[l].start, lines[l - 1].end);
    }
    EXPECT_GT(optimal, 100);
    EXPECT_GT(fallback, 20);
}

// Pieces wider than the narrowest line are cut into whole clusters that fit it; the last cut keeps
// the piece's break, glue and hyphen, and every other piece is left as it was.
TEST(CutOverlongItems, CutsAtClustersToTheNarrowestLine) {
    const std::vector<double> advances(10, 10.0);
    // Glyphs 0-1, 4-6 and 7-9 are clusters of their own; 2 and 3 one glyph each.
    const std::vector<std::uint32_t> clusters{0, 0, 2, 3, 4, 4, 4, 7, 7, 7};
    const std::vector<BreakWord> words{{advances, "", true, clusters}, {advances, "", false, {}}};
    auto cut = [&](std::vector<BreakItem> items, LineWidths widths, double indent) {
        std::vector<std::tuple<std::size_t, std::size_t, std::size_t, double, BreakKind>> out;
        for (const BreakItem& i : cut_overlong_items(std::move(items), words, widths, indent))
            out.emplace_back(i.word, i.start, i.end, i.width, i.kind);
        return out;
    };
    const BreakItem first{0, 0, 10, 100, kSpace, 0, BreakKind::Space};
    const BreakItem last{1, 0, 10, 100, 0, 0, BreakKind::Forced};
    using Cuts = std::vector<std::tuple<std::size_t, std::size_t, std::size_t, double, BreakKind>>;
    // Wide enough: nothing is cut.
    EXPECT_EQ(cut({first, last}, measure(100), 0),
              (Cuts{{0, 0, 10, 100, BreakKind::Space}, {1, 0, 10, 100, BreakKind::Forced}}));
    // 45 wide: the clusters of 20, 10, 10, 30 and 30 fill cuts of 40, 30 and 30.
    EXPECT_EQ(cut({first, last}, measure(45), 0),
              (Cuts{{0, 0, 4, 40, BreakKind::Never},
                    {0, 4, 7, 30, BreakKind::Never},
                    {0, 7, 10, 30, BreakKind::Space},
                    {1, 0, 4, 40, BreakKind::Never},
                    {1, 4, 8, 40, BreakKind::Never},
                    {1, 8, 10, 20, BreakKind::Forced}}));
    // The narrowest line counts, the indented first one included; a cluster wider than the line
    // stands alone.
    EXPECT_EQ(cut({first}, LineWidths{{{0, 100}, {0, 25}}, LineSlot{0, 100}}, 0),
              (Cuts{{0, 0, 2, 20, BreakKind::Never},
                    {0, 2, 4, 20, BreakKind::Never},
                    {0, 4, 7, 30, BreakKind::Never},
                    {0, 7, 10, 30, BreakKind::Space}}));
    EXPECT_EQ(cut({first}, measure(100), 80).size(), 4u);  // 20 wide
    // The cut pieces keep the glue and the hyphen of the piece on its last cut only.
    const auto cuts = cut_overlong_items({first}, words, measure(45), 0);
    EXPECT_EQ(cuts.front().glue, 0);
    EXPECT_EQ(cuts.back().glue, kSpace);
}

}  // namespace
}  // namespace typeset
