// Page geometry: trim table, bleed, gutter bands, clearances and frame minimums.
#include <gtest/gtest.h>

#include <string>

#include "typeset/layout.h"
#include "typeset/model.h"

namespace typeset {
namespace {

PrintStyle plain_style() {
    PrintStyle s;
    s.page.bleed = false;
    s.page.auto_gutter = false;
    s.page.margins = Margins{0.75, 0.5, 0.75, 0.6};
    s.body_pt = 11;
    s.running_head = "none";
    s.folio = "none";
    s.chapter_frame.style = "none";
    return s;
}

TEST(PageGeometry, TrimSizesAndBleed) {
    struct Case {
        const char* id;
        bool bleed;
        double width, height, trim_width, trim_height;
    } cases[] = {
        {"5x8", false, 360, 576, 360, 576},
        {"5.25x8", false, 378, 576, 378, 576},
        {"5.5x8.5", false, 396, 612, 396, 612},
        {"6x9", false, 432, 648, 432, 648},
        {"6x9", true, 441, 666, 432, 648},
        {"6.14x9.21", false, 6.14 * 72, 9.21 * 72, 6.14 * 72, 9.21 * 72},
    };
    for (const Case& c : cases) {
        PrintStyle s = plain_style();
        s.page.trim_id = c.id;
        s.page.bleed = c.bleed;
        auto g = page_geometry(s, 100);
        ASSERT_TRUE(g.ok()) << c.id;
        EXPECT_DOUBLE_EQ(g->width, c.width) << c.id;
        EXPECT_DOUBLE_EQ(g->height, c.height) << c.id;
        EXPECT_DOUBLE_EQ(g->trim_width, c.trim_width) << c.id;
        EXPECT_DOUBLE_EQ(g->trim_height, c.trim_height) << c.id;
        // Margins pass through untouched when nothing raises them.
        EXPECT_DOUBLE_EQ(g->inside, 54) << c.id;
        EXPECT_DOUBLE_EQ(g->outside, 36) << c.id;
        EXPECT_DOUBLE_EQ(g->top, 54) << c.id;
        EXPECT_NEAR(g->bottom, 43.2, 1e-9) << c.id;
    }
}

TEST(PageGeometry, UnknownTrimSizesAreRefused) {
    for (const char* id : {"6 x 9", "6X9", "A5", "", "6x9 ", "letter"}) {
        PrintStyle s = plain_style();
        s.page.trim_id = id;
        auto g = page_geometry(s, 100);
        ASSERT_FALSE(g.ok()) << id;
        EXPECT_EQ(g.error(), std::string("unknown trim size: ") + id);
    }
}

TEST(PageGeometry, GutterBands) {
    struct Case {
        std::uint64_t pages;
        double inside;  // points, with a small margin of 0.25 in
    } cases[] = {
        {0, 45}, {150, 45}, {151, 54}, {300, 54}, {301, 63}, {500, 63}, {501, 72}, {700, 72}, {701, 81}, {5000, 81},
    };
    for (const Case& c : cases) {
        PrintStyle s = plain_style();
        s.page.auto_gutter = true;
        s.page.margins.inside = 0.25;
        auto g = page_geometry(s, c.pages);
        ASSERT_TRUE(g.ok());
        EXPECT_DOUBLE_EQ(g->inside, c.inside) << c.pages << " pages";
    }
    // A wide inside margin beats the band; without the automatic gutter the count is ignored.
    PrintStyle wide = plain_style();
    wide.page.auto_gutter = true;
    wide.page.margins.inside = 1.5;
    EXPECT_DOUBLE_EQ(page_geometry(wide, 800)->inside, 108);
    PrintStyle manual = plain_style();
    manual.page.margins.inside = 0.25;
    EXPECT_DOUBLE_EQ(page_geometry(manual, 800)->inside, 18);
}

TEST(PageGeometry, HeadAndFolioClearances) {
    struct Case {
        const char* running_head;
        const char* folio;
        bool bleed;
        double top, bottom;  // inches
    } cases[] = {
        {"none", "none", false, 0.25, 0.25},
        {"author-title", "none", false, 0.25 + (16.5 + 10.395) / 72, 0.25},
        {"anything", "bottom-centre", false, 0.25 + (16.5 + 10.395) / 72, 0.507125},
        {"none", "whatever", true, 0.5, 0.757125},
        // A folio at the head stands on the running head's line, which then needs its room.
        {"none", "top-outside", false, 0.25 + (16.5 + 10.395) / 72, 0.507125},
    };
    for (const Case& c : cases) {
        PrintStyle s = plain_style();
        s.page.bleed = c.bleed;
        s.page.margins = Margins{0.25, 0.25, 0.25, 0.25};
        s.running_head = c.running_head;
        s.folio = c.folio;
        auto g = page_geometry(s, 100);
        ASSERT_TRUE(g.ok());
        EXPECT_NEAR(g->top, c.top * 72, 1e-9) << c.running_head;
        EXPECT_NEAR(g->bottom, c.bottom * 72, 1e-9) << c.folio;
        EXPECT_DOUBLE_EQ(g->outside, c.bleed ? 36 : 18);
    }
}

// With bleed, the text block's outside, top and bottom edges stand at least the printer's safe edge
// (0.375 in) in from the trim, which lies 0.125 in inside the page box; the inside edge is the
// gutter's, and without bleed the margins stay as set.
TEST(PageGeometry, BleedKeepsTheTextBlockInsideTheSafeEdge) {
    for (const bool bleed : {false, true}) {
        PrintStyle s = plain_style();
        s.page.bleed = bleed;
        s.page.margins = Margins{0.3, 0.3, 0.3, 0.3};
        auto g = page_geometry(s, 100);
        ASSERT_TRUE(g.ok());
        const double edge = bleed ? 36 : 0.3 * 72;
        EXPECT_NEAR(g->outside, edge, 1e-9) << bleed;
        EXPECT_NEAR(g->top, edge, 1e-9) << bleed;
        EXPECT_NEAR(g->bottom, edge, 1e-9) << bleed;
        EXPECT_NEAR(g->inside, 0.3 * 72, 1e-9) << bleed;
        if (bleed) {
            EXPECT_NEAR(g->outside - (g->width - g->trim_width), 27, 1e-9);
            EXPECT_NEAR(g->top - (g->height - g->trim_height) / 2, 27, 1e-9);
        }
    }
}

// A frame around the text block raises the top and bottom to its minimum, and each side to the room
// between the safe area and the text that its lines and their clearance take: the thin frames the
// same minimum at the spine as elsewhere, heavy ones more (the bleed lies only at the outside).
TEST(PageGeometry, FrameMinimums) {
    struct Case {
        const char* frame;
        double weight;
        bool bleed;
        double minimum;  // top and bottom, points; 18 is the margin as set
        double inside, outside;
    } cases[] = {
        {"frameDouble", 0.6, false, 30.96, 30.96, 30.96},
        {"cornersBracket", 0.6, false, 30.96, 30.96, 30.96},
        {"frame", 0.6, true, 48.96, 27 + 12.96, 48.96},
        // Outer stroke 2.2 weights, the inner line further in (4.5, or at this weight 2.6 weights, to keep
        // a weight of white between the lines) with half its weight, and half a body size to the text.
        {"frameDouble", 2.5, false, 30.96, 18 + 5.5 + 6.5 + 1.25 + 5.5, 18 + 5.5 + 6.5 + 1.25 + 5.5},
        {"frameDouble", 2.5, true, 48.96, 27 + 18.75, 9 + 27 + 18.75},
        {"frameDotted", 4, false, 30.96, 18 + 5.2 + 5.2 + 5.5, 18 + 5.2 + 5.2 + 5.5},
        // A wedge's slope meets the clearance where the gap is half its leg and strip past it.
        {"cornersWedge", 4, false, 30.96, 18 + 4 + 5.5 + (20.8 + 2) / 2, 18 + 4 + 5.5 + (20.8 + 2) / 2},
        {"headBox", 4, false, 18, 18, 18},
        {"none", 0.6, false, 18, 18, 18},
        {"Frame", 0.6, false, 18, 18, 18},
    };
    for (const Case& c : cases) {
        PrintStyle s = plain_style();
        s.page.bleed = c.bleed;
        s.page.margins = Margins{0.25, 0.25, 0.25, 0.25};
        s.chapter_frame.style = c.frame;
        s.chapter_frame.weight = c.weight;
        auto g = page_geometry(s, 100);
        ASSERT_TRUE(g.ok());
        const std::string name = std::string(c.frame) + " " + std::to_string(c.weight) + (c.bleed ? " bleed" : "");
        EXPECT_NEAR(g->outside, c.outside, 1e-9) << name;
        EXPECT_NEAR(g->top, c.minimum, 1e-9) << name;
        EXPECT_NEAR(g->bottom, c.minimum, 1e-9) << name;
        EXPECT_NEAR(g->inside, c.inside, 1e-9) << name;
    }
}

}  // namespace
}  // namespace typeset
