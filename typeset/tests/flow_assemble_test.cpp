/*
 * Checks how assemble_lines turns measured lines into placed text fragments, and how shape_spans
 * sizes and spaces small capitals. The assembly tests use invented runs with round widths, so each
 * expected gap, glyph and byte range can be worked out by hand and no font is needed. A line names
 * a range of break items, an item names a word and a range of its glyphs, and the word's shaped
 * run supplies those glyphs. Only the last test loads a real face, and it compares against plain
 * shaping instead of fixed widths.
 */
#include <gtest/gtest.h>

#include "font_test_util.hh"
#include "typeset/flow.h"
#include "typeset/result.h"

using namespace typeset;

namespace {

// A shaped run of one glyph per byte, each 5 points wide: glyph i stands for byte i.
ShapedRun one_glyph_per_byte(const std::string& text, std::uint16_t first_glyph = 10) {
    // Glyph numbers start again at `first_glyph` for every word, so "was" is 10, 11, 12 and 15
    // points wide. The width must stay the sum of the advances.
    ShapedRun r;
    for (std::size_t i = 0; i < text.size(); ++i) {
        r.glyphs.push_back(std::uint16_t(first_glyph + i));
        r.advances.push_back(5);
        r.clusters.push_back(std::uint32_t(i));
        r.width += 5;
    }
    return r;
}

std::vector<std::uint16_t> glyph_ids(const Fragment& f) { return {f.shaped.glyphs().begin(), f.shaped.glyphs().end()}; }

// These are the fragment's own cluster numbers, counted from the start of its text and not from
// the start of the word.
std::vector<std::uint32_t> clusters(const Fragment& f) { return f.shaped.copy().clusters; }

std::array<ShapedRun, 4> hyphen_shapes() {
    std::array<ShapedRun, 4> h;
    // Each shape differs in glyph and width, 900 and 3 points up to 903 and 6 points, so a test
    // can tell which of the four was chosen.
    for (int i = 0; i < 4; ++i) h[i] = ShapedRun{{std::uint16_t(900 + i)}, {3.0 + i}, {0}, 3.0 + i};
    return h;
}

// Line assembly over runs made here: each shared, as the shaping cache shares them with the lines.
std::vector<FlowItem> assemble(std::vector<LineBox> lines, const std::vector<BreakItem>& items,
                               const std::vector<TextPiece>& words, const std::vector<ShapedRun>& shaped,
                               const std::array<ShapedRun, 4>& hyphens, const PrintStyle& style,
                               std::optional<Align> align) {
    // Every run is copied into a shared pointer of its own, so the runs do not depend on how long
    // the caller's lists live.
    std::vector<std::shared_ptr<const ShapedRun>> shared;
    for (const ShapedRun& run : shaped) shared.push_back(std::make_shared<const ShapedRun>(run));
    std::array<std::shared_ptr<const ShapedRun>, 4> shared_hyphens;
    for (std::size_t h = 0; h < 4; ++h) shared_hyphens[h] = std::make_shared<const ShapedRun>(hyphens[h]);
    return assemble_lines(std::move(lines), items, words, shared, shared_hyphens, style, align);
}

// Collects the three lists that the assembly reads together. `pieces` and `shaped` run in
// parallel, and an item finds its word in both by the same index.
struct Stretch {
    std::vector<TextPiece> pieces;
    std::vector<ShapedRun> shaped;
    std::vector<BreakItem> items;

    // A whole word as one item, followed by a space of `glue` points.
    void word(const std::string& text, double glue, Style style = Style{}) {
        pieces.push_back(TextPiece{text, style, glue > 0, false, {}});
        shaped.push_back(one_glyph_per_byte(text));
        // The piece was added just above, so its index is the size less one. The second word "was"
        // with glue 4 becomes piece 1, glyphs 0 to 3, 15 points wide, ending in a space. Without
        // glue the item ends in a forced break.
        items.push_back(BreakItem{pieces.size() - 1, 0, text.size(), 5.0 * double(text.size()), glue, 0,
                                  glue > 0 ? BreakKind::Space : BreakKind::Forced});
    }
};

PrintStyle justified(bool on) {
    PrintStyle s;
    s.justified = on;
    return s;
}

}  // namespace

TEST(AssembleLines, JustifiedLineSpreadsItsSlackOverTheCountedGaps) {
    Stretch s;
    for (const char* w : {"It", "was", "a", "dark"}) s.word(w, 4);
    // The box holds items 0 up to but not including 4, starts at x = 12, and has 300 points to
    // fill, 291 of natural width and 3 gaps. The slack is 9, so each gap grows by 3 from 4 to 7.
    // The 291 is simply stated here: the words and glue really add up to 62, which shows that the
    // assembly uses the line's own figures.
    LineBox line{0, 4, 12, 300, 291, 3, false, false};
    auto out = assemble({line}, s.items, s.pieces, s.shaped, hyphen_shapes(), justified(true), std::nullopt);
    ASSERT_EQ(out.size(), 1u);
    const FlowItem& l = out[0];
    ASSERT_EQ(l.runs.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(l.runs[i].gap, 7) << i;
    // The last word's item has glue too, but glue at the end of a line is dropped.
    EXPECT_EQ(l.runs[3].gap, 0);
    EXPECT_EQ(l.x, 12);
    EXPECT_EQ(l.natural_width, 291);
    EXPECT_EQ(l.width, 300);
    EXPECT_EQ(l.runs[1].text, "was");
    EXPECT_EQ(glyph_ids(l.runs[1]), (std::vector<std::uint16_t>{10, 11, 12}));
    EXPECT_EQ(l.runs[1].width, 15);
    EXPECT_FALSE(l.runs[1].size.has_value());
    EXPECT_EQ(l.runs[1].shift, 0);
}

TEST(AssembleLines, WhenTheGapsKeepTheirNaturalWidth) {
    struct Case {
        const char* name;
        bool justified;
        LineBox line;
        double gap;
    };
    // With 100 points of slack over 2 gaps, stretching would give 54, so a gap of 4 shows that the
    // line was left alone. The tight lines are 2 points too long, so each gap gives up 1 and
    // becomes 3.
    const Case cases[] = {
        {"last line of a stretch", true, {0, 3, 0, 300, 200, 2, false, true}, 4},
        {"ragged book", false, {0, 3, 0, 300, 200, 2, false, false}, 4},
        {"tight line shrinks", true, {0, 3, 0, 300, 302, 2, false, false}, 3},
        {"centred line", true, {0, 3, 0, 300, 200, 2, false, true}, 4},
        // A line set tighter than its natural width never runs past its measure, ragged or last.
        {"tight ragged line shrinks", false, {0, 3, 0, 300, 302, 2, false, false}, 3},
        {"tight last line shrinks", true, {0, 3, 0, 300, 302, 2, false, true}, 3},
    };
    for (const Case& c : cases) {
        Stretch s;
        for (const char* w : {"one", "two", "six"}) s.word(w, 4);
        auto out = assemble({c.line}, s.items, s.pieces, s.shaped, hyphen_shapes(), justified(c.justified),
                                  Align::Center);
        ASSERT_EQ(out[0].runs.size(), 3u) << c.name;
        EXPECT_DOUBLE_EQ(out[0].runs[0].gap, c.gap) << c.name;
        EXPECT_EQ(out[0].runs[2].gap, 0) << c.name;
        EXPECT_EQ(out[0].align, Align::Center) << c.name;
        // A centred line is placed by what it draws.
        EXPECT_DOUBLE_EQ(out[0].natural_width, std::min(c.line.natural, c.line.width)) << c.name;
    }
    // A line without gaps is never stretched, and an item without glue gets no gap.
    Stretch s;
    // Zero glue makes the gap count 0 while 255 points of slack remain, so the slack must not be
    // divided by the count.
    s.word("alone", 0);
    s.word("word", 0);
    auto out = assemble({LineBox{0, 2, 0, 300, 45, 0, false, false}}, s.items, s.pieces, s.shaped,
                              hyphen_shapes(), justified(true), std::nullopt);
    EXPECT_EQ(out[0].runs[0].gap, 0);
}

TEST(AssembleLines, HyphenatedWordGetsASoftHyphenFragment) {
    // "wonderful" broken as won-der-ful, in bold italic, struck and linked.
    const Style bold_italic{true, true, Role::Body};
    Stretch s;
    s.pieces.push_back(TextPiece{"wonderful", bold_italic, false, true, std::string("https://example.org")});
    s.shaped.push_back(one_glyph_per_byte("wonderful"));
    // Three items share one word and take glyphs 0 to 3, 3 to 6 and 6 to 9. The first two could
    // each end a line with a hyphen 3 points wide.
    s.items = {BreakItem{0, 0, 3, 15, 0, 3, BreakKind::Hyphen}, BreakItem{0, 3, 6, 15, 0, 3, BreakKind::Hyphen},
               BreakItem{0, 6, 9, 15, 0, 0, BreakKind::Forced}};
    // The first line ends at a hyphen, so its natural width is 15 + 3 = 18. The second holds the
    // other two items, and the break between them is not used, so no hyphen appears there and the
    // width is 30.
    std::vector<LineBox> lines = {LineBox{0, 1, 0, 100, 18, 0, true, false},
                                  LineBox{1, 3, 0, 100, 30, 0, false, true}};
    auto out = assemble(lines, s.items, s.pieces, s.shaped, hyphen_shapes(), justified(true), std::nullopt);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].runs.size(), 2u);
    EXPECT_EQ(out[0].runs[0].text, "won");
    EXPECT_EQ(out[0].runs[0].gap, 0);
    const Fragment& hyphen = out[0].runs[1];
    EXPECT_EQ(hyphen.text, "\xC2\xAD");
    // Bold and italic together select the last of the four shapes. The width of 6 comes from that
    // shape, not from the 3 the item stated.
    EXPECT_EQ(glyph_ids(hyphen), std::vector<std::uint16_t>{903});
    EXPECT_EQ(hyphen.width, 6);
    EXPECT_EQ(hyphen.style, bold_italic);
    // The hyphen takes the word's style but neither its strike nor its link.
    EXPECT_FALSE(hyphen.strike);
    EXPECT_FALSE(hyphen.href.has_value());
    EXPECT_TRUE(out[0].runs[0].strike);

    ASSERT_EQ(out[1].runs.size(), 2u);
    EXPECT_EQ(out[1].runs[0].text, "der");
    // In the whole word these letters are at bytes 3, 4 and 5. A fragment counts from its own
    // first byte.
    EXPECT_EQ(clusters(out[1].runs[0]), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(out[1].runs[1].text, "ful");
    EXPECT_EQ(out[1].runs[0].href, std::string("https://example.org"));

    // A line flagged hyphenated but holding no item gets neither fragments nor a hyphen.
    auto empty = assemble({LineBox{1, 1, 0, 100, 0, 0, true, false}}, s.items, s.pieces, s.shaped,
                                hyphen_shapes(), justified(true), std::nullopt);
    // An empty range has no last item whose style could pick a hyphen, so the flag is ignored.
    EXPECT_TRUE(empty[0].runs.empty());
}

TEST(AssembleLines, ClusterRangeThatIsReversedOrSplitsACharacterTakesTheWholeText) {
    Stretch s;
    // "né": n (1 byte), é (2 bytes). A cluster at byte 2 splits é.
    s.pieces.push_back(TextPiece{"n\xC3\xA9", Style{}, false, false, {}});
    // An item's text runs from its first glyph's cluster to the cluster of the glyph after it, or
    // to the end of the word. With clusters 0, 2, 1 this gives bytes 0 to 2, then 2 to 1, then 1
    // to 3, and only the last is a usable range.
    s.shaped.push_back(ShapedRun{{1, 2, 3}, {5, 5, 5}, {0, 2, 1}, 15});
    s.items = {BreakItem{0, 0, 1, 5, 0, 0, BreakKind::Hyphen}, BreakItem{0, 1, 2, 5, 0, 0, BreakKind::Hyphen},
               BreakItem{0, 2, 3, 5, 0, 0, BreakKind::Forced}};
    auto out = assemble({LineBox{0, 3, 0, 100, 15, 0, false, true}}, s.items, s.pieces, s.shaped,
                              hyphen_shapes(), justified(false), std::nullopt);
    ASSERT_EQ(out[0].runs.size(), 3u);
    EXPECT_EQ(out[0].runs[0].text, "n\xC3\xA9");  // clusters 0..2 split é
    EXPECT_EQ(out[0].runs[1].text, "n\xC3\xA9");  // clusters 2..1 reversed
    EXPECT_EQ(out[0].runs[2].text, "\xC3\xA9");   // cluster 1 to the end
    // When the whole text is taken, the glyph is put at cluster 0 instead of keeping its old 2.
    EXPECT_EQ(clusters(out[0].runs[1]), std::vector<std::uint32_t>{0});
}

TEST(AssembleLines, IndicesOutsideTheirListsAreOneInvariantError) {
    Stretch s;
    s.word("word", 0);
    // Each call below changes one argument of a valid set: a line range past the items, a reversed
    // line range, a piece that does not exist, a glyph range past the word's 4 glyphs, a reversed
    // glyph range, and no shaped run at all.
    auto run = [&](std::vector<LineBox> lines, std::vector<BreakItem> items, std::vector<ShapedRun> shaped) {
        assemble(std::move(lines), items, s.pieces, shaped, hyphen_shapes(), justified(true), std::nullopt);
    };
    const LineBox line{0, 1, 0, 100, 20, 0, false, true};
    EXPECT_THROW(run({LineBox{0, 2, 0, 100, 20, 0, false, true}}, s.items, s.shaped), InvariantError);
    EXPECT_THROW(run({LineBox{1, 0, 0, 100, 20, 0, false, true}}, s.items, s.shaped), InvariantError);
    EXPECT_THROW(run({line}, {BreakItem{1, 0, 4, 20, 0, 0, BreakKind::Forced}}, s.shaped), InvariantError);
    EXPECT_THROW(run({line}, {BreakItem{0, 0, 5, 20, 0, 0, BreakKind::Forced}}, s.shaped), InvariantError);
    EXPECT_THROW(run({line}, {BreakItem{0, 3, 2, 20, 0, 0, BreakKind::Forced}}, s.shaped), InvariantError);
    EXPECT_THROW(run({line}, s.items, {}), InvariantError);
    // The unchanged arguments must pass, or the errors above could have come from the setup.
    EXPECT_NO_THROW(run({line}, s.items, s.shaped));
}

TEST(ShapeSpans, SmallCapitalsAndLetterSpacing) {
    FaceSet faces = fonttest::body_only("eb-garamond-400-normal.ttf", 11);
    // The reference is the same word at the small-capital size, 0.78 × 20 = 15.6, without letter
    // spacing.
    auto plain = shape_text(faces, "HOUSE", Style{}, 15.6);
    ASSERT_EQ(plain.glyphs.size(), 5u);
    auto spans = shape_spans({CaseSpan{"HOUSE", true}, CaseSpan{"N", false}}, 20, Style{}, 1.2, faces);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_DOUBLE_EQ(spans[0].size, 15.6);
    EXPECT_EQ(spans[0].text, "HOUSE");
    // Spacing is added after each of the 5 glyphs, the last included: 5 × 1.2 = 6.
    EXPECT_NEAR(spans[0].run.width, plain.width + 6, 1e-9);
    EXPECT_DOUBLE_EQ(spans[0].run.advances.back(), plain.advances.back() + 1.2);
    // A span not marked as small capitals keeps the full size.
    EXPECT_EQ(spans[1].size, 20);
}

