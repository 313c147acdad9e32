// Page composition: right-hand starts, inserted pages, the flow over pages and what a page draws.
#include <gtest/gtest.h>

#include "layout/book.hh"
#include "layout/services.hh"
#include "layout_support.hh"
#include "typeset/layout.h"

namespace typeset {
namespace {

using testing::add_block;
using testing::section_of;
using testing::text_line;

constexpr PageGeometry kGeometry{432, 648, 432, 648, 54, 36, 54, 54};  // text block 342 × 540

struct Composed {
    Composition c;
    // "P" for a section page, "i" for an inserted page, with the folio: "P1 i2 P3".
    std::string shape() const {
        std::string out;
        for (const PageNote& n : c.notes) {
            if (!out.empty()) out += ' ';
            out += (n.inserted ? "i" : "P") + std::to_string(n.folio);
        }
        return out;
    }
};

class Compose : public ::testing::Test {
protected:
    FaceSet faces = testing::garamond();
    Document document;
    OrnamentSet ornaments;
    PictureSizes pictures;
    PrintStyle style;

    // Running heads and folios have tests of their own; here a page shows only its opener and flow.
    Compose() {
        style.running_head = "none";
        style.folio = "none";
    }

    Composed compose(const std::vector<Section>& sections) {
        return {compose_pages(sections, style.leading, style.indent_em, faces, kGeometry, document, ornaments,
                              pictures)};
    }

    Section chapter(const std::string& heading, std::size_t lines = 3) {
        Section s = section_of(SectionHead::Chapter{heading, ""}, style);
        add_block(s, 0, lines);
        return s;
    }
};

TEST_F(Compose, FirstChapterOpensOnARightHandPageWithFolioOne) {
    Section title = section_of(SectionHead::TitlePage{"Book", "Author"}, style);
    Section copyright = section_of(SectionHead::Matter{"copyright", "Copyright"}, style);
    // Every front section starts on a right-hand page too; the inserted pages are counted.
    EXPECT_EQ(compose({title, copyright, chapter("One")}).shape(), "P1 i2 P3 i4 P1");
    // One front page: a blank page is inserted and counted, then the folio restarts at the chapter.
    Composed one = compose({title, chapter("One")});
    EXPECT_EQ(one.shape(), "P1 i2 P1");
    EXPECT_TRUE(one.c.pages[1].runs.empty());
    // The chapter's first page is a right-hand page: its text starts at the inside margin.
    EXPECT_DOUBLE_EQ(one.c.pages[2].runs.back().x, kGeometry.inside);
    // A book that begins with its chapter needs no blank page.
    EXPECT_EQ(compose({chapter("One")}).shape(), "P1");
}

TEST_F(Compose, ChaptersStartOnRightHandPagesOnlyWhenAsked) {
    EXPECT_EQ(compose({chapter("One"), chapter("Two")}).shape(), "P1 i2 P3");
    style.chapters_recto = false;
    EXPECT_EQ(compose({chapter("One"), chapter("Two")}).shape(), "P1 P2");
}

TEST_F(Compose, SectionsWithoutFlow) {
    // A part page with nothing under it is one page showing its heading; empty plain text makes none.
    Composed c = compose({section_of(SectionHead::Part{"Part One"}, style), section_of(SectionHead::Plain{}, style)});
    EXPECT_EQ(c.shape(), "P1");
    ASSERT_EQ(c.c.pages[0].runs.size(), 4u);  // in small capitals: P, ART, " O", NE
    EXPECT_EQ(c.c.pages[0].runs[0].text, "P");
    EXPECT_EQ(c.c.pages[0].runs[0].style.role, Role::Part);
}

TEST_F(Compose, BlankMatterPageIsDroppedWithoutTrace) {
    Section blank = section_of(SectionHead::Matter{"blank", ""}, style);
    Section picture = section_of(SectionHead::PicturePage{"map.png"}, style);
    // No page, no right-hand start for it, and the counter does not move.
    EXPECT_EQ(compose({chapter("One"), blank, picture}).shape(), "P1 P2");
    Composed c = compose({chapter("One"), blank, chapter("Two")});
    EXPECT_EQ(c.shape(), "P1 i2 P3");
    ASSERT_EQ(c.c.contents.size(), 2u);
    EXPECT_EQ(c.c.contents[1].page, 3u);
    // A blank matter page that carries text is an ordinary section.
    Section written = section_of(SectionHead::Matter{"blank", ""}, style);
    add_block(written, 0, 1);
    EXPECT_EQ(compose({chapter("One"), written}).shape(), "P1 i2 P3");
}

TEST_F(Compose, FacingPagePictures) {
    pictures["verso.png"] = PictureSize{1000, 2000};
    Section facing = chapter("Two");
    facing.style.chapter_verso = ChapterVerso{"verso.png", "inMargins", "always"};

    // Would open on a left-hand page: the inserted page carries the picture, fitted to the text block.
    Composed odd = compose({chapter("One"), facing});
    EXPECT_EQ(odd.shape(), "P1 i2 P3");
    ASSERT_EQ(odd.c.pages[1].pictures.size(), 1u);
    const PicturePlacement& p = odd.c.pages[1].pictures[0];
    EXPECT_DOUBLE_EQ(p.height, 540);
    EXPECT_DOUBLE_EQ(p.width, 270);
    EXPECT_DOUBLE_EQ(p.y, kGeometry.top);
    EXPECT_DOUBLE_EQ(p.x, kGeometry.outside + (342 - 270) / 2.0);

    // Opens on a right-hand page anyway: "always" inserts a blank page and the picture page.
    Section two_pages = chapter("One", 40);
    Composed even = compose({two_pages, facing});
    EXPECT_EQ(even.shape(), "P1 P2 i3 i4 P5");
    EXPECT_TRUE(even.c.pages[2].pictures.empty());
    EXPECT_EQ(even.c.pages[3].pictures.size(), 1u);
    // "existing" inserts nothing there.
    facing.style.chapter_verso.when = "existing";
    EXPECT_EQ(compose({two_pages, facing}).shape(), "P1 P2 P3");

    // A picture of unknown or zero size leaves the inserted page empty.
    for (PictureSize size : {PictureSize{0, 0}, PictureSize{100, 0}}) {
        pictures["verso.png"] = size;
        Composed empty = compose({chapter("One"), facing});
        EXPECT_EQ(empty.shape(), "P1 i2 P3");
        EXPECT_TRUE(empty.c.pages[1].pictures.empty());
    }
    pictures.clear();
    EXPECT_TRUE(compose({chapter("One"), facing}).c.pages[1].pictures.empty());
}

// A plain section's page holds 33 lines of this geometry: 33 × 16.5 ≤ 540 + 16.5 − cap height.
std::vector<std::size_t> lines_per_page(const Composition& c) {
    std::vector<std::size_t> out;
    for (const Page& p : c.pages) out.push_back(p.runs.size());
    return out;
}

TEST_F(Compose, WidowsAndOrphansMoveLines) {
    using V = std::vector<std::size_t>;
    Section fits = section_of(SectionHead::Plain{}, style);
    add_block(fits, 0, 33);
    add_block(fits, 1, 2);
    EXPECT_EQ(lines_per_page(compose({fits}).c), (V{33, 2}));

    // One line of a block would be left alone at the head of the next page: it takes one more.
    Section widow = section_of(SectionHead::Plain{}, style);
    add_block(widow, 0, 34);
    EXPECT_EQ(lines_per_page(compose({widow}).c), (V{32, 2}));

    // One line of a block would stand alone at the foot: the whole block moves on.
    Section orphan = section_of(SectionHead::Plain{}, style);
    add_block(orphan, 0, 32);
    add_block(orphan, 1, 5);
    EXPECT_EQ(lines_per_page(compose({orphan}).c), (V{32, 5}));
}

TEST_F(Compose, FilledPagesSpreadTheirLinesExceptTheLast) {
    style.fill_pages = true;
    Section s = section_of(SectionHead::Plain{}, style);
    add_block(s, 0, 20);
    add_block(s, 1, 20);
    add_block(s, 2, 20);
    Composed c = compose({s});
    ASSERT_EQ(c.c.pages.size(), 2u);
    // The first page's last baseline reaches the foot of the text block.
    const auto& first = c.c.pages[0].runs;
    EXPECT_NEAR(first.back().y, kGeometry.height - kGeometry.bottom, 1e-6);
    // The last page keeps its pitch.
    const auto& last = c.c.pages[1].runs;
    EXPECT_NEAR(last[1].y - last[0].y, 16.5, 1e-9);
}

TEST_F(Compose, StrikesJoinAcrossStruckNeighboursAndLinksCoverTheirRuns) {
    Section s = section_of(SectionHead::Plain{}, style);
    FlowItem line = text_line({"gone", "too", "kept"});
    line.runs[0].strike = true;
    line.runs[1].strike = true;
    line.runs[2].href = "https://example.org";
    s.items.push_back(line);
    s.line_keys.push_back(LineKey{0, 0, true});
    Page page = compose({s}).c.pages.at(0);
    ASSERT_EQ(page.rects.size(), 2u);
    EXPECT_DOUBLE_EQ(page.rects[0].width, 23);  // run and the gap to its struck neighbour
    EXPECT_DOUBLE_EQ(page.rects[1].width, 20);  // the last struck run ends the line
    EXPECT_DOUBLE_EQ(page.rects[0].height, std::max(0.045 * 11, 0.4));
    EXPECT_DOUBLE_EQ(page.rects[0].y, page.runs[0].y - 0.25 * 11);
    ASSERT_EQ(page.links.size(), 1u);
    EXPECT_EQ(page.links[0].href, "https://example.org");
    EXPECT_DOUBLE_EQ(page.links[0].x, page.runs[2].x);
    EXPECT_DOUBLE_EQ(page.links[0].y, page.runs[2].y - 0.8 * 11);
    EXPECT_DOUBLE_EQ(page.links[0].height, 1.1 * 11);
}

TEST_F(Compose, CentredLinesAreCentredByTheirNaturalWidth) {
    Section s = section_of(SectionHead::Plain{}, style);
    FlowItem line = text_line({"a", "b"});  // 20 + 3 + 20 drawn
    line.width = 342;
    line.natural_width = 43;
    line.align = Align::Center;
    s.items.push_back(line);
    s.line_keys.push_back(LineKey{0, 0, true});
    Page page = compose({s}).c.pages.at(0);
    EXPECT_DOUBLE_EQ(page.runs[0].x, kGeometry.inside + (342 - 43) / 2.0);
}

TEST_F(Compose, ScenesAndPictures) {
    ornaments["fleuron"] = OrnamentDrawing{{}, 200, 100};
    ornaments["flat"] = OrnamentDrawing{{}, 0, 0};
    Section s = section_of(SectionHead::Plain{}, style);
    add_block(s, 0, 1);
    for (const char* name : {"fleuron", "flat", "missing"}) {
        FlowItem scene;
        scene.ornament = name;
        scene.ornament_width = 40;
        scene.width = 40;
        scene.gap_em = 1.2;
        s.items.push_back(scene);
        s.line_keys.push_back(LineKey{s.line_keys.back().block + 1, 0, true});
    }
    FlowItem picture;
    picture.picture = FlowPicture{"p.png", 100, 50};
    picture.x = 121;
    picture.width = 100;
    s.items.push_back(picture);
    s.line_keys.push_back(LineKey{9, 0, true});
    Page page = compose({s}).c.pages.at(0);
    // Only the drawing that exists with a usable size is placed, centred, its bottom on the baseline.
    ASSERT_EQ(page.ornaments.size(), 1u);
    EXPECT_DOUBLE_EQ(page.ornaments[0].scale, 0.2);
    EXPECT_DOUBLE_EQ(page.ornaments[0].x, kGeometry.inside + 151);
    ASSERT_EQ(page.pictures.size(), 1u);
    EXPECT_DOUBLE_EQ(page.pictures[0].x, kGeometry.inside + 121);
    // Three scene breaks each keep their space: first line, then three gaps of (1.2 + cap) × body.
    // The first baseline stands the body faces' tallest letters below the top.
    const double cap = cap_height_ratio(faces);
    const double first = kGeometry.top + first_line_ascent(faces);
    const double scene = std::max((1.2 + cap) * 11, 16.5);
    EXPECT_NEAR(page.ornaments[0].y + 100 * 0.2, first + scene, 1e-9);
    // The picture's bottom stands one picture height below the next baseline.
    EXPECT_NEAR(page.pictures[0].y + 50, first + 3 * scene + 16.5 + 50, 1e-9);
}

TEST_F(Compose, ContentsEntries) {
    Section one = section_of(SectionHead::Chapter{"One", "The Start"}, style);
    Section part = section_of(SectionHead::Part{"Book II"}, style);
    Section heading_only = chapter("Two");
    heading_only.style.contents_entry = "subheading";
    Section epigraph = section_of(SectionHead::Matter{"epigraph", "Epigraph"}, style);
    Section afterword = section_of(SectionHead::Matter{std::nullopt, "Afterword"}, style);
    Section front = section_of(SectionHead::Matter{std::nullopt, "Preface"}, style);
    style.chapters_recto = false;
    for (Section* s : {&one, &part, &heading_only, &epigraph, &afterword, &front}) s->style.chapters_recto = false;
    Composed c = compose({front, one, part, heading_only, epigraph, afterword});
    ASSERT_EQ(c.c.contents.size(), 4u);
    EXPECT_EQ(c.c.contents[0].title, "One \u00B7 The Start");
    EXPECT_EQ(c.c.contents[0].page, 1u);
    EXPECT_EQ(c.c.contents[1].title, "Book II");
    EXPECT_TRUE(c.c.contents[1].isPart);
    EXPECT_EQ(c.c.contents[2].title, "Two");
    EXPECT_EQ(c.c.contents[3].title, "Afterword");
    EXPECT_EQ(c.c.contents[3].page, 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(c.c.contents[i].isMatter, i == 3) << i;
}

}  // namespace
}  // namespace typeset
