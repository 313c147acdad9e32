// The layout driver on a small fixture book: sections, every block kind, and the two passes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layout/book.hh"
#include "layout_support.hh"

namespace typeset {
namespace {

std::string read_text(const std::string& name) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/layout/" + name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Block paragraph(const std::string& text) {
    Run run;
    run.text = text;
    return Block{Block::Paragraph{{run}, std::nullopt}};
}
Block chapter(const std::string& heading) { return Block{Block::ChapterBreak{"id", heading, "", std::nullopt}}; }

class Book : public ::testing::Test {
protected:
    FaceSet faces = testing::garamond();
    Hyphenator patterns = Hyphenator::english();
    Document document = parse_document(read_text("book.json")).value();
    PrintStyle style = parse_print_style(read_text("style.json")).value();
    OrnamentSet ornaments{{"fleuron", OrnamentDrawing{{}, 120, 60}}};
    PictureSizes pictures{{"known.png", {800, 600}}, {"flat.png", {0, 0}}};

    double text_width() const {
        auto g = page_geometry(style, 24).value();
        return g.width - g.inside - g.outside;
    }
    std::vector<Section> sections() {
        return build_sections(document, style, faces, patterns, text_width(), ornaments, pictures);
    }
    BookLayout book() { return book_layout(document, style, faces, patterns, 24, ornaments, pictures).value(); }
};

std::vector<std::string> head_names(const std::vector<Section>& sections) {
    std::vector<std::string> out;
    for (const Section& s : sections) out.push_back(head_name(s.head));
    return out;
}

// A line's text, its fragments joined; hyphenation points cut words into fragments without a gap.
std::string line_text(const FlowItem& item) {
    std::string out;
    for (const Fragment& run : item.runs) out += run.text + (run.gap > 0 ? " " : "");
    return out;
}

// The first item of a section whose line begins with the word `word`.
const FlowItem& item_starting(const Section& s, const std::string& word) {
    for (const FlowItem& item : s.items) {
        const std::string text = line_text(item);
        if (text.compare(0, word.size() + 1, word + " ") == 0 || text == word) return item;
    }
    throw std::runtime_error("no line starts with " + word);
}

TEST_F(Book, BreaksCutTheBookIntoSections) {
    auto s = sections();
    EXPECT_EQ(head_names(s), (std::vector<std::string>{"title", "matter", "chapter", "picture", "plain", "part",
                                                       "chapter", "matter", "chapter", "matter"}));
    // The text after a full-page picture continues in a plain section, its blocks counted afresh.
    EXPECT_EQ(s[4].line_keys.front().block, 0u);
    EXPECT_TRUE(s[3].items.empty());
    // A chapter's overrides hold for its own scene breaks: the ornament gives way to the text.
    // A section after a chapter keeps that chapter's style; the next chapter starts from the book's.
    EXPECT_EQ(s[7].style.look.scene_break.ornament, "none");
    EXPECT_EQ(s[8].style.look.scene_break.ornament, "fleuron");
    const FlowItem& scene = item_starting(s[6], "~");
    EXPECT_FALSE(scene.ornament);
    EXPECT_EQ(scene.align, Align::Center);
}

TEST_F(Book, SectionEdgeCases) {
    Document plain;
    plain.blocks = {paragraph("One."), paragraph("Two.")};
    EXPECT_EQ(head_names(build_sections(plain, style, faces, patterns, 300, ornaments, pictures)),
              (std::vector<std::string>{"plain"}));
    Document chapters;
    chapters.blocks = {chapter("One"), chapter("Two"), paragraph("Text.")};
    auto s = build_sections(chapters, style, faces, patterns, 300, ornaments, pictures);
    EXPECT_EQ(head_names(s), (std::vector<std::string>{"chapter", "chapter"}));
    EXPECT_TRUE(s[0].items.empty());
    EXPECT_EQ(head_names(build_sections(Document{}, style, faces, patterns, 300, ornaments, pictures)),
              std::vector<std::string>{});
}

TEST_F(Book, EveryBlockKindBecomesFlowItems) {
    const Section chapter = sections().at(2);
    const double body = 11, width = text_width();
    // No indent after a break, a heading, a quotation, a list or a scene break; one after a paragraph.
    // The chapter opens with an initial taller than its two-line paragraph, so the next paragraph's
    // first line starts after it too.
    const Fragment& initial = chapter.items.at(0).runs.at(0);
    EXPECT_EQ(initial.text, "T");
    EXPECT_DOUBLE_EQ(item_starting(chapter, "Ada").x, 1.2 * body + initial.width + initial.gap);
    EXPECT_DOUBLE_EQ(item_starting(chapter, "Later,").x, 0);
    EXPECT_EQ(item_starting(chapter, "Morning").align, Align::Center);

    // Quotations are inset by two ems; later paragraphs stand half a body size further apart.
    EXPECT_DOUBLE_EQ(item_starting(chapter, "Keep").x, 2 * body);
    const FlowItem& second_quote = item_starting(chapter, "Keep");
    EXPECT_FALSE(second_quote.gap_em);
    bool found_later = false;
    for (const FlowItem& item : chapter.items)
        if (&item != &second_quote && line_text(item).rfind("Keep", 0) == 0) {
            ASSERT_TRUE(item.gap_em);
            EXPECT_DOUBLE_EQ(*item.gap_em, style.leading - cap_height_ratio(faces) + 0.5);
            found_later = true;
        }
    EXPECT_TRUE(found_later);

    // Verse is inset on the left, its lines with no paragraph space between them.
    EXPECT_DOUBLE_EQ(item_starting(chapter, "Over").x, 2 * body);
    EXPECT_EQ(item_starting(chapter, "and").gap_em, 0.0);

    // List markers are words of their own.
    EXPECT_EQ(line_text(item_starting(chapter, "1.")), "1. bread");
    EXPECT_EQ(line_text(item_starting(chapter, "2.")), "2. oil");
    EXPECT_EQ(line_text(item_starting(chapter, "3.")).substr(0, 4), "3. m");
    EXPECT_EQ(item_starting(chapter, "3.").gap_em, 0.0);
    EXPECT_EQ(line_text(item_starting(chapter, "\u2022")), "\u2022 a coat");

    // The scene break takes the fleuron, and the paragraph after it the scene gap.
    auto scene = std::find_if(chapter.items.begin(), chapter.items.end(), [](const FlowItem& i) { return i.ornament; });
    ASSERT_NE(scene, chapter.items.end());
    EXPECT_EQ(*scene->ornament, "fleuron");
    EXPECT_TRUE(scene->initial_size);
    EXPECT_EQ(item_starting(chapter, "Later,").gap_em, 1.2);

    // Only the picture of known, non-zero size enters the flow, half the measure wide and centred.
    std::vector<const FlowPicture*> placed;
    for (const FlowItem& item : chapter.items)
        if (item.picture) placed.push_back(&*item.picture);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->name, "known.png");
    EXPECT_DOUBLE_EQ(placed[0]->width, width / 2);
    EXPECT_DOUBLE_EQ(placed[0]->height, 600 * (width / 2) / 800);

    // Every item has its key; keys count blocks in order and mark each block's last item.
    ASSERT_EQ(chapter.items.size(), chapter.line_keys.size());
    for (std::size_t i = 1; i < chapter.line_keys.size(); ++i) {
        const LineKey& a = chapter.line_keys[i - 1];
        const LineKey& b = chapter.line_keys[i];
        EXPECT_TRUE(b.block == a.block ? b.line == a.line + 1 && !a.last : b.line == 0 && a.last);
    }
}

TEST_F(Book, PagesOfTheFixtureBook) {
    BookLayout b = book();
    const auto& notes = b.composition.notes;
    // The first chapter opens on a right-hand page numbered 1.
    std::size_t first = 0;
    while (b.sections[notes[first].section].head.value.index() != 0 || notes[first].inserted) ++first;
    EXPECT_EQ(first % 2, 0u);
    EXPECT_EQ(notes[first].folio, 1u);
    // Pictures of unknown size, zero size, or a picture page without size leave no trace.
    std::vector<std::string> names;
    for (const Page& p : b.composition.pages)
        for (const PicturePlacement& pic : p.pictures) names.push_back(pic.name);
    EXPECT_EQ(names, std::vector<std::string>{"known.png"});
    // The link and the struck item reach the page model.
    std::size_t links = 0, rects = 0;
    for (const Page& p : b.composition.pages) links += p.links.size(), rects += p.rects.size();
    EXPECT_EQ(links, 2u);  // one area per word of the link
    EXPECT_GE(rects, 1u);
}

// Every page as text: each run's words and place, and what composition noted of the page.
std::string pages_as_text(const Composition& c) {
    std::ostringstream out;
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
        const PageNote& n = c.notes[p];
        out << "page " << p << " section " << n.section << " folio " << n.folio << (n.inserted ? " inserted" : "")
            << " pictures " << c.pages[p].pictures.size() << " ornaments " << c.pages[p].ornaments.size() << '\n';
        for (const GlyphRun& r : c.pages[p].runs) out << r.text << ' ' << r.x << ',' << r.y << ' ' << r.size << '\n';
    }
    return out.str();
}

TEST_F(Book, PagesPlacedWhileTheWalkGoesOnAreThoseOfTheWholeSections) {
    // Long chapters of paragraphs from one to nine lines, so that lines are handed over many times
    // and widows and orphans move breaks near where each handing stops; then a picture page and the
    // plain text after it, and a chapter whose opener stands alone.
    Document long_book;
    long_book.blocks.push_back(Block{Block::TitlePage{"Long", "A. Writer"}});
    for (int chapter_number = 0; chapter_number < 2; ++chapter_number) {
        long_book.blocks.push_back(chapter("Chapter " + std::to_string(chapter_number + 1)));
        for (int i = 0; i < 700; ++i) {
            std::string text;
            for (int w = 0; w < 11 * ((i * 7) % 9 + 1); ++w) text += (w % 5 == 0 ? "understanding " : "and so ");
            long_book.blocks.push_back(paragraph(text));
        }
    }
    long_book.blocks.push_back(Block{Block::Image{"known.png", "", "page"}});
    for (int i = 0; i < 300; ++i) long_book.blocks.push_back(paragraph("Plain text after the picture, line " + std::to_string(i)));
    long_book.blocks.push_back(Block{Block::MatterBreak{"", std::string("blank")}});
    long_book.blocks.push_back(chapter(std::string(400, 'W') + " a heading long enough to fill its page"));
    for (int i = 0; i < 40; ++i) long_book.blocks.push_back(paragraph("The end."));

    for (bool fill : {false, true}) {
        style.fill_pages = fill;
        const auto g = page_geometry(style, 300).value();
        std::vector<Section> whole = build_sections(long_book, style, faces, patterns, text_width(), ornaments, pictures);
        const Composition expected =
            compose_pages(whole, style.leading, style.indent_em, faces, g, long_book, ornaments, pictures);
        ASSERT_GT(expected.pages.size(), 150u);

        FlowingComposer composer(style.leading, style.indent_em, faces, g, long_book, ornaments, pictures);
        std::size_t handings = 0;
        std::vector<Section> heads = build_sections(
            long_book, style, faces, patterns, text_width(), ornaments, pictures,
            [&](Section& s, std::size_t index, bool ends) {
                ++handings;
                composer.take(s, index, ends);
            });
        const Composition flowed = composer.finish();
        EXPECT_GT(handings, 10u);
        EXPECT_EQ(head_names(heads), head_names(whole));
        for (const Section& s : heads) EXPECT_TRUE(s.items.empty() && s.line_keys.empty());
        EXPECT_EQ(pages_as_text(flowed), pages_as_text(expected)) << "fill " << fill;
        EXPECT_EQ(flowed.contents.size(), expected.contents.size());
    }
}

TEST_F(Book, LinesHandedOverMidParagraphStillMakeTheSamePages) {
    // The walk hands lines over at the end of a block; a sink may also be given any part of one.
    Section whole = testing::section_of(SectionHead::Chapter{"One", ""}, style);
    for (std::uint64_t block = 0; block < 400; ++block) testing::add_block(whole, block, block * 5 % 11 + 1);
    const auto g = page_geometry(style, 300).value();
    const Composition expected =
        compose_pages({whole}, style.leading, style.indent_em, faces, g, document, ornaments, pictures);

    FlowingComposer composer(style.leading, style.indent_em, faces, g, document, ornaments, pictures);
    Section coming = testing::section_of(whole.head.value, style);
    for (std::size_t j = 0; j < whole.items.size(); ++j) {
        coming.items.push_back(whole.items[j]);
        coming.line_keys.push_back(whole.line_keys[j]);
        if (j % 37 == 36) composer.take(coming, 0, false);
    }
    composer.take(coming, 0, true);
    EXPECT_EQ(pages_as_text(composer.finish()), pages_as_text(expected));
}

TEST_F(Book, SecondPassOnlyWhenTheGutterBandChanges) {
    // An estimate of 24 pages and a short book: same band, one pass.
    auto one = gutter_layout(document, style, faces, ornaments, pictures);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->passes, 1);
    EXPECT_EQ(one->estimate, 24u);
    document.word_count = 30000;  // 100 pages estimated, still the first band
    EXPECT_EQ(gutter_layout(document, style, faces, ornaments, pictures)->passes, 1);
    // 200 pages estimated: the real count falls in the first band, so the book is set again with it.
    document.word_count = 60000;
    auto two = gutter_layout(document, style, faces, ornaments, pictures);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two->passes, 2);
    EXPECT_EQ(two->estimate, 200u);
    EXPECT_DOUBLE_EQ(two->book.geometry.inside, 0.625 * 72);
    EXPECT_EQ(two->book.composition.pages.size(), one->book.composition.pages.size());
}

TEST_F(Book, UnknownTrimSizeIsTheWholeError) {
    style.page.trim_id = "A5";
    auto pages = book_pages_with_auto_gutter(document, style, faces, ornaments, pictures);
    ASSERT_FALSE(pages.ok());
    EXPECT_EQ(pages.error(), "unknown trim size: A5");
}

}  // namespace
}  // namespace typeset
