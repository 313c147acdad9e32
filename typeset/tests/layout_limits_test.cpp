// Numbers of the print style and of the chapter overrides that cannot give a printable book end the
// job before any layout, with a message naming the field.
#include <gtest/gtest.h>

#include <cmath>

#include "typeset/layout.h"
#include "typeset/model.h"

namespace typeset {
namespace {

// The title page goes in first so that the chapter is block 1, the index the override test expects
// in its message. The line count is stored as given, even out of range, since refusing it is the
// job of the check under test.
Document book_with_drop_cap_lines(std::uint64_t lines) {
    Document d;
    d.blocks.push_back({Block::TitlePage{"T", "A"}});
    // An empty set of overrides is put in place here, because the next line writes through the
    // optional and needs it to hold a value.
    Block::ChapterBreak chapter{"c1", "One", "", ChapterOverrides{}};
    chapter.overrides->drop_cap_lines = lines;
    d.blocks.push_back({chapter});
    return d;
}

// Each row goes through the JSON parser first and the range check second. Even 1e308 has to
// survive parsing, so that the refusal comes from the check and carries the field's name.
TEST(PrintNumbers, AbsurdNumbersAreRefusedNamingTheField) {
    struct Case {
        const char* style;
        const char* message;  // empty: accepted
    };
    // Margins are listed inside, outside, top, bottom, in inches. The smallest text block allowed
    // is four body sizes wide and four lines high: bodyPt 11 with leading 1.5 needs 44 by 66
    // points. On the default page, 432 points wide, margins of 5 and 5 leave 432 - 720 = -288. In
    // the 5x8 row an inside margin of 0 still costs 81 points of gutter: 360 - 81 - 237.6 = 41.4,
    // just short of 44.
    const Case cases[] = {
        {R"({})", ""},
        // The ends of every range the print panel offers, and the bounds themselves.
        {R"({"bodyPt": 9, "leading": 1.1, "indentEm": 0, "chapterSink": 0})", ""},
        {R"({"bodyPt": 14, "leading": 2, "indentEm": 3, "chapterSink": 45, "sceneOrnamentScale": 2.5})", ""},
        {R"({"bodyPt": 4, "leading": 0.5, "indentEm": 10})", ""},
        {R"({"bodyPt": 48, "leading": 1.5, "look": {"chapter": {"dropCapLines": 10}}})", ""},
        {R"({"page": {"margins": [0, 0, 0, 0]}})", ""},
        {R"({"bodyPt": 1e-300})", "print style: bodyPt must be a number from 4 to 48, not 1e-300"},
        {R"({"bodyPt": 0})", "print style: bodyPt must be a number from 4 to 48, not 0"},
        {R"({"bodyPt": -11})", "print style: bodyPt must be a number from 4 to 48, not -11"},
        {R"({"bodyPt": 1e308})", "print style: bodyPt must be a number from 4 to 48, not 1e+308"},
        {R"({"leading": 0})", "print style: leading must be a number from 0.5 to 5, not 0"},
        {R"({"leading": 1e308})", "print style: leading must be a number from 0.5 to 5, not 1e+308"},
        {R"({"indentEm": -1})", "print style: indentEm must be a number from 0 to 10, not -1"},
        {R"({"page": {"margins": [-1, 0.5, 0.75, 0.6]}})",
         "print style: page.margins.inside must be a number from 0 to 12, not -1"},
        {R"({"page": {"margins": [0.75, 0.5, 0.75, 1e308]}})",
         "print style: page.margins.bottom must be a number from 0 to 12, not 1e+308"},
        {R"({"page": {"margins": [5, 5, 1, 1]}})",
         "print style: page.margins leave a text block of -288 by 504 points, and bodyPt 11 with leading 1.5 "
         "needs at least 44 by 66"},
        // The widest automatic gutter counts, whatever the page count turns out to be.
        {R"({"page": {"trimId": "5x8", "margins": [0, 3.3, 0.75, 0.6]}})",
         "print style: page.margins leave a text block of 41.4 by 478.8 points, and bodyPt 11 with leading 1.5 "
         "needs at least 44 by 66"},
        {R"({"bodyPt": 48, "leading": 5})",
         "print style: page.margins leave a text block of 315 by 413.9 points, and bodyPt 48 with leading 5 "
         "needs at least 192 by 960"},
        {R"({"bodyPt": 48, "indentEm": 10})",
         "print style: indentEm 10 leaves no room in a text block of 315 points"},
        {R"({"chapterFrame": {"weight": 1e300}})",
         "print style: chapterFrame.weight must be a number from 0 to 12, not 1e+300"},
        {R"({"customOrnaments": {"part": {"file": "a.svg", "widthEm": 1e9}}})",
         "print style: customOrnaments.part.widthEm must be a number from 0 to 50, not 1e+09"},
        {R"({"sceneOrnamentScale": -2})", "print style: sceneOrnamentScale must be a number from 0 to 10, not -2"},
        {R"({"chapterSink": 1000})", "print style: chapterSink must be a number from 0 to 100, not 1000"},
        {R"({"look": {"chapter": {"sizeEm": 0}}})",
         "print style: look.chapter.sizeEm must be a number from 0.1 to 12, not 0"},
        {R"({"look": {"titlePage": {"titleSizeEm": 1e308}}})",
         "print style: look.titlePage.titleSizeEm must be a number from 0.1 to 12, not 1e+308"},
        {R"({"look": {"chapter": {"openerGapEm": 1e30}}})",
         "print style: look.chapter.openerGapEm must be a number from 0 to 20, not 1e+30"},
        {R"({"look": {"sceneBreak": {"gapEm": -1}}})",
         "print style: look.sceneBreak.gapEm must be a number from 0 to 20, not -1"},
        {R"({"look": {"chapter": {"dropCapLines": 18446744073709551615}}})",
         "print style: look.chapter.dropCapLines must be a whole number from 0 to 10, not 18446744073709551615"},
        // An unknown trim size is the layout's own message, whatever the margins.
        {R"({"page": {"trimId": "A4", "margins": [5, 5, 5, 5]}})", ""},
    };
    // Four lines lie within the allowed 0 to 10, so the document passes and a refusal can only
    // come from the row's style.
    const Document document = book_with_drop_cap_lines(4);
    for (const Case& c : cases) {
        auto style = parse_print_style(c.style);
        // A failed parse ends the whole test, since there would be no style to dereference below;
        // a wrong message only marks its own row and the loop goes on.
        ASSERT_TRUE(style.ok()) << c.style << ": " << style.error();
        const Status status = check_print_numbers(document, *style);
        // Success is turned into an empty string, so accepted and refused rows share one exact
        // comparison.
        EXPECT_EQ(status.ok() ? std::string() : status.error(), c.message) << c.style;
    }
}

// The default style passes by itself, which leaves the override as the one thing that varies. Both
// ends of the range, 0 and 10, are accepted.
TEST(PrintNumbers, ChapterOverridesAreCheckedToo) {
    const PrintStyle style;
    EXPECT_TRUE(check_print_numbers(book_with_drop_cap_lines(0), style).ok());
    EXPECT_TRUE(check_print_numbers(book_with_drop_cap_lines(10), style).ok());
    // All bits set gives the largest 64-bit value, 18446744073709551615. The message has to print
    // it in full, which a conversion to a signed or narrower type would spoil.
    const Status status = check_print_numbers(book_with_drop_cap_lines(~std::uint64_t{0}), style);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(),
              "document: blocks[1].overrides.dropCapLines must be a whole number from 0 to 10, not "
              "18446744073709551615");
}

TEST(PrintNumbers, NotANumberIsRefused) {
    PrintStyle style;
    style.leading = std::nan("");
    const Status status = check_print_numbers(Document{}, style);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "print style: leading must be a number from 0.5 to 5, not nan");
}

}  // namespace
}  // namespace typeset
