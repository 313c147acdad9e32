// Chapter initials as printed: a sunken initial reaches from its first line's cap height to the
// baseline of its last line, in any pairing of faces and when pages are spread to fill; a raised one
// stands on its line and keeps the space after a one-letter word; a heading never stands on its page
// without its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/book.hh"
#include "opener_checks.hh"
#include "typeset/book.h"

namespace typeset {
namespace {

const std::string kText =
    "It was a long walk down to the river in the early morning, and nobody in the house had thought to wake "
    "her, so she went alone, carrying the lantern that her grandmother had left on the sill beside the door. "
    "The water was high and brown after the rain, and the path along the bank had sunk into mud in places. ";

Block paragraph(const std::string& text) {
    Run run;
    run.text = text;
    return Block{Block::Paragraph{{run}, std::nullopt}};
}

// Chapters opening on a capital, on a quotation mark before a one-letter word, on a round letter, and
// on a short first paragraph; each long enough to run over several pages.
Document book() {
    Document d;
    d.title = "Initials";
    const std::vector<std::pair<std::string, std::string>> openings = {
        {"Chapter the First, in Which Sir Walter Elliot Reads", "Mr Shepherd, a civil, cautious lawyer, " + kText},
        {"Chapter the Second", "\u201CI must take leave to observe, Sir Walter,\u201D said he. " + kText},
        {"III", "Once. "},
        {"Chapter Four", "I am here. " + kText},
    };
    for (const auto& [heading, first] : openings) {
        d.blocks.push_back(Block{Block::ChapterBreak{"id", heading, "", std::nullopt}});
        d.blocks.push_back(paragraph(first));
        for (int i = 0; i < 8; ++i) d.blocks.push_back(paragraph(kText + kText));
    }
    return d;
}

struct Case {
    const char* name;
    const char* trim;
    double body, leading;
    bool fill;
    const char* drop_cap;
    unsigned lines;
    const char* body_face;
    const char* initial_face;
    const char* heading_face;
    double heading_em;
    const char* align;
    const char* ornament_position;
    double sink;
};

PrintStyle style_of(const Case& c) {
    PrintStyle s;
    s.page.trim_id = c.trim;
    s.page.auto_gutter = false;
    s.body_pt = c.body;
    s.leading = c.leading;
    s.fill_pages = c.fill;
    s.chapters_recto = false;
    s.chapter_sink = c.sink;
    s.look.body.font_id = c.body_face;
    ChapterStyle& ch = s.look.chapter;
    ch.drop_cap = c.drop_cap;
    ch.drop_cap_lines = c.lines;
    ch.drop_cap_font_id = c.initial_face;
    ch.font_id = c.heading_face;
    ch.size_em = c.heading_em;
    ch.align = c.align;
    ch.case_ = "title";
    ch.ornament_position = c.ornament_position;
    return s;
}

// Every pairing the faults showed: pages spread to fill under sunken initials, an initial in another
// face than the body, raised initials of a whole word, and tall headings on small pages.
const Case kCases[] = {
    {"fill_sunken_two", "5.25x8", 14, 1.3, true, "sunken", 2, "garamond", "garamond", "cinzel", 3.45, "center",
     "above", 3},
    {"fill_sunken_three_wide_leading", "5.25x8", 12, 1.95, true, "sunken", 3, "garamond", "garamond", "garamond",
     1.67, "center", "below", 22},
    {"baskerville_initial_on_crimson", "5.5x8.5", 11, 1.4, false, "sunken", 3, "crimson", "baskerville",
     "garamond", 1.67, "center", "below", 22},
    {"cinzel_initial_on_inter_fill", "6x9", 9.5, 1.6, true, "sunken", 4, "inter", "cinzel", "oswald", 2.2, "left",
     "below", 30},
    {"oswald_initial_on_literata", "6.14x9.21", 10, 1.2, false, "sunken", 2, "literata", "oswald", "chakra", 1.8,
     "center", "above", 10},
    {"raised_four_cinzel_heading", "5x8", 14, 1.3, true, "raised", 4, "garamond", "garamond", "cinzel", 2.95, "left",
     "below", 8},
    {"raised_baskerville_on_crimson", "5.5x8.5", 11, 1.4, false, "raised", 3, "crimson", "baskerville", "garamond",
     1.67, "center", "below", 22},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Initials : public ::testing::TestWithParam<Case> {};

TEST_P(Initials, SitOnTheirLinesWithTheirHeadings) {
    const Case& c = GetParam();
    const Document document = book();
    const PrintStyle style = style_of(c);
    auto inputs = load_layout_inputs(document, style, TS_RESOURCES, std::nullopt);
    ASSERT_TRUE(inputs) << inputs.error();
    auto laid = gutter_layout(document, style, inputs->faces, inputs->ornaments, inputs->pictures);
    ASSERT_TRUE(laid) << laid.error();
    std::size_t initials = 0;
    for (const Page& page : laid->book.composition.pages)
        for (const GlyphRun& r : page.runs) initials += r.style.role == Role::Initial;
    EXPECT_EQ(initials, 4u);
    for (const std::string& fault : testing::opener_faults(laid->book, inputs->faces, style)) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Pairings, Initials, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A scene break after a one-line first paragraph ends the lines beside a sunken initial and keeps its
// own space above it, as it does without an initial.
// Nothing but body lines stands beside an initial: a scene break or a picture after a one-line first
// paragraph keeps its own space below the initial's foot, as if the missing lines stood beside it, and
// the paragraph after it takes the whole measure.
TEST(InitialLines, ABlockBeforeTheInitialsFootGoesBelowIt) {
    Block::Image image;
    image.name = "wide.png";
    image.placement = "full";
    for (const Block& between : {Block{Block::SceneBreak{"* * *"}}, Block{Indirect<Block::Image>(image)}}) {
        Document d;
        d.blocks.push_back(Block{Block::ChapterBreak{"id", "One", "", std::nullopt}});
        d.blocks.push_back(paragraph("Once."));
        d.blocks.push_back(between);
        for (int i = 0; i < 6; ++i) d.blocks.push_back(paragraph(kText));
        const bool picture = std::holds_alternative<Indirect<Block::Image>>(between.value);
        struct Placed {
            double block_top = 0, block_bottom = 0, initial_foot = 0, pitch = 0, next_line = 0, next_x = 0;
        };
        auto place = [&](const std::string& drop_cap, bool fill) {
            PrintStyle style;
            style.look.chapter.drop_cap = drop_cap;
            style.look.chapter.drop_cap_lines = 4;
            style.look.chapter.ornament = "none";  // the scene break's is the only drawing
            style.fill_pages = fill;
            Placed out;
            out.pitch = style.leading * style.body_pt;
            auto inputs = load_layout_inputs(d, style, TS_RESOURCES, std::nullopt);
            EXPECT_TRUE(inputs);
            inputs->pictures.insert_or_assign("wide.png", PictureSize{1000, 300});
            auto laid = gutter_layout(d, style, inputs->faces, inputs->ornaments, inputs->pictures);
            EXPECT_TRUE(laid);
            for (const Page& page : laid->book.composition.pages) {
                for (const GlyphRun& r : page.runs)
                    if (r.style.role == Role::Initial) out.initial_foot = r.y;
                if (picture ? page.pictures.empty() : page.ornaments.empty()) continue;
                out.block_top = picture ? page.pictures.front().y : page.ornaments.front().y;
                out.block_bottom = picture ? out.block_top + page.pictures.front().height : out.block_top;
                for (const GlyphRun& r : page.runs)
                    if (r.style.role == Role::Body && r.y > out.block_bottom) {
                        out.next_line = r.y, out.next_x = r.x;
                        break;
                    }
                return out;
            }
            ADD_FAILURE() << "no scene break ornament or picture";
            return out;
        };
        for (bool fill : {false, true}) {
            const Placed sunken = place("sunken", fill), plain = place("none", fill);
            EXPECT_GT(sunken.block_top, sunken.initial_foot) << picture << fill;
            EXPECT_NEAR(sunken.next_x, plain.next_x, 1e-6) << picture << fill;
            // Three lines of the initial's four are missing.
            if (!fill) {
                EXPECT_NEAR(sunken.block_top, plain.block_top + 3 * sunken.pitch, 1e-6) << picture;
            }
        }
    }
}

}  // namespace
}  // namespace typeset
