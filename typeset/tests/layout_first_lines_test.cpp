// Drop capitals and wrapped pictures: the initial's size and place, the lines they narrow, and how
// their narrowing outlasts a short paragraph.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/book.hh"
#include "layout/first_lines.hh"
#include "layout_support.hh"

namespace typeset {
namespace {

constexpr double kW = 300;
constexpr double kBody = 11;

const std::string kLong =
    "It was a long walk down to the river in the early morning, and nobody in the house had thought to wake "
    "her, so she went alone, carrying the lantern that her grandmother had left on the sill beside the door. "
    "The water was high and brown after the rain, and the path along the bank had sunk into mud in places.";

Block paragraph(const std::string& text) {
    typeset::Run run;
    run.text = text;
    return Block{Block::Paragraph{{run}, std::nullopt}};
}
Block chapter() { return Block{Block::ChapterBreak{"id", "One", "", std::nullopt}}; }
Block picture(const std::string& name, const std::string& placement) {
    Block::Image image;
    image.name = name;
    image.placement = placement;
    return Block{image};
}

class FirstLinesTest : public ::testing::Test {
protected:
    FaceSet faces = testing::garamond(kBody);
    Hyphenator patterns = Hyphenator::english();
    OrnamentSet ornaments;
    PictureSizes pictures{{"wide.png", {1000, 500}}};
    PrintStyle style;

    std::vector<Section> sections(std::vector<Block> blocks) {
        Document document;
        document.blocks = std::move(blocks);
        return build_sections(document, style, faces, patterns, kW, ornaments, pictures);
    }
    double r() const { return cap_height_ratio(faces); }
    double advance(const std::string& c, double size) const {
        return shape_text(faces, c, Style{false, false, Role::Initial}, size).width;
    }
};

TEST_F(FirstLinesTest, SunkenInitialSpansThreeLines) {
    auto s = sections({chapter(), paragraph(kLong)});
    const std::vector<FlowItem>& items = s.at(0).items;
    ASSERT_GT(items.size(), 4u);
    const Fragment& initial = items[0].runs.at(0);
    const double pitch = style.leading * kBody;
    const double size = (kBody * r() + 2 * pitch) / r();
    EXPECT_EQ(initial.text, "I");
    EXPECT_DOUBLE_EQ(*initial.size, size);
    EXPECT_DOUBLE_EQ(*items[0].initial_size, size);
    EXPECT_DOUBLE_EQ(initial.shift, 2 * pitch);  // its baseline on the third line's
    EXPECT_DOUBLE_EQ(initial.gap, 0.1 * kBody);
    EXPECT_EQ(initial.style, (Style{false, false, Role::Initial}));
    EXPECT_EQ(items[0].runs.at(1).text, "t");  // the rest of the word stays
    // Three lines narrowed by the initial; the first now starts with it at the edge.
    const double offset = advance("I", size) + 0.1 * kBody;
    EXPECT_DOUBLE_EQ(items[0].x, 0);
    EXPECT_DOUBLE_EQ(items[1].x, offset);
    EXPECT_DOUBLE_EQ(items[2].x, offset);
    EXPECT_DOUBLE_EQ(items[3].x, 0);
    EXPECT_DOUBLE_EQ(items[1].width, kW - offset);
}

TEST_F(FirstLinesTest, SunkenInitialKeepsTheFirstBaselineAndStandsOnTheThird) {
    auto page_of = [&](const std::string& drop_cap) {
        style.look.chapter.drop_cap = drop_cap;
        auto s = sections({chapter(), paragraph(kLong)});
        const PageGeometry g{432, 648, 432, 648, 66, 66, 54, 54};
        return compose_pages(s, style.leading, style.indent_em, faces, g, Document{}, ornaments, pictures).pages.at(0);
    };
    const Page none = page_of("none");
    const Page sunken = page_of("sunken");
    const Page raised = page_of("raised");
    auto first_text = [](const Page& p) {
        for (const GlyphRun& run : p.runs)
            if (run.style.role == Role::Body) return run;
        throw std::runtime_error("no text");
    };
    auto initial = [](const Page& p) {
        for (const GlyphRun& run : p.runs)
            if (run.style.role == Role::Initial) return run;
        throw std::runtime_error("no initial");
    };
    const double pitch = style.leading * kBody;
    EXPECT_DOUBLE_EQ(first_text(sunken).y, first_text(none).y);
    EXPECT_DOUBLE_EQ(initial(sunken).y, first_text(none).y + 2 * pitch);
    EXPECT_DOUBLE_EQ(initial(sunken).x, 66);
    // Raised: the first line sits lower by the initial's extra cap height; the initial stands on it.
    EXPECT_NEAR(first_text(raised).y, first_text(none).y + r() * (3 * kBody - kBody), 1e-9);
    EXPECT_DOUBLE_EQ(initial(raised).y, first_text(raised).y);
}

TEST_F(FirstLinesTest, RaisedInitialNarrowsOnlyTheFirstLine) {
    style.look.chapter.drop_cap = "raised";
    auto s = sections({chapter(), paragraph(kLong)});
    const std::vector<FlowItem>& items = s.at(0).items;
    const Fragment& initial = items[0].runs.at(0);
    EXPECT_DOUBLE_EQ(*initial.size, 3 * kBody);
    EXPECT_EQ(initial.gap, 0);
    EXPECT_EQ(initial.shift, 0);
    EXPECT_DOUBLE_EQ(items[1].x, 0);
}

// The word a line begins with, read from its runs up to the first space.
std::string first_word(const FlowItem& line) {
    std::string word;
    for (const Fragment& run : line.runs) {
        word += run.text;
        if (run.gap > 0) break;
    }
    return word;
}

TEST_F(FirstLinesTest, ALetterMakesAnInitialWithTheQuotationMarksBeforeIt) {
    // The initial, and the rest of its word; "" where the chapter has no initial at all.
    const struct {
        const char* text;
        const char* initial;
        const char* rest;
    } cases[] = {
        {"\u201CCome,\u201D she said.", "\u201CC", "ome,\u201D"},
        {"\"Come,\" she said.", "\u201CC", "ome,\u201D"},
        {"'Tis so, she said.", "\u2019T", "is"},
        {"\u00AB\u2039Qui\u203A\u00BB, dit-il.", "\u00AB\u2039Q", "ui\u203A\u00BB,"},
        {"\u201E\u00DCber\u201C, sagte er.", "\u201E\u00DC", "ber\u201C,"},
        {"1984 was a year.", "", ""},
        {"\u201C1984,\u201D she said.", "", ""},
        {"\u2014and then.", "", ""},
        {"(and then).", "", ""},
        {"\u201C \u2014and then.", "", ""},
        {"\u201C\u201D", "", ""},
    };
    for (const auto& c : cases) {
        auto s = sections({chapter(), paragraph(std::string(c.text) + " " + kLong), paragraph(kLong)});
        const std::vector<FlowItem>& items = s.at(0).items;
        if (*c.initial == 0) {
            for (const FlowItem& item : items) EXPECT_FALSE(item.initial_size) << c.text;
            continue;
        }
        ASSERT_TRUE(items.at(0).initial_size) << c.text;
        EXPECT_EQ(items[0].runs.at(0).text, c.initial) << c.text;
        EXPECT_EQ(items[0].runs[0].style.role, Role::Initial) << c.text;
        FlowItem rest = items[0];
        rest.runs.erase(rest.runs.begin());
        EXPECT_EQ(first_word(rest), c.rest) << c.text;
        // Marks and letter are shaped as one run at the initial's size, and the lines beside it make room
        // for both.
        EXPECT_DOUBLE_EQ(items[0].runs[0].width, advance(c.initial, *items[0].initial_size)) << c.text;
        EXPECT_DOUBLE_EQ(items.at(1).x, items[0].runs[0].width + 0.1 * kBody) << c.text;
    }
    // A leading space leaves with the letter; a letter beyond ASCII makes an initial too.
    auto spaced = sections({chapter(), paragraph("  \u00C9tienne came home.")});
    EXPECT_EQ(spaced[0].items.at(0).runs.at(0).text, "\u00C9");
    std::string rest;
    for (std::size_t i = 1; i < spaced[0].items.at(0).runs.size(); ++i) {
        rest += spaced[0].items[0].runs[i].text;
        if (spaced[0].items[0].runs[i].gap > 0) break;
    }
    EXPECT_EQ(rest, "tienne");
    // The rest of the word keeps its apostrophe, not an opening quotation mark.
    auto contraction = sections({chapter(), paragraph("I'm here, she said.")});
    EXPECT_EQ(contraction[0].items.at(0).runs.at(1).text, "\u2019m");
    // A drop cap of "none" sets none; a chapter's second paragraph never gets one.
    style.look.chapter.drop_cap = "none";
    EXPECT_FALSE(sections({chapter(), paragraph(kLong)})[0].items.at(0).initial_size);
}

// An initial that is a word of its own reads with the space after it; one that begins its word does
// not, so the text read from the page is "A man" and "Sir", never "Aman" or "S ir".
TEST_F(FirstLinesTest, InitialReadsWithTheSpaceAfterAWordOfItsOwn) {
    EXPECT_EQ(sections({chapter(), paragraph("A man came by.")})[0].items.at(0).runs.at(0).text, "A ");
    EXPECT_EQ(sections({chapter(), paragraph("Sir Walter came.")})[0].items.at(0).runs.at(0).text, "S");
    // The page marks the initial to read as nothing and the rest of its word to read as the whole.
    style.chapters_recto = false;
    for (const auto& [text, word] : {std::pair{"A man came by.", "A man"}, std::pair{"Sir Walter came.", "Sir"}}) {
        const Composition c = compose_pages(sections({chapter(), paragraph(text)}), style.leading, style.indent_em,
                                            faces, PageGeometry{396, 612, 396, 612, 54, 54, 54, 54}, Document{},
                                            ornaments, pictures);
        const Page& page = c.pages.at(0);
        std::size_t initial = 0;
        while (page.runs.at(initial).style.role != Role::Initial) ++initial;
        ASSERT_EQ(page.actual_texts.size(), 3u);  // the heading's capitals, then the initial and its word
        EXPECT_EQ(page.actual_texts[1].first, initial);
        EXPECT_EQ(page.actual_texts[1].text, "");
        EXPECT_EQ(page.actual_texts[2].first, initial + 1);
        EXPECT_EQ(page.actual_texts[2].text, word);
    }
}

TEST_F(FirstLinesTest, TooFewLinesGiveTwoLineInitial) {
    for (std::uint64_t lines : {0u, 1u}) {
        style.look.chapter.drop_cap_lines = lines;
        auto s = sections({chapter(), paragraph(kLong)});
        const double size = (kBody * r() + style.leading * kBody) / r();
        EXPECT_DOUBLE_EQ(*s.at(0).items.at(0).initial_size, size) << lines;
        EXPECT_GT(s[0].items[1].x, 0);
        EXPECT_EQ(s[0].items[2].x, 0);
    }
}

TEST_F(FirstLinesTest, ShortParagraphPassesTheNarrowingOn) {
    auto s = sections({chapter(), paragraph("Yes."), paragraph(kLong)});
    const std::vector<FlowItem>& items = s.at(0).items;
    ASSERT_EQ(s[0].line_keys.at(1).line, 0u);  // the second paragraph starts on item 1
    const double offset = items[0].runs[0].width + items[0].runs[0].gap;
    // Its first two lines start after the initial; the third, and the indent, are its own.
    EXPECT_DOUBLE_EQ(items[1].x, offset + style.indent_em * kBody);
    EXPECT_DOUBLE_EQ(items[2].x, offset);
    EXPECT_DOUBLE_EQ(items[3].x, 0);
    // A scene break ends the narrowing.
    auto broken = sections({chapter(), paragraph("Yes."), Block{Block::SceneBreak{"* * *"}}, paragraph(kLong)});
    EXPECT_DOUBLE_EQ(broken[0].items.at(2).x, 0);
}

TEST_F(FirstLinesTest, OneLetterParagraphStillShowsItsInitial) {
    auto s = sections({chapter(), paragraph("A"), paragraph(kLong)});
    const std::vector<FlowItem>& items = s.at(0).items;
    ASSERT_EQ(items.at(0).runs.size(), 1u);
    EXPECT_EQ(items[0].runs[0].text, "A");
    EXPECT_DOUBLE_EQ(items[0].x, 0);
    // The initial's own line counts as its first narrowed line.
    const double offset = items[0].runs[0].width + items[0].runs[0].gap;
    EXPECT_DOUBLE_EQ(items.at(2).x, offset);
    EXPECT_DOUBLE_EQ(items.at(3).x, 0);
}

TEST_F(FirstLinesTest, WrappedPictureNarrowsTheComputedNumberOfLines) {
    const double width = 0.35 * kW, height = width / 2;
    const std::size_t narrowed = std::size_t(std::ceil((0.5 * kBody + height) / (kBody * style.leading)));
    ASSERT_EQ(narrowed, 4u);  // (5.5 + 52.5) / 16.5 is 3.5
    auto right = sections({paragraph(kLong), picture("wide.png", "wrapRight"), paragraph(kLong + " " + kLong)});
    const std::vector<FlowItem>& items = right.at(0).items;
    std::size_t first = 0;
    while (right[0].line_keys.at(first).block != 1) ++first;
    ASSERT_TRUE(items[first].wrap);
    EXPECT_EQ(items[first].wrap->name, "wide.png");
    EXPECT_DOUBLE_EQ(items[first].wrap->height, height);
    EXPECT_FALSE(items[first].wrap->left);
    EXPECT_EQ(items[first].x, 0);  // no indent after a picture
    for (std::size_t i = 0; i < narrowed; ++i) EXPECT_DOUBLE_EQ(items.at(first + i).width, kW - kBody - width) << i;
    EXPECT_DOUBLE_EQ(items.at(first + narrowed).width, kW);

    auto left = sections({picture("wide.png", "wrapLeft"), paragraph(kLong)});
    EXPECT_TRUE(left.at(0).items.at(0).wrap->left);
    EXPECT_DOUBLE_EQ(left[0].items[0].x, kBody + width);
    // Unknown size: ignored entirely.
    auto unknown = sections({picture("none.png", "wrapLeft"), paragraph(kLong)});
    EXPECT_FALSE(unknown.at(0).items.at(0).wrap);
    EXPECT_DOUBLE_EQ(unknown[0].items[0].x, 0);
}

TEST_F(FirstLinesTest, WrapWaitsForAParagraphWithLines) {
    // An empty paragraph has no line to carry the picture; the next paragraph carries it.
    auto s = sections({picture("wide.png", "wrapRight"), paragraph(" "), paragraph(kLong)});
    ASSERT_FALSE(s.at(0).items.empty());
    EXPECT_TRUE(s[0].items[0].wrap);
    // Two in a row: only the second takes effect.
    pictures["narrow.png"] = {100, 400};
    auto two = sections({picture("wide.png", "wrapRight"), picture("narrow.png", "wrapLeft"), paragraph(kLong)});
    EXPECT_EQ(two.at(0).items.at(0).wrap->name, "narrow.png");
    // A picture that no paragraph reaches is dropped.
    auto unreached = sections({paragraph(kLong), picture("wide.png", "wrapRight")});
    for (const FlowItem& item : unreached.at(0).items) EXPECT_FALSE(item.wrap);
}

TEST_F(FirstLinesTest, NarrowPagesNeverGiveNegativeMeasures) {
    FirstLines lines(5, faces, style);
    Block::Image image;
    image.name = "wide.png";
    image.placement = "wrapRight";
    // The picture narrows the next paragraph's first lines, to nothing on a page this narrow.
    lines.wrap_picture(image, pictures);
    typeset::Run run;
    run.text = "word";
    const FirstLines::Plan plan = lines.plan(Section{}, false, {run});
    ASSERT_FALSE(plan.widths.lines.empty());
    EXPECT_EQ(plan.widths.lines[0].width, 0);
    // A huge count of narrowed lines allocates no more slots than the paragraph could have lines.
    EXPECT_LE(plan.widths.lines.size(), 6u);
}

}  // namespace
}  // namespace typeset
