// Openers and heading blocks: case pieces, fitted headings, chapter art, ornaments and the flow start
// of every kind of opener.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layout/book.hh"
#include "layout/heading.hh"
#include "layout/opener.hh"
#include "layout_support.hh"

namespace typeset {
namespace {

using testing::add_block;
using testing::section_of;

constexpr PageGeometry kGeometry{432, 648, 432, 648, 54, 36, 54, 54};  // text block 342 × 540
constexpr double kW = 342;
constexpr double kH = 540;

class Opener : public ::testing::Test {
protected:
    FaceSet faces = testing::garamond();
    Document document;
    OrnamentSet ornaments{{"fleuron", OrnamentDrawing{{}, 100, 50}},
                          {"custom.svg", OrnamentDrawing{{}, 200, 20}}};
    PictureSizes pictures{{"art.png", {1000, 500}}, {"tall.png", {500, 1000}}};
    PrintStyle style;
    PageFrame frame() {
        PageFrame f{kGeometry, faces, ornaments, pictures, document};
        f.body = 11;
        f.text_width = kW;
        f.text_height = kH;
        f.pitch = 11 * style.leading;
        f.cap_ratio = cap_height_ratio(faces);
        f.cap_height = f.cap_ratio * 11;
        f.ascent = first_line_ascent(faces);
        return f;
    }
    double r() const { return cap_height_ratio(faces); }
};

std::vector<std::pair<std::string, bool>> pieces(std::string_view text, std::string_view case_name) {
    std::vector<std::pair<std::string, bool>> out;
    for (const CaseSpan& s : case_pieces(text, case_name)) out.emplace_back(s.text, s.small);
    return out;
}

TEST(CasePieces, FollowTheCase) {
    using P = std::vector<std::pair<std::string, bool>>;
    // The space before "O" is not lower case, so it joins the capital.
    EXPECT_EQ(pieces("Chapter One", "smallcaps"), (P{{"C", false}, {"HAPTER", true}, {" O", false}, {"NE", true}}));
    // Full case mapping: one lower-case letter may become two capitals.
    EXPECT_EQ(pieces("Straße", "upper"), (P{{"STRASSE", false}}));
    EXPECT_EQ(pieces("Straße", "smallcaps"), (P{{"S", false}, {"TRASSE", true}}));
    EXPECT_EQ(pieces("éclair", "smallcaps"), (P{{"ÉCLAIR", true}}));
    EXPECT_EQ(pieces("Chapter One", "title"), (P{{"Chapter One", false}}));
    EXPECT_EQ(pieces("Chapter One", "Upper"), (P{{"Chapter One", false}}));
    EXPECT_TRUE(pieces("", "smallcaps").empty());
    // A broken UTF-8 sequence is read as a replacement character, not past the end.
    EXPECT_EQ(pieces("a\xC3", "smallcaps").size(), 2u);
}

TEST_F(Opener, HeadingWidthCountsTrackingAfterEveryGlyphButTheLast) {
    const double size = 20;
    const Style chapter{false, false, Role::Chapter};
    const ShapedRun c = shape_text(faces, "C", chapter, size);
    const ShapedRun hapter = shape_text(faces, "HAPTER", chapter, size * kSmallCapsScale);
    const double tracking = 0.06 * size;
    EXPECT_NEAR(heading_width("Chapter", "smallcaps", size, Role::Chapter, faces),
                c.width + hapter.width + 6 * tracking, 1e-9);
    EXPECT_EQ(heading_width("", "upper", size, Role::Chapter, faces), 0);
}

TEST_F(Opener, HeadingShrinksUntilItsWidestWordFits) {
    const double size = 40;
    const std::string text = "The Extraordinarily Unforeseeable Circumstances";
    // Words are measured by their advances and by their ink where it stands out past them.
    const double widest = heading_extent("Circumstances", "upper", size, Role::Chapter, faces);
    ASSERT_GT(widest, 200);
    ASSERT_GE(widest, heading_width("Circumstances", "upper", size, Role::Chapter, faces));
    const WrappedHeading w = wrap_heading(text, "upper", size, Role::Chapter, faces, 200);
    EXPECT_DOUBLE_EQ(w.size, 200 / std::max(widest, heading_extent("Extraordinarily", "upper", size, Role::Chapter,
                                                                      faces)) * size);
    ASSERT_GE(w.lines.size(), 3u);
    for (const std::string& line : w.lines)
        EXPECT_LE(heading_extent(line, "upper", w.size, Role::Chapter, faces), 200 + 1e-9) << line;
    // A heading that fits keeps its size and its words on one line.
    const WrappedHeading short_one = wrap_heading("  One \t Two ", "title", 20, Role::Chapter, faces, kW);
    EXPECT_EQ(short_one.size, 20);
    EXPECT_EQ(short_one.lines, std::vector<std::string>{"One Two"});
    // A text block of no width sets nothing at a negative size.
    EXPECT_EQ(wrap_heading("One", "title", 20, Role::Chapter, faces, -5).size, 0);
}

TEST_F(Opener, CentredBlocksAndHeadingLines) {
    Page page;
    // No text: no lines, and the block still takes its foot.
    EXPECT_DOUBLE_EQ(set_centred_block(page, "", 30, "smallcaps", Role::Part, faces, 54, kW, 100), 100 + 1.4 * 30);
    EXPECT_TRUE(page.runs.empty());
    // "right" centres like every alignment but "left"; each piece is one run at its own size.
    const double width = set_heading_line(page, "Chapter One", 20, "smallcaps", Role::Chapter, faces, 54, kW, 200,
                                          "right");
    ASSERT_EQ(page.runs.size(), 4u);
    EXPECT_DOUBLE_EQ(page.runs[0].x, 54 + (kW - width) / 2);
    EXPECT_DOUBLE_EQ(page.runs[1].size, 20 * kSmallCapsScale);
    EXPECT_DOUBLE_EQ(page.runs[1].x, page.runs[0].x + page.runs[0].width);
    EXPECT_EQ(page.runs[2].text, " O");
    EXPECT_EQ(page.runs[0].style, (Style{false, false, Role::Chapter}));
    page.runs.clear();
    set_heading_line(page, "One", 20, "title", Role::Chapter, faces, 54, kW, 200, "left");
    EXPECT_DOUBLE_EQ(page.runs[0].x, 54);
}

TEST_F(Opener, ChapterArtBoxes) {
    const PageFrame f = frame();
    const double left = 54;
    struct Case {
        const char* placement;
        const char* file;
        PicturePlacement box;
    };
    // art.png is 2:1, tall.png 1:2.
    const Case cases[] = {
        // contain in 0.4 W × 0.1 W at the top margin, centred
        {"mark", "art.png", {"art.png", left + 0.3 * kW + (0.4 * kW - 0.2 * kW) / 2, 54, 0.2 * kW, 0.1 * kW}},
        // contain in W × 180: the width limits
        {"banner", "art.png", {"art.png", left, 54 + (180 - kW / 2) / 2, kW, kW / 2}},
        // cover the page width × 189 from the page corner
        {"bannerBleed", "art.png", {"art.png", 0, (189 - 216) / 2.0, 432, 216}},
        {"fullPage", "tall.png", {"tall.png", 0, (648 - 864) / 2.0, 432, 864}},
        // unknown size: the box itself
        {"fullPage", "missing.png", {"missing.png", 0, 0, 432, 648}},
        {"mark", "missing.png", {"missing.png", left + 0.3 * kW, 54, 0.4 * kW, 0.1 * kW}},
    };
    for (const Case& c : cases) {
        auto box = chapter_art_box(ChapterArt{c.file, c.placement}, left, f);
        ASSERT_TRUE(box) << c.placement;
        EXPECT_EQ(box->name, c.box.name);
        EXPECT_NEAR(box->x, c.box.x, 1e-9) << c.placement;
        EXPECT_NEAR(box->y, c.box.y, 1e-9) << c.placement;
        EXPECT_NEAR(box->width, c.box.width, 1e-9) << c.placement;
        EXPECT_NEAR(box->height, c.box.height, 1e-9) << c.placement;
    }
    EXPECT_FALSE(chapter_art_box(ChapterArt{"art.png", "none"}, left, f));
    EXPECT_FALSE(chapter_art_box(ChapterArt{"art.png", ""}, left, f));
    EXPECT_FALSE(chapter_art_box(ChapterArt{"", "banner"}, left, f));
}

TEST_F(Opener, ChapterOpenerWithArtOrnamentAndSubheading) {
    style.chapter_art = ChapterArt{"art.png", "banner"};
    Section s = section_of(SectionHead::Chapter{"Chapter One", "The Gate"}, style);
    const PageFrame f = frame();
    Page page;
    // The banner (2:1 in W × 180) reaches past the sink, so the heading starts the opener gap below it.
    const double art_bottom = 54 + (180 - kW / 2) / 2 + kW / 2;
    ASSERT_GT(art_bottom, 54 + style.chapter_sink / 100 * kH);
    const double sink_y = art_bottom + style.look.chapter.opener_gap_em * 11;
    const double flow = draw_opener(page, s, 54, f);
    ASSERT_EQ(page.pictures.size(), 1u);
    EXPECT_EQ(page.pictures[0].name, "art.png");
    // Heading pieces, then the italic subheading 2.7 body sizes lower.
    ASSERT_EQ(page.runs.size(), 5u);
    const double baseline = sink_y + r() * style.look.chapter.size_em * 11;
    EXPECT_DOUBLE_EQ(page.runs[0].y, baseline);
    EXPECT_EQ(page.runs[1].text, "HAPTER");
    EXPECT_EQ(page.runs[4].text, "The Gate");
    EXPECT_TRUE(page.runs[4].style.italic);
    EXPECT_DOUBLE_EQ(page.runs[4].y, baseline + 2.7 * 11);
    // The fleuron below: 1.3 × 1.2 body sizes wide, then its height and the gap.
    const double gap = style.look.chapter.opener_gap_em * 11;
    const double below = baseline + 2.7 * 11 + descender_ratio(faces) * 11 * 1.1 + gap;
    ASSERT_EQ(page.ornaments.size(), 1u);
    const double width = 1.3 * 1.2 * 11;
    EXPECT_DOUBLE_EQ(page.ornaments[0].y, below);
    EXPECT_DOUBLE_EQ(page.ornaments[0].scale, width / 100);
    EXPECT_DOUBLE_EQ(page.ornaments[0].x, 54 + (kW - width) / 2);
    EXPECT_DOUBLE_EQ(chapter_ornament_height(style, 11, kW, ornaments), width / 2);
    EXPECT_DOUBLE_EQ(flow, below + width / 2 + gap);

    // Above the heading, the ornament pushes the heading down by its height and the gap.
    style.look.chapter.ornament_position = "above";
    s.style = style;
    Page above;
    draw_opener(above, s, 54, f);
    EXPECT_DOUBLE_EQ(above.ornaments.at(0).y, sink_y);
    EXPECT_DOUBLE_EQ(above.runs.at(0).y, sink_y + width / 2 + gap + r() * style.look.chapter.size_em * 11);
}

TEST_F(Opener, ChapterWithoutOrnamentHasNoOrnamentGap) {
    style.look.chapter.ornament = "none";
    Section s = section_of(SectionHead::Chapter{"One", ""}, style);
    Page page;
    const double flow = draw_opener(page, s, 54, frame());
    EXPECT_TRUE(page.ornaments.empty());
    EXPECT_EQ(chapter_ornament_height(style, 11, kW, ornaments), 0);
    const double baseline = 54 + style.chapter_sink / 100 * kH + r() * style.look.chapter.size_em * 11;
    EXPECT_DOUBLE_EQ(flow, baseline + style.look.chapter.opener_gap_em * 11);
    // A custom drawing wins over the named ornament, even "none".
    style.custom_ornaments.chapter = CustomOrnament{"custom.svg", 10};
    EXPECT_DOUBLE_EQ(chapter_ornament_height(style, 11, kW, ornaments), 10 * 11 * 1.2 * 20 / 200);
    // The estimate counts what the opener draws.
    s.style = style;
    const double estimate = opener_space(s, frame()).estimate;
    EXPECT_DOUBLE_EQ(estimate, 2 * style.look.chapter.opener_gap_em * 11 + 0.65 * style.look.chapter.size_em * 11 +
                                   chapter_ornament_height(style, 11, kW, ornaments));
}

TEST_F(Opener, PartTitleAndMatterPages) {
    const PageFrame f = frame();
    const double body = 11;
    {
        // Title page without an author: one body size below the block and its 1.5 body sizes.
        Section s = section_of(SectionHead::TitlePage{"Book", ""}, style);
        Page page;
        const double sink_y = 54 + style.look.title_page.space_above_pct / 100 * kH;
        const double size = style.look.title_page.title_size_em * body;
        EXPECT_DOUBLE_EQ(draw_opener(page, s, 54, f), sink_y + 1.4 * size + 1.5 * body + body);
        EXPECT_EQ(page.runs.at(0).text, "Book");
        Section with = section_of(SectionHead::TitlePage{"Book", "Author"}, style);
        Page authored;
        const double y = sink_y + 1.4 * size + 1.5 * body;
        EXPECT_DOUBLE_EQ(draw_opener(authored, with, 54, f), y + 1.4 * 1.2 * body + body);
        EXPECT_DOUBLE_EQ(authored.runs.back().y, y + 1.2 * body);
    }
    {
        // A matter page of kind "epigraph" shows its title; "blank" never does.
        const double sink_y = 54 + style.chapter_sink / 100 * kH;
        Section epigraph = section_of(SectionHead::Matter{"epigraph", "Epigraph"}, style);
        Page page;
        EXPECT_DOUBLE_EQ(draw_opener(page, epigraph, 54, f), sink_y + 1.4 * 1.3 * body + 1.6 * body);
        EXPECT_EQ(page.runs.size(), 2u);  // E, PIGRAPH
        Section blank = section_of(SectionHead::Matter{"blank", "Blank"}, style);
        Page empty;
        EXPECT_DOUBLE_EQ(draw_opener(empty, blank, 54, f), sink_y);
        EXPECT_TRUE(empty.runs.empty());
    }
    {
        // A part page: its block, then its ornament.
        style.look.part.ornament = "fleuron";
        Section s = section_of(SectionHead::Part{"Part One"}, style);
        Page page;
        const double sink_y = 54 + style.look.part.space_above_pct / 100 * kH;
        const double y = sink_y + 1.4 * style.look.part.size_em * body + 1.6 * body;
        const double width = 1.3 * 1.4 * body;
        EXPECT_DOUBLE_EQ(draw_opener(page, s, 54, f), y + width / 2 + 2.6 * body);
        EXPECT_DOUBLE_EQ(page.ornaments.at(0).y, y);
    }
}

TEST_F(Opener, FullPagePictureIsCentredWholeOnThePage) {
    const PageFrame f = frame();
    Page page;
    EXPECT_DOUBLE_EQ(draw_opener(page, section_of(SectionHead::PicturePage{"art.png"}, style), 54, f), 54);
    ASSERT_EQ(page.pictures.size(), 1u);
    // 2:1 on a 432 × 648 page: the width limits.
    EXPECT_DOUBLE_EQ(page.pictures[0].width, 432);
    EXPECT_DOUBLE_EQ(page.pictures[0].height, 216);
    EXPECT_DOUBLE_EQ(page.pictures[0].y, (648 - 216) / 2.0);
    Page unknown;
    draw_opener(unknown, section_of(SectionHead::PicturePage{"missing.png"}, style), 54, f);
    EXPECT_TRUE(unknown.pictures.empty());
}

TEST_F(Opener, EmptyHeadingSetsNothing) {
    Page page;
    set_heading_line(page, "", 20, "title", Role::Chapter, faces, 54, kW, 100, "center");
    EXPECT_TRUE(page.runs.empty());
    EXPECT_TRUE(wrap_heading(" \t", "smallcaps", 20, Role::Chapter, faces, kW).lines.empty());
}

TEST_F(Opener, SinksAndEstimatesByHead) {
    const PageFrame f = frame();
    const double body = 11;
    style.look.part.size_em = 4;
    const std::string long_part = "The Long Winter Of The Northern Provinces";
    const WrappedHeading part = wrap_heading(long_part, "smallcaps", 4 * body, Role::Part, faces, kW);
    ASSERT_GE(part.lines.size(), 2u);
    struct Case {
        SectionHead::Value head;
        double sink;
        double estimate;
    };
    const Case cases[] = {
        {SectionHead::Part{long_part}, 0.30,
         (4 + 1.6) * body + double(part.lines.size() - 1) * 1.15 * part.size},
        {SectionHead::Part{""}, 0.30, (4 + 1.6) * body},
        {SectionHead::TitlePage{"Book", "A"}, 0.25, (style.look.title_page.title_size_em + 3.0) * body},
        {SectionHead::Matter{"epigraph", "Epigraph"}, 0.22, 3.4 * body},
        {SectionHead::PicturePage{"art.png"}, 0, 0},
        {SectionHead::Plain{}, 0, 0},
    };
    for (const Case& c : cases) {
        const OpenerSpace space = opener_space(section_of(c.head, style), f);
        EXPECT_DOUBLE_EQ(space.sink, c.sink);
        EXPECT_NEAR(space.estimate, c.estimate, 1e-9);
    }
    // A sunken initial's rise comes off a chapter's estimate; a raised one's does not.
    Section chapter = section_of(SectionHead::Chapter{"One", ""}, style);
    testing::add_block(chapter, 0, 1);
    const double plain = opener_space(chapter, f).estimate;
    chapter.items[0].initial_size = 3 * body;
    EXPECT_NEAR(opener_space(chapter, f).estimate, plain - r() * 2 * body, 1e-9);
    chapter.style.look.chapter.drop_cap = "raised";
    EXPECT_DOUBLE_EQ(opener_space(chapter, f).estimate, plain);
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/layout/" + name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(OpenerBook, FixtureChapterOpensWithHeadingOrnamentAndInitial) {
    FaceSet faces = testing::garamond();
    const Document document = parse_document(fixture("book.json")).value();
    const PrintStyle style = parse_print_style(fixture("style.json")).value();
    const OrnamentSet ornaments{{"fleuron", OrnamentDrawing{{}, 120, 60}}};
    const BookLayout book =
        book_layout(document, style, faces, Hyphenator::english(), 24, ornaments, PictureSizes{}).value();
    const std::vector<Page>& pages = book.composition.pages;
    auto opener = std::find_if(pages.begin(), pages.end(), [](const Page& p) {
        return !p.runs.empty() && p.runs.front().text == "C" && p.runs.front().style.role == Role::Chapter;
    });
    ASSERT_NE(opener, pages.end());
    EXPECT_EQ(opener->runs[1].text, "HAPTER");
    EXPECT_EQ(opener->ornaments.size(), 1u);
    const auto initial = std::find_if(opener->runs.begin(), opener->runs.end(),
                                      [](const GlyphRun& r) { return r.style.role == Role::Initial; });
    ASSERT_NE(initial, opener->runs.end());
    EXPECT_EQ(initial->text, "T");
    // The initial stands below the ornament, at the text block's left edge.
    EXPECT_GT(initial->y - initial->size * cap_height_ratio(faces), opener->ornaments[0].y);
    EXPECT_DOUBLE_EQ(initial->x, book.geometry.inside);
}

}  // namespace
}  // namespace typeset
