// The book's furniture: running heads and folios, chapter frames and corner ornaments, contents.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "layout/book.hh"
#include "layout/contents.hh"
#include "layout/frames.hh"
#include "layout_support.hh"

namespace typeset {
namespace {

using testing::add_block;
using testing::section_of;

constexpr PageGeometry kGeometry{432, 648, 432, 648, 54, 36, 54, 54};  // text block 342 × 540
constexpr double kBody = 11;
constexpr double kSmall = 0.9 * kBody;
constexpr double kW = 342;

bool is_furniture(const GlyphRun& r) { return r.size == kSmall; }

// The running head and the folio of a page, told apart by their text.
struct Furniture {
    const GlyphRun* head = nullptr;
    const GlyphRun* folio = nullptr;
};
Furniture furniture_of(const Page& page) {
    Furniture f;
    for (const GlyphRun& r : page.runs) {
        if (!is_furniture(r)) continue;
        (std::isdigit(static_cast<unsigned char>(r.text[0])) ? f.folio : f.head) = &r;
    }
    return f;
}

class Furnished : public ::testing::Test {
protected:
    FaceSet faces = testing::garamond(kBody);
    Document document;
    OrnamentSet ornaments;
    PictureSizes pictures;
    PrintStyle style;

    Furnished() {
        document.title = "The Lantern Road";
        document.author = "Mara Quill";
    }

    Composition compose(const std::vector<Section>& sections) {
        return compose_pages(sections, style.leading, style.indent_em, faces, kGeometry, document, ornaments,
                             pictures);
    }
    Section chapter(const std::string& heading, std::size_t lines = 3, const std::string& subheading = "") {
        Section s = section_of(SectionHead::Chapter{heading, subheading}, style);
        add_block(s, 0, lines);
        return s;
    }
    Section plain(std::size_t lines) {
        Section s = section_of(SectionHead::Plain{}, style);
        add_block(s, 0, lines);
        return s;
    }
    double foot() const {
        const double by_margin = kGeometry.height - kGeometry.bottom + 1.6 * kSmall;
        const double by_safe_area = kGeometry.height - 18 - descender_ratio(faces) * kSmall;
        return std::min(by_margin, by_safe_area);
    }
    double width_of(const std::string& text) const {
        return shape_text(faces, text, Style{false, false, Role::Body}, kSmall).width;
    }
};

TEST_F(Furnished, HeadsAndFoliosByPageAndSide) {
    // A chapter of three pages: its opener carries only the dropped folio, the others both.
    Composition c = compose({chapter("One", 70)});
    ASSERT_EQ(c.pages.size(), 3u);
    Furniture opener = furniture_of(c.pages[0]);
    EXPECT_FALSE(opener.head);
    ASSERT_TRUE(opener.folio);
    EXPECT_EQ(opener.folio->text, "1");

    Furniture verso = furniture_of(c.pages[1]);
    ASSERT_TRUE(verso.head && verso.folio);
    EXPECT_EQ(verso.head->text, "Mara Quill");
    EXPECT_DOUBLE_EQ(verso.head->x, kGeometry.outside);
    EXPECT_DOUBLE_EQ(verso.head->y, kGeometry.top - 1.5 * kBody);
    EXPECT_EQ(verso.head->style, (Style{false, false, Role::Body}));
    EXPECT_EQ(verso.folio->text, "2");

    Furniture recto = furniture_of(c.pages[2]);
    ASSERT_TRUE(recto.head);
    EXPECT_EQ(recto.head->text, "The Lantern Road");
    EXPECT_NEAR(recto.head->x + recto.head->width, kGeometry.inside + kW, 1e-9);

    // Without a dropped folio the opener carries nothing.
    style.drop_folio = false;
    EXPECT_EQ(furniture_of(compose({chapter("One")}).pages[0]).folio, nullptr);
}

TEST_F(Furnished, WhichSectionsCarryWhat) {
    style.drop_folio = true;
    Section title = section_of(SectionHead::TitlePage{"The Lantern Road", "Mara Quill"}, style);
    Section preface = section_of(SectionHead::Matter{std::nullopt, "Preface"}, style);
    Section part = section_of(SectionHead::Part{"Part One"}, style);
    Section picture = section_of(SectionHead::PicturePage{"map.png"}, style);
    Section afterword = section_of(SectionHead::Matter{std::nullopt, "Afterword"}, style);
    Section dedication = section_of(SectionHead::Matter{"dedication", "For R."}, style);
    Section art = chapter("Two");
    art.style.chapter_art = ChapterArt{"art.png", "fullPage"};
    Composition c = compose({title, preface, part, chapter("One"), picture, plain(3), art, afterword, dedication});

    // Kind of each page and what it carries: h for a running head, f for a folio.
    std::string got;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        Furniture f = furniture_of(c.pages[i]);
        got += std::string(c.notes[i].inserted ? "i" : "P") + (f.head ? "h" : "") + (f.folio ? "f" : "") + " ";
    }
    // title, blank, front matter (before the body: no folio), blank, part, blank, chapter opener,
    // picture page, plain text, blank, full-page-art opener, blank, afterword, blank, dedication.
    EXPECT_EQ(got, "P i P i Pf i Pf P Phf i P i Pf i P ");
}

TEST_F(Furnished, RunningHeadTexts) {
    struct Case {
        const char* mode;
        const char* author;
        std::string verso, recto;
    };
    const Case cases[] = {
        {"author-title", "Mara Quill", "Mara Quill", "The Lantern Road"},
        {"unknown", "Mara Quill", "Mara Quill", "The Lantern Road"},
        {"author-title", "", "", "The Lantern Road"},  // an empty text leaves the head out
        {"author-chapter", "Mara Quill", "Mara Quill", "At Sea"},
        {"title-chapter", "Mara Quill", "The Lantern Road", "At Sea"},
        {"none", "Mara Quill", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        style.running_head = k.mode;
        document.author = k.author;
        Composition c = compose({chapter("Two", 70, "At Sea")});
        ASSERT_EQ(c.pages.size(), 3u);
        const GlyphRun* verso = furniture_of(c.pages[1]).head;
        const GlyphRun* recto = furniture_of(c.pages[2]).head;
        EXPECT_EQ(verso ? verso->text : "", k.verso);
        EXPECT_EQ(recto ? recto->text : "", k.recto);
        // The folio is set whether or not the head is.
        EXPECT_TRUE(furniture_of(c.pages[1]).folio);
    }

    // The chapter text is the heading when there is no subheading; before any chapter it is empty.
    style.running_head = "title-chapter";
    document.author = "Mara Quill";
    Composition c = compose({plain(70), chapter("Chapter Two", 70)});
    EXPECT_EQ(furniture_of(c.pages[2]).head, nullptr);  // plain text's right-hand page
    EXPECT_EQ(furniture_of(c.pages[1]).head->text, "The Lantern Road");
    ASSERT_GE(c.pages.size(), 6u);
    EXPECT_EQ(furniture_of(c.pages.back()).head->text, "Chapter Two");
}

// A running head wider than the text block is cut after a word and ends in an ellipsis; one whose
// first word alone is too wide is left out.
TEST_F(Furnished, LongRunningHeadsAreCutToTheTextBlock) {
    style.running_head = "author-chapter";
    const std::string sub =
        "In Which Catherine Is Introduced to a Great Many People at the Upper Rooms in Bath, and Is Pleased";
    Composition c = compose({chapter("Two", 70, sub)});
    ASSERT_EQ(c.pages.size(), 3u);
    const GlyphRun* recto = furniture_of(c.pages[2]).head;
    ASSERT_NE(recto, nullptr);
    EXPECT_EQ(recto->text.substr(recto->text.size() - 3), "\u2026");
    EXPECT_EQ(sub.rfind(recto->text.substr(0, recto->text.size() - 3), 0), 0u);  // a cut of the subheading
    EXPECT_NE(recto->text[recto->text.size() - 4], ' ');
    EXPECT_GE(recto->x, kGeometry.inside - 1e-9);
    EXPECT_NEAR(recto->x + recto->width, kGeometry.inside + kW, 1e-9);

    c = compose({chapter("Two", 70, std::string(200, 'M'))});
    EXPECT_EQ(furniture_of(c.pages[2]).head, nullptr);
    EXPECT_TRUE(furniture_of(c.pages[2]).folio);
}

TEST_F(Furnished, FolioPositions) {
    struct Case {
        const char* folio;
        bool outer;     // at the outer edge rather than centred
        bool top;       // on the running head's line rather than at the foot
        bool head_centred;
    };
    const Case cases[] = {
        {"bottom-centre", false, false, false}, {"bottom-center", false, false, false},
        {"odd value", false, false, false},     {"bottom-outside", true, false, false},
        {"top-outside", true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folio);
        style.folio = k.folio;
        Composition c = compose({plain(70)});
        ASSERT_EQ(c.pages.size(), 3u);
        for (std::size_t i : {0, 1}) {
            const bool recto = i == 0;
            const double left = recto ? kGeometry.inside : kGeometry.outside;
            Furniture f = furniture_of(c.pages[i]);
            ASSERT_TRUE(f.folio && f.head);
            const double w = width_of(f.folio->text);
            const double x = k.outer ? (recto ? kGeometry.inside + kW - w : kGeometry.outside) : left + (kW - w) / 2;
            EXPECT_NEAR(f.folio->x, x, 1e-9);
            EXPECT_NEAR(f.folio->y, k.top ? kGeometry.top - 1.5 * kBody : foot(), 1e-9);
            const double head_x = k.head_centred ? left + (kW - f.head->width) / 2
                                                 : (recto ? left + kW - f.head->width : left);
            EXPECT_NEAR(f.head->x, head_x, 1e-9);
        }
    }
    // "none": no folio anywhere, and the counter still runs for the contents.
    style.folio = "none";
    Composition c = compose({plain(70), chapter("One")});
    for (const Page& p : c.pages) EXPECT_EQ(furniture_of(p).folio, nullptr);
    EXPECT_EQ(c.contents.at(0).page, 1u);
    EXPECT_EQ(c.notes.back().folio, 1u);
}

TEST_F(Furnished, FootKeepsDescendersInsideTheSafeArea) {
    // A bottom margin so shallow that the folio would fall below the safe area: it stops at it.
    PageGeometry shallow = kGeometry;
    shallow.bottom = 20;
    Composition c = compose_pages({plain(3)}, style.leading, style.indent_em, faces, shallow, document, ornaments,
                                  pictures);
    const GlyphRun* folio = furniture_of(c.pages[0]).folio;
    ASSERT_TRUE(folio);
    EXPECT_NEAR(folio->y, 648 - 18 - descender_ratio(faces) * kSmall, 1e-9);
}

std::string read_data(const std::string& name) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/" + name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The model's fixture book, with parts, subtitled chapters, front and back matter and running heads
// "author-chapter": every page carries what its section and place ask for.
TEST_F(Furnished, EveryPageOfTheModelFixture) {
    Document book = parse_document(read_data("model/manuscript.json")).value();
    PrintStyle book_style = parse_print_style(read_data("model/style.json")).value();
    ASSERT_EQ(book_style.running_head, "author-chapter");
    // Chapters One and Three run over several pages, so that their running heads show.
    typeset::Run words;
    words.text = "The wheel turned all night, and the water rose against the gate until the boards groaned.";
    for (const char* heading : {"Chapter One", "Chapter Three"}) {
        auto at = std::find_if(book.blocks.begin(), book.blocks.end(), [&](const Block& b) {
            const auto* c = block_as<Block::ChapterBreak>(b);
            return c && c->heading == heading;
        });
        ASSERT_NE(at, book.blocks.end());
        book.blocks.insert(at + 1, 40, Block{Block::Paragraph{{words}, std::nullopt}});
    }
    OrnamentSet drawings{{"fleuron", OrnamentDrawing{{}, 120, 60}}};
    auto laid = gutter_layout(book, book_style, faces, drawings, pictures);
    ASSERT_TRUE(laid.ok());
    const Composition& c = laid->book.composition;
    std::size_t position = 0;  // among the pages composition made, contents pages left out
    std::string chapter_text;
    std::size_t previous_section = SIZE_MAX;
    std::set<std::string> heads;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const PageNote& n = c.notes[i];
        const Furniture f = furniture_of(c.pages[i]);
        if (n.contents || n.inserted) {
            EXPECT_FALSE(f.head || f.folio);
            position += n.contents ? 0 : 1;
            continue;
        }
        const bool first = n.section != previous_section;
        previous_section = n.section;
        const bool recto = position++ % 2 == 0;
        const SectionHead& head = laid->book.sections[n.section].head;
        bool head_expected = false, folio_expected = false;
        if (const auto* ch = std::get_if<SectionHead::Chapter>(&head.value)) {
            chapter_text = ch->subheading.empty() ? ch->heading : ch->subheading;
            head_expected = !first;
            folio_expected = true;  // the opener's folio is dropped to the foot
        } else if (std::holds_alternative<SectionHead::Part>(head.value)) {
            folio_expected = true;
        } else if (const auto* m = std::get_if<SectionHead::Matter>(&head.value)) {
            folio_expected = m->title == "About the Author";  // back matter; the front has none
        }
        EXPECT_EQ(bool(f.head), head_expected);
        EXPECT_EQ(bool(f.folio), folio_expected);
        if (f.folio) {
            EXPECT_EQ(f.folio->text, std::to_string(n.folio));
        }
        if (f.head) {
            EXPECT_EQ(f.head->text, recto ? chapter_text : book.author);
            heads.insert(f.head->text);
        }
    }
    // A subtitled chapter shows its subheading, one without its heading.
    EXPECT_EQ(heads, (std::set<std::string>{"Harriet Vale", "The Flood Gate", "Chapter Three"}));
}

// ---------------------------------------------------------------------------------------------
// Frames

class Frames : public Furnished {
protected:
    PageFrame frame() {
        PageFrame f{kGeometry, faces, ornaments, pictures, document};
        f.body = kBody;
        f.text_width = kW;
        f.text_height = 540;
        f.pitch = kBody * style.leading;
        f.cap_ratio = cap_height_ratio(faces);
        f.cap_height = f.cap_ratio * kBody;
        f.ascent = first_line_ascent(faces);
        return f;
    }
    static PagePlace recto(std::uint64_t folio = 1) { return PagePlace{kGeometry.inside, true, true, true, folio, ""}; }

    Page opener(const std::string& kind, double weight = 0.6) {
        Section s = chapter("One");
        s.style.chapter_frame = ChapterFrame{kind, weight, ""};
        return compose({s}).pages.at(0);
    }
};

// Rectangles whose top edge lies on the line y, with a stroke of `weight`.
std::vector<FilledRect> on_line(const Page& page, double y, double weight) {
    std::vector<FilledRect> out;
    for (const FilledRect& r : page.rects)
        if (std::abs(r.y - (y - weight / 2)) < 1e-9 && std::abs(r.height - weight) < 1e-9) out.push_back(r);
    return out;
}

TEST_F(Frames, FrameBoxInsetAndSafeArea) {
    // Margins of 0.2 inch give the least inset, 0.12 inch; margins of an inch the most, 0.3 inch.
    style.page.margins = Margins{0.2, 0.2, 0.2, 0.2};
    PageFrame f = frame();
    Box b = frame_box(style, 0.6, recto(), f);
    EXPECT_DOUBLE_EQ(b.x0, std::max(kGeometry.inside - 8.64, 0.6 + 18));
    EXPECT_DOUBLE_EQ(b.y0, kGeometry.top - 8.64);
    style.page.margins = Margins{1, 1, 1, 1};
    PageGeometry wide{432, 648, 432, 648, 72, 72, 72, 72};
    PageFrame wide_frame{wide, faces, ornaments, pictures, document};
    wide_frame.text_width = 288;
    b = frame_box(style, 0.6, PagePlace{72, true, true, true, 1, ""}, wide_frame);
    EXPECT_DOUBLE_EQ(b.x0, 72 - 21.6);
    EXPECT_DOUBLE_EQ(b.x1, 72 + 288 + 21.6);
    EXPECT_DOUBLE_EQ(b.y1, 648 - 72 + 21.6);

    // With bleed, the outer edge keeps the bleed and the safe area clear.
    PageGeometry bled{441, 666, 432, 648, 54, 20, 20, 20};
    PageFrame bf{bled, faces, ornaments, pictures, document};
    bf.text_width = 441 - 74;
    b = frame_box(style, 1, PagePlace{54, true, true, true, 1, ""}, bf);  // right-hand: bleed on the right
    EXPECT_DOUBLE_EQ(b.x1, 441 - 1 - 27 - 9);
    EXPECT_DOUBLE_EQ(b.y0, 9 + 1 + 27);
    b = frame_box(style, 1, PagePlace{20, false, true, true, 1, ""}, bf);  // left-hand: bleed on the left
    EXPECT_DOUBLE_EQ(b.x0, 1 + 27 + 9);
}

TEST_F(Frames, RuledFrameOpensForTheDroppedFolio) {
    const double w = 0.6;
    Page page = opener("frame", w);
    const Box b = frame_box(style, w, recto(), frame());
    ASSERT_EQ(on_line(page, b.y0, w).size(), 1u);  // top line closed
    auto bottom = on_line(page, b.y1, w);
    ASSERT_EQ(bottom.size(), 2u);
    const GlyphRun* folio = furniture_of(page).folio;
    ASSERT_TRUE(folio);
    // The line reaches half its weight past the sides, to meet them square.
    EXPECT_DOUBLE_EQ(bottom[0].x, b.x0 - w / 2);
    EXPECT_NEAR(folio->x - (bottom[0].x + bottom[0].width), 0.54 * kBody, 1e-9);
    EXPECT_NEAR(bottom[1].x - (folio->x + folio->width), 0.54 * kBody, 1e-9);
    EXPECT_NEAR(bottom[1].x + bottom[1].width, b.x1 + w / 2, 1e-9);
    // Sides run the box's height.
    EXPECT_EQ(page.rects.size(), 5u);

    // Folio at the top outside: it would stand within the corner's reach, so it goes to the centred
    // foot, the top line and its corners stay whole and the bottom line opens along its straight run.
    style.folio = "top-outside";
    Page top = opener("frame", w);
    const GlyphRun* head_folio = furniture_of(top).folio;
    ASSERT_TRUE(head_folio);
    EXPECT_DOUBLE_EQ(head_folio->x, folio->x);
    EXPECT_DOUBLE_EQ(head_folio->y, folio->y);
    const Box tb = frame_box(style, w, recto(), frame());
    EXPECT_EQ(on_line(top, tb.y0, w).size(), 1u);
    ASSERT_EQ(on_line(top, tb.y1, w).size(), 2u);
    EXPECT_EQ(top.rects.size(), 5u);
    style.folio = "bottom-centre";
    style.drop_folio = false;
    EXPECT_EQ(opener("frame", w).rects.size(), 4u);
    // Full-page art keeps the folio off the page but the line still opens for it.
    style.drop_folio = true;
    style.chapter_art = ChapterArt{"art.png", "fullPage"};
    Page art = opener("frame", w);
    EXPECT_EQ(furniture_of(art).folio, nullptr);
    EXPECT_EQ(art.rects.size(), 5u);
}

TEST_F(Frames, GapsApplyByLineAndMerge) {
    Page page;
    const Box b{10, 10, 110, 60};
    // Two overlapping gaps on the top line, one on the bottom, one between that opens nothing.
    draw_ruled_frame(page, b, 2, {{0, 40, 60}, {10.5, 30, 50}, {61, 70, 80}, {30, 0, 200}});
    auto top = on_line(page, 10, 2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_DOUBLE_EQ(top[0].width, 21);  // 9 to 30: the line starts half its weight left of the side
    EXPECT_DOUBLE_EQ(top[1].x, 60);
    EXPECT_DOUBLE_EQ(top[1].width, 51);
    auto bottom = on_line(page, 60, 2);
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_DOUBLE_EQ(bottom[0].width, 61);
    EXPECT_DOUBLE_EQ(bottom[1].x, 80);
}

TEST_F(Frames, DoubleFrames) {
    const double w = 0.5;
    style.drop_folio = false;
    Page page = opener("frameDouble", w);
    const Box outer = frame_box(style, 2.2 * w, recto(), frame());
    EXPECT_EQ(on_line(page, outer.y0, 2.2 * w).size(), 1u);
    EXPECT_EQ(on_line(page, outer.y0 + 4.5, w).size(), 1u);
    EXPECT_EQ(page.rects.size(), 8u);

    Page head = opener("headDouble", w);
    Section s = chapter("One");
    const Box inner = head_box(s, recto(), frame());
    EXPECT_EQ(on_line(head, inner.y0, w).size(), 1u);
    EXPECT_EQ(on_line(head, inner.y0 - 3.5, 2.2 * w).size(), 1u);
    EXPECT_EQ(head.rects.size(), 8u);
}

TEST_F(Frames, HeadBox) {
    PageFrame f = frame();
    const double sink_y = kGeometry.top + style.chapter_sink / 100 * 540;
    const double hs = style.look.chapter.size_em * kBody;
    Section s = chapter("One");
    Box b = head_box(s, recto(), f);
    // A short heading: the least half width, five body sizes, centred in the text block.
    EXPECT_DOUBLE_EQ(b.x0, kGeometry.inside + kW / 2 - 5 * kBody);
    EXPECT_DOUBLE_EQ(b.y0, sink_y - 0.9 * kBody);
    // The heading's capitals start 0.9 body sizes below the top line; its descenders end as far
    // above the bottom one, measured in the heading's own face.
    const double cap = cap_height_ratio(faces, Role::Chapter);
    EXPECT_DOUBLE_EQ(b.y1, sink_y + cap * hs + 0.27 * hs + 0.9 * kBody);
    // With a subheading the box reaches below it.
    Section sub = chapter("One", 3, "The Harbour at Night, and What Came of It");
    b = head_box(sub, recto(), f);
    const double sub_width =
        shape_text(faces, "The Harbour at Night, and What Came of It", Style{false, true, Role::Body}, 1.1 * kBody).width;
    EXPECT_NEAR(b.x1 - b.x0, sub_width + 4.8 * kBody, 1e-9);
    EXPECT_DOUBLE_EQ(b.y1, sink_y + cap * hs + 2.7 * kBody + 0.27 * 1.1 * kBody + 0.9 * kBody);
    // A heading much wider than the text block: the full text width.
    Section wide = chapter(std::string(80, 'M'));
    b = head_box(wide, recto(), f);
    EXPECT_DOUBLE_EQ(b.x0, kGeometry.inside);
    EXPECT_DOUBLE_EQ(b.x1, kGeometry.inside + kW);
    // A text block narrower than ten body sizes: the whole width too.
    f.text_width = 80;
    b = head_box(s, recto(), f);
    EXPECT_DOUBLE_EQ(b.x1 - b.x0, 80);

    // headRules: two rules across the box, and nothing else.
    Page rules = opener("headRules", 0.6);
    ASSERT_EQ(rules.rects.size(), 2u);
    b = head_box(s, recto(), frame());
    EXPECT_DOUBLE_EQ(rules.rects[0].y, b.y0 - 0.3);
    EXPECT_DOUBLE_EQ(rules.rects[1].y, b.y1 - 0.3);
    EXPECT_DOUBLE_EQ(rules.rects[0].width, b.x1 - b.x0);
}

// A heading that wraps onto two lines, with a subheading: the box around the heading holds every
// line the opener sets and stays as wide as the widest of them.
TEST_F(Frames, HeadBoxHoldsAWrappedHeading) {
    style.look.chapter.size_em = 7;
    Section s = chapter("Antidisestablishmentarianism Unconditionally", 3, "A heading of one long word");
    s.style.chapter_frame = ChapterFrame{"headBox", 0.6, ""};
    const Page page = compose({s}).pages.at(0);
    const Box b = head_box(s, recto(), frame());
    const double tracking = 0.06 * 7 * kBody;  // small capitals track by 0.06 of their size
    double lowest = 0;
    std::size_t heading_runs = 0;
    for (const GlyphRun& run : page.runs) {
        if (run.style.role == Role::Body && !run.style.italic) continue;  // the flow below the opener
        ++heading_runs;
        lowest = std::max(lowest, run.y);
        EXPECT_GT(run.y - run.size * 0.7, b.y0) << run.text;
        EXPECT_GE(run.x, b.x0) << run.text;
        EXPECT_LE(run.x + run.width - tracking, b.x1) << run.text;  // a run's width ends with tracking
    }
    ASSERT_GE(heading_runs, 3u);  // two heading lines and the subheading
    EXPECT_LT(lowest, b.y1);
}

// A subheading wider than the text block runs on to further lines inside the text block, the box
// around the heading holds them, and the flow starts below the last of them.
TEST_F(Frames, LongSubheadingWrapsInsideTheTextBlock) {
    const std::string long_sub =
        "In Which Catherine Is Introduced to a Great Many People at the Upper Rooms in Bath and Is Pleased";
    ASSERT_GT(shape_text(faces, long_sub, Style{false, true, Role::Body}, 1.1 * kBody).width, kW);
    Section s = chapter("One", 3, long_sub);
    s.style.chapter_frame = ChapterFrame{"headBox", 0.6, ""};
    const Page page = compose({s}).pages.at(0);
    const Box b = head_box(s, recto(), frame());
    std::string text;
    double last_sub = 0, first_flow = 1e9;
    for (const GlyphRun& run : page.runs) {
        if (run.style.role != Role::Body) continue;
        if (!run.style.italic) {
            first_flow = std::min(first_flow, run.y);
            continue;
        }
        text += (text.empty() ? "" : " ") + run.text;
        last_sub = std::max(last_sub, run.y);
        EXPECT_GE(run.x, kGeometry.inside - 1e-9) << run.text;
        EXPECT_LE(run.x + run.width, kGeometry.inside + kW + 1e-9) << run.text;
    }
    EXPECT_EQ(text, long_sub);
    EXPECT_LT(last_sub, b.y1);
    EXPECT_GT(first_flow, last_sub);
}

TEST_F(Frames, DottedFrames) {
    Page page;
    draw_dotted_frame(page, Box{0, 0, 40, 20}, 1);  // 11 dots across, 6 down, each on two edges
    EXPECT_EQ(page.rects.size(), 2u * 11 + 2u * 6);
    EXPECT_DOUBLE_EQ(page.rects[0].width, 1.3);
    EXPECT_DOUBLE_EQ(page.rects[0].y, -0.65);
    // An inverted box has no dots along its inverted direction.
    Page inverted;
    draw_dotted_frame(inverted, Box{40, 0, 0, 20}, 1);
    EXPECT_EQ(inverted.rects.size(), 2u * 6);
    // A weight of zero or less, or not a number, draws nothing and returns.
    for (double weight : {0.0, -1.0, std::nan("")}) {
        Page none;
        draw_dotted_frame(none, Box{0, 0, 40, 20}, weight);
        EXPECT_TRUE(none.rects.empty());
    }
    Page zero = opener("frameDotted", 0);
    EXPECT_TRUE(zero.rects.empty());
    // A hair-thin weight stays bounded, its dots still spread to the box's far corner.
    Page thin;
    draw_dotted_frame(thin, Box{0, 0, 400, 400}, 1e-12);
    EXPECT_LE(thin.rects.size(), 4u * 100001);
    double reach = 0;
    for (const FilledRect& r : thin.rects) reach = std::max(reach, r.x);
    EXPECT_DOUBLE_EQ(reach, 400);
    EXPECT_FALSE(opener("headDotted").rects.empty());
}

TEST_F(Frames, Corners) {
    const Box b{100, 100, 300, 400};
    Page bracket;
    draw_corners(bracket, b, 1, CornerMode::Bracket);
    ASSERT_EQ(bracket.rects.size(), 16u);
    // Top-left outer L: the horizontal arm on the top line, reaching half its thickness past the
    // corner to join the vertical one on the left line.
    EXPECT_DOUBLE_EQ(bracket.rects[0].x, 99);
    EXPECT_DOUBLE_EQ(bracket.rects[0].y, 99);
    EXPECT_DOUBLE_EQ(bracket.rects[0].width, 27);
    EXPECT_DOUBLE_EQ(bracket.rects[1].x, 99);
    EXPECT_DOUBLE_EQ(bracket.rects[1].height, 26);
    // Its inner L, centred on the lines four points in.
    EXPECT_DOUBLE_EQ(bracket.rects[2].y, 104 - 0.5);
    EXPECT_DOUBLE_EQ(bracket.rects[2].width, 20.5);
    // Bottom-right, mirrored: the arms end past the corner by half their thickness.
    const FilledRect& br = bracket.rects[12];
    EXPECT_DOUBLE_EQ(br.x + br.width, 301);
    EXPECT_DOUBLE_EQ(br.y, 399);

    Page stepped;
    draw_corners(stepped, b, 1, CornerMode::Stepped);
    EXPECT_EQ(stepped.rects.size(), 24u);
    EXPECT_DOUBLE_EQ(stepped.rects[5].height, 14);

    Page wedge;
    draw_corners(wedge, b, 0.6, CornerMode::Wedge);  // strips a point high, 21 per corner
    ASSERT_EQ(wedge.rects.size(), 4u * 21);
    EXPECT_DOUBLE_EQ(wedge.rects[0].width, 20.8);
    EXPECT_DOUBLE_EQ(wedge.rects[0].height, 1);
    EXPECT_NEAR(wedge.rects[20].width, 0.8, 1e-9);

    // Styles name their corners and their box; unknown styles draw nothing.
    EXPECT_EQ(opener("cornersBracket").rects.size(), 16u);
    EXPECT_EQ(opener("cornersStepped").rects.size(), 24u);
    EXPECT_EQ(opener("headCorners").rects.size(), 16u);
    EXPECT_TRUE(opener("none").rects.empty());
    EXPECT_TRUE(opener("frameish").rects.empty());
}

// Where a scan line crosses ink: the runs of covered points, `step` apart, from `from` to `to`.
std::vector<std::pair<double, double>> inked(const Page& page, bool across, double at, double from, double to) {
    const double step = 0.01;
    auto covered = [&](double t) {
        const double x = across ? t : at, y = across ? at : t;
        for (const FilledRect& r : page.rects)
            if (x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height) return true;
        return false;
    };
    std::vector<std::pair<double, double>> runs;
    bool in = false;
    for (double t = from; t <= to; t += step) {
        const bool c = covered(t);
        if (c && !in) runs.push_back({t, t});
        if (c) runs.back().second = t;
        in = c;
    }
    return runs;
}

// Every stroke of a ruled frame or a corner meets its partner square at the corner, with no notch
// of white, and strokes side by side keep at least a weight of white between them, at every weight.
TEST_F(Frames, CornersJoinSquareAndStrokesStayApart) {
    for (const char* kind : {"frame", "frameDouble", "cornersStepped", "cornersBracket", "headBox", "headDouble",
                             "headCorners"}) {
        for (const double w : {0.3, 0.6, 1.32, 2.64, 4.0}) {
            const std::string name = std::string(kind) + " " + std::to_string(w);
            const Page page = opener(kind, w);
            ASSERT_FALSE(page.rects.empty()) << name;
            double x0 = 1e9, y0 = 1e9;
            for (const FilledRect& r : page.rects) x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
            // Across the vertical strokes of the top-left corner, and down through its horizontal ones.
            const auto sides = inked(page, true, y0 + 20, x0 - 1, x0 + 25);
            const auto tops = inked(page, false, x0 + 20, y0 - 1, y0 + 25);
            ASSERT_FALSE(sides.empty()) << name;
            ASSERT_EQ(sides.size(), tops.size()) << name;
            for (std::size_t k = 0; k < sides.size(); ++k) {
                if (k > 0) {
                    EXPECT_GE(sides[k].first - sides[k - 1].second, w - 0.02) << name << ": strokes too close";
                    EXPECT_GE(tops[k].first - tops[k - 1].second, w - 0.02) << name << ": strokes too close";
                }
                // The square where the k-th vertical and horizontal strokes meet is inked all over.
                for (const double fx : {0.1, 0.5, 0.9}) {
                    for (const double fy : {0.1, 0.5, 0.9}) {
                        const double x = sides[k].first + fx * (sides[k].second - sides[k].first);
                        const double y = tops[k].first + fy * (tops[k].second - tops[k].first);
                        EXPECT_FALSE(inked(page, true, y, x, x).empty())
                            << name << ": a notch at the corner of stroke " << k;
                    }
                }
            }
        }
    }
}

// A folio at the outer edge of a framed opener would stand within a corner's reach: it goes to the
// centred foot and every corner is drawn whole, on either hand and with either folio place.
TEST_F(Frames, FolioLeavesEveryCornerWhole) {
    const struct {
        const char* frame;
        std::size_t rects;
    } cases[] = {{"cornersBracket", 16}, {"cornersStepped", 24}, {"frame", 5}, {"frameDouble", 10}};
    for (const auto& c : cases) {
        for (const char* folio : {"top-outside", "bottom-outside"}) {
            style.folio = folio;
            style.drop_folio = true;
            Page page = opener(c.frame);
            const GlyphRun* number = furniture_of(page).folio;
            ASSERT_TRUE(number) << c.frame << " " << folio;
            EXPECT_NEAR(number->x + number->width / 2, kGeometry.inside + kW / 2, 1e-9) << c.frame << " " << folio;
            EXPECT_GT(number->y, kGeometry.height - kGeometry.bottom) << c.frame << " " << folio;
            // The corners' pieces, and a ruled frame's top line, are all there; a ruled frame's bottom
            // line opens once for the number.
            EXPECT_EQ(page.rects.size(), c.rects) << c.frame << " " << folio;
        }
    }
}

TEST_F(Frames, OnlyAChaptersFirstPageIsFramed) {
    style.chapter_frame = ChapterFrame{"frame", 0.6, ""};
    style.drop_folio = false;
    Section s = chapter("One", 70);
    Composition c = compose({s, section_of(SectionHead::Part{"Two"}, style)});
    EXPECT_EQ(c.pages[0].rects.size(), 4u);
    for (std::size_t i = 1; i < c.pages.size(); ++i) EXPECT_TRUE(c.pages[i].rects.empty());
}

// ---------------------------------------------------------------------------------------------
// Contents

class Contents : public Furnished {
protected:
    std::vector<Page> build(const std::vector<ContentsEntry>& entries, std::size_t start = 0) {
        return build_contents(entries, style, faces, kGeometry, start);
    }
    double pitch() const { return style.leading * kBody; }
};

// The baselines of entries on a page: every run set at the body size below the title.
std::vector<const GlyphRun*> entry_runs(const Page& page) {
    std::vector<const GlyphRun*> out;
    for (const GlyphRun& r : page.runs)
        if (r.size == kBody && r.style.role == Role::Body) out.push_back(&r);
    return out;
}

TEST_F(Contents, NoEntriesNoPages) { EXPECT_TRUE(build({}).empty()); }

TEST_F(Contents, EntriesWithLeadersAndNumbers) {
    std::vector<Page> pages = build({{"Part One", 1, true}, {"The Harbour", 3, false}, {"Part Two", 41, true},
                                     {"Afterword", 213, false, true}});
    ASSERT_EQ(pages.size(), 2u);  // fits one page, and the count is even
    EXPECT_TRUE(pages[1].runs.empty());
    // The title comes first, in the chapter face.
    ASSERT_FALSE(pages[0].runs.empty());
    EXPECT_EQ(pages[0].runs[0].style.role, Role::Chapter);
    auto runs = entry_runs(pages[0]);
    ASSERT_EQ(runs.size(), 12u);  // title, leader, number for each
    // A part is flush with the text block; chapters are indented under it; back matter belongs to no
    // part and stands level with the parts.
    EXPECT_DOUBLE_EQ(runs[0]->x, kGeometry.inside);
    EXPECT_DOUBLE_EQ(runs[3]->x, kGeometry.inside + 0.8 * kBody);
    EXPECT_EQ(runs[9]->text, "Afterword");
    EXPECT_DOUBLE_EQ(runs[9]->x, kGeometry.inside);
    // Numbers end at the right edge. Every leader ends at one edge, clear of the widest number, and
    // starts no nearer the title than the clearance; it holds as many dots and spaces as fit between.
    EXPECT_EQ(runs[5]->text, "3");
    EXPECT_NEAR(runs[5]->x + runs[5]->width, kGeometry.inside + kW, 1e-9);
    const double widest = shape_text(faces, "213", Style{}, kBody).width;
    const double leader_end = kGeometry.inside + kW - widest - 0.4 * kBody;
    const double step = shape_text(faces, ". ", Style{}, kBody).width;
    for (std::size_t e = 0; e < 4; ++e) {
        const GlyphRun& title = *runs[3 * e];
        const GlyphRun& leader = *runs[3 * e + 1];
        SCOPED_TRACE(title.text);
        EXPECT_EQ(leader.text.substr(0, 4), ". . ");
        EXPECT_NEAR(leader.x + leader.width, leader_end, 1e-9);
        EXPECT_GE(leader.x, title.x + title.width + 0.4 * kBody - 1e-9);
        const double room = leader_end - (title.x + title.width + 0.4 * kBody);
        EXPECT_EQ(leader.text.size(), 2 * std::size_t(std::floor(room / step)));
    }
    // The first part has no space above; a later one 1.1 pitches above and 1.4 below.
    EXPECT_NEAR(runs[3]->y - runs[0]->y, 1.4 * pitch(), 1e-9);
    EXPECT_NEAR(runs[6]->y - runs[3]->y, pitch() + 1.1 * pitch(), 1e-9);
    EXPECT_NEAR(runs[9]->y - runs[6]->y, 1.4 * pitch(), 1e-9);
}

// A title longer than its line runs on to further lines at its indent; the leader and the number
// stand on its last line, and no line of the title reaches the number.
TEST_F(Contents, LongTitlesRunOnBelow) {
    const std::string long_title =
        "Antidisestablishmentarianism Unconditionally \u00B7 A Heading of One Very Long Word and Then Some More";
    std::vector<Page> pages = build({{long_title, 17, false}, {"Afterword", 213, false}});
    auto runs = entry_runs(pages.at(0));
    ASSERT_GE(runs.size(), 6u);
    const GlyphRun* number = nullptr;
    std::string title;
    for (const GlyphRun* r : runs) {
        if (r->text == "17") {
            number = r;
            break;
        }
        if (r->text.substr(0, 2) == ". ") continue;
        EXPECT_DOUBLE_EQ(r->x, kGeometry.inside + 0.8 * kBody);
        title += (title.empty() ? "" : " ") + r->text;
    }
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(title, long_title);
    EXPECT_NEAR(number->x + number->width, kGeometry.inside + kW, 1e-9);
    for (const GlyphRun* r : runs) {
        if (r == number) break;
        EXPECT_LE(r->x + r->width, number->x - 0.4 * kBody + 1e-9) << r->text;
    }
    // The title's first line stands a whole number of pitches above the number's line.
    const double steps = (number->y - runs[0]->y) / pitch();
    EXPECT_GE(steps, 1);
    EXPECT_NEAR(steps, std::round(steps), 1e-6);
}

TEST_F(Contents, PagesAndSides) {
    std::vector<ContentsEntry> many;
    for (std::uint64_t i = 1; i <= 40; ++i) many.push_back({"Chapter " + std::to_string(i), i * 7, false});
    std::vector<Page> pages = build(many, 3);
    ASSERT_EQ(pages.size() % 2, 0u);
    ASSERT_GE(pages.size(), 2u);
    // Starting at an odd position, the first page is a left-hand page, the next a right-hand one.
    EXPECT_DOUBLE_EQ(entry_runs(pages[0])[0]->x, kGeometry.outside + 0.8 * kBody);
    auto second = entry_runs(pages[1]);
    ASSERT_FALSE(second.empty());
    EXPECT_DOUBLE_EQ(second[0]->x, kGeometry.inside + 0.8 * kBody);
    // A new page starts the body's tallest letters below the top margin; no baseline falls below the
    // text block.
    EXPECT_NEAR(second[0]->y, kGeometry.top + first_line_ascent(faces), 1e-9);
    for (const Page& p : pages)
        for (const GlyphRun* r : entry_runs(p)) EXPECT_LE(r->y, kGeometry.height - kGeometry.bottom + pitch());
    std::size_t entries = 0;
    for (const Page& p : pages) entries += entry_runs(p).size();
    EXPECT_EQ(entries, 40u * 3);

    // A title that runs to the number leaves no room for a leader.
    std::vector<Page> tight = build({{std::string(60, 'W'), 9, false}});
    auto runs = entry_runs(tight[0]);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1]->text, "9");
}

// The fixture book with contents: the pages stand after the front matter, an even number of them,
// and each entry's number is the folio printed on its section's first page.
TEST_F(Contents, InTheFixtureBook) {
    Document book = parse_document(read_data("layout/book.json")).value();
    PrintStyle book_style = parse_print_style(read_data("layout/style.json")).value();
    book_style.contents = true;
    OrnamentSet drawings{{"fleuron", OrnamentDrawing{{}, 120, 60}}};
    for (std::uint64_t words : {600u, 60000u}) {  // one pass, and two passes
        SCOPED_TRACE(words);
        book.word_count = words;
        auto laid = gutter_layout(book, book_style, faces, drawings, pictures);
        ASSERT_TRUE(laid.ok());
        const Composition& c = laid->book.composition;
        std::vector<std::size_t> contents;
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            if (c.notes[i].contents) contents.push_back(i);
        ASSERT_FALSE(contents.empty());
        EXPECT_EQ(contents.size() % 2, 0u);
        // After the title page, its blank page and the dedication, past the blank left-hand page
        // before the first chapter, so that the contents begin on a right-hand page.
        EXPECT_EQ(contents.front(), 4u);
        EXPECT_FALSE(c.notes[3].contents);
        EXPECT_TRUE(c.notes[3].inserted);
        for (std::size_t i : contents) EXPECT_TRUE(furniture_of(c.pages[i]).folio == nullptr);

        // Every number in the contents is the folio on the first page of its entry.
        std::vector<std::string> numbers;
        for (std::size_t i : contents) {
            auto runs = entry_runs(c.pages[i]);
            for (std::size_t r = 2; r < runs.size(); r += 3) numbers.push_back(runs[r]->text);
        }
        std::vector<std::string> folios;
        std::size_t previous = SIZE_MAX;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            const PageNote& n = c.notes[i];
            if (n.contents || n.inserted || n.section == previous) continue;
            previous = n.section;
            const SectionHead& head = laid->book.sections[n.section].head;
            const bool listed = std::holds_alternative<SectionHead::Chapter>(head.value) ||
                                std::holds_alternative<SectionHead::Part>(head.value) ||
                                (std::holds_alternative<SectionHead::Matter>(head.value) && i > contents.back());
            if (listed) folios.push_back(std::to_string(n.folio));
        }
        EXPECT_EQ(numbers, folios);
        EXPECT_EQ(numbers.size(), c.contents.size());
    }
}

// Where the contents stand, for front matter of one page or several, with and without a picture
// facing the first chapter: always after the last front page, before the first chapter's pages and
// its facing picture, and on a right-hand page when a blank left-hand page makes room for it.
TEST_F(Contents, PositionAfterTheFrontMatter) {
    pictures["verso.png"] = PictureSize{600, 900};
    typeset::Run words;
    words.text = "Many words in a row make a preface long enough to fill pages of its own.";
    for (std::size_t preface_paragraphs : {1u, 60u}) {
        for (bool facing : {false, true}) {
            SCOPED_TRACE(std::to_string(preface_paragraphs) + (facing ? " facing" : ""));
            Document book;
            book.blocks.push_back(Block{Block::TitlePage{"The Lantern Road", "Mara Quill"}});
            book.blocks.push_back(Block{Block::MatterBreak{"Preface", std::nullopt}});
            for (std::size_t i = 0; i < preface_paragraphs; ++i)
                book.blocks.push_back(Block{Block::Paragraph{{words}, std::nullopt}});
            ChapterOverrides overrides;
            if (facing) overrides.verso = ChapterVerso{"verso.png", "inMargins", "always"};
            book.blocks.push_back(Block{Block::ChapterBreak{"c1", "One", "", overrides}});
            book.blocks.push_back(Block{Block::Paragraph{{words}, std::nullopt}});
            PrintStyle with_contents;
            with_contents.contents = true;
            const Hyphenator patterns = Hyphenator::english();
            BookLayout laid = book_layout(book, with_contents, faces, patterns, 24, ornaments, pictures).value();
            const Composition& c = laid.composition;
            const auto preface_pages = std::count_if(c.notes.begin(), c.notes.end(), [](const PageNote& n) {
                return n.section == 1 && !n.inserted;
            });
            EXPECT_EQ(preface_pages > 1, preface_paragraphs > 1);
            std::size_t first = 0;
            while (!c.notes[first].contents) ++first;
            ASSERT_EQ(c.notes[first + 1].contents, true);
            const std::size_t after = first + 2;
            ASSERT_LT(after, c.notes.size());
            // Every front page stands before the contents; the chapter and its picture after them.
            for (std::size_t i = 0; i < first; ++i)
                EXPECT_TRUE(c.notes[i].section < 2 || (c.notes[i].inserted && c.pages[i].pictures.empty()));
            for (std::size_t i = after; i < c.notes.size(); ++i) EXPECT_EQ(c.notes[i].section, 2u);
            if (facing) {
                // The picture still faces the chapter's first page.
                std::size_t chapter_page = after;
                while (c.notes[chapter_page].inserted) ++chapter_page;
                EXPECT_EQ(chapter_page % 2, 0u);
                EXPECT_EQ(c.pages[chapter_page - 1].pictures.size(), 1u);
            } else {
                EXPECT_EQ(first % 2, 0u);  // a right-hand page
            }
        }
    }
}

}  // namespace
}  // namespace typeset
