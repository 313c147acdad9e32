// Every text the engine shapes reaches the shaper in parts that hold no long run of marks, whatever
// joiners the text already holds, whatever kind its marks are and wherever in the book it is set.
// The tests count the shaper's work (calls, characters, the longest run of marks in a part), never
// time. Marks are judged here from the code points handed over, apart from the engine's own rule.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

#include "font/shaping.hh"
#include "layout/book.hh"
#include "layout_support.hh"
#include "typeset/text.h"

namespace typeset {
namespace {

constexpr char32_t kJoiner = 0x034F;

// What the shaper attaches to a base, or passes over when it looks back for one.
bool is_mark(char32_t c) {
    const auto u = UChar32(c);
    return u_getCombiningClass(u) != 0 || (U_GET_GC_MASK(u) & U_GC_M_MASK) != 0 ||
           u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// The longest run of marks in one part: a base ends a run, and a leading joiner stands in for a base.
std::size_t longest_run(const std::u32string& part) {
    std::size_t longest = 0, run = 0;
    for (std::size_t i = part.size() > 0 && part[0] == kJoiner ? 1 : 0; i < part.size(); ++i) {
        run = is_mark(part[i]) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

// The shaper's work while `work` runs: every text handed over, as handed over.
struct Load {
    std::uint64_t calls = 0;
    std::size_t most_characters = 0;
    std::size_t longest = 0;  // the longest run of marks in any part
    std::vector<std::u32string> parts;

    std::size_t parts_holding(char32_t c) const {
        std::size_t n = 0;
        for (const std::u32string& p : parts) n += p.find(c) != std::u32string::npos ? 1 : 0;
        return n;
    }
};

template <typename Work>
Load watch(Work&& work) {
    shaper_load() = ShaperLoad{};
    shaper_load().keep_texts = true;
    work();
    Load load{shaper_load().calls, shaper_load().most_characters, 0, std::move(shaper_load().texts)};
    shaper_load() = ShaperLoad{};
    for (const std::u32string& part : load.parts) load.longest = std::max(load.longest, longest_run(part));
    return load;
}

// The parts, put back together, are the text: nothing lost, nothing doubled, in order. A joiner at the
// start of a part that the text does not hold there is the shaper's stand-in base.
void expect_parts_cover(const Load& load, const std::u32string& text, const std::string& what) {
    std::u32string joined;
    for (const std::u32string& part : load.parts) {
        const bool added = !part.empty() && part[0] == kJoiner && joined.size() < text.size() && text[joined.size()] != kJoiner;
        joined += added ? part.substr(1) : part;
    }
    EXPECT_TRUE(joined == text) << what;
}

// A base, then `marks` copies of `mark`, with a joiner after every `spacing` of them (none for 0).
std::u32string marked(char32_t base, char32_t mark, std::size_t marks, std::size_t spacing) {
    std::u32string out(1, base);
    for (std::size_t i = 1; i <= marks; ++i) {
        out += mark;
        if (spacing > 0 && i % spacing == 0 && i < marks) out += kJoiner;
    }
    return out;
}

struct Kind {
    const char* what;
    char32_t mark;
};
const Kind kKinds[] = {
    {"acute, class 230", 0x0301},
    {"dot below, class 220", 0x0323},
    {"two non-starters in one character", 0x0344},
    {"a non-starter outside the first plane", 0x1D167},
    {"enclosing circle, class 0", 0x20DD},
    {"Tibetan spacing mark, class 0", 0x0F7F},
    {"Devanagari vowel sign, class 0", 0x093F},
    {"variation selector", 0xFE0F},
    {"variation selector outside the first plane", 0xE0100},
    {"zero width joiner, passed over", 0x200D},
    {"soft hyphen, passed over", 0x00AD},
};
const std::size_t kSpacings[] = {0, 1, 2, 7, 29, 30, 31, 45, 1000};

// Every kind of mark under one letter, with the text's own joiners at every spacing: each part holds at
// most the stream-safe run, every part brings at least nine marks, and twice the marks is at most
// twice the calls (and a part more at each end).
TEST(ShapingParts, EveryMarkKindAndJoinerSpacingIsShapedInBoundedParts) {
    FaceSet faces = testing::garamond();
    for (const Kind& kind : kKinds) {
        for (std::size_t spacing : kSpacings) {
            const std::string what = std::string(kind.what) + ", a joiner every " + std::to_string(spacing);
            Load loads[2];
            for (int k = 0; k < 2; ++k) {
                const std::size_t marks = 3000u << k;
                const std::u32string text = marked(U'a', kind.mark, marks, spacing);
                ShapedRun run;
                loads[k] = watch([&] { run = shape_text(faces, utf8(text), Style{}, 11); });
                EXPECT_LE(loads[k].longest, kMostNonStarters) << what;
                EXPECT_LE(loads[k].calls, marks / 9 + 2) << what;
                EXPECT_LE(loads[k].most_characters, 2 * kMostNonStarters + 2) << what;
                expect_parts_cover(loads[k], text, what);
                ASSERT_FALSE(run.glyphs.empty()) << what;
                EXPECT_TRUE(std::is_sorted(run.clusters.begin(), run.clusters.end())) << what;
                EXPECT_LT(run.clusters.back(), utf8(text).size()) << what;
            }
            EXPECT_LE(loads[1].calls, 2 * loads[0].calls + 2) << what;
        }
    }
}

// A seeded sweep of texts mixing letters, precomposed letters, every kind of mark, joiners and invalid
// bytes in runs of every length: the parts cover the text and none holds a long run.
TEST(ShapingParts, SeededTextsOfMixedMarksAndJoiners) {
    FaceSet faces = testing::garamond();
    std::mt19937 random(20261218);
    const char32_t bases[] = {U'a', U' ', U'\u00E9', U'\u1E09', U'\u0915', U'\u05D0'};
    for (int t = 0; t < 300; ++t) {
        std::u32string text;
        const int pieces = 1 + int(random() % 12);
        for (int p = 0; p < pieces; ++p) {
            if (random() % 3 > 0) text += bases[random() % std::size(bases)];
            const std::size_t marks = random() % 4 == 0 ? random() % 400 : random() % 40;
            const Kind& kind = kKinds[random() % std::size(kKinds)];
            const std::size_t spacing = random() % 2 == 0 ? 0 : 1 + random() % 40;
            text += marked(kind.mark, kind.mark, marks, spacing);
            if (random() % 5 == 0) text += kJoiner;
        }
        const Load load = watch([&] { shape_text(faces, utf8(text), Style{}, 11); });
        EXPECT_LE(load.longest, kMostNonStarters) << "text " << t;
        expect_parts_cover(load, text, "text " + std::to_string(t));
    }
    // Invalid bytes count as bases and reach the shaper in their part.
    const std::string broken = "a" + utf8(std::u32string(40, U'\u0301')) + "\xFF" + utf8(std::u32string(20, U'\u0301'));
    const Load load = watch([&] { shape_text(faces, broken, Style{}, 11); });
    EXPECT_EQ(load.calls, 2u);
    EXPECT_LE(load.longest, kMostNonStarters);
}

// Ordinary accented text, and every run of marks within the limit, is shaped whole as before, so its
// marks attach to their base; the joiner the text holds inside a short cluster stays in it.
TEST(ShapingParts, TextWithinTheLimitIsShapedWhole) {
    FaceSet faces = testing::garamond();
    struct Case {
        const char* what;
        std::u32string text;
        std::uint64_t calls;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"e and a combining acute", U"Caf\u0065\u0301 au lait", 1},
             {"Vietnamese, stacked marks decomposed", U"Ti\u0065\u0302\u0301ng Vi\u0065\u0323\u0302t", 1},
             {"Vietnamese, precomposed", U"Ti\u1EBFng Vi\u1EC7t", 1},
             {"a joiner keeping two marks in order", U"a\u0323\u034F\u0308 b", 1},
             {"a joiner right after its base", U"a\u034F\u0308", 1},
             {"a text that starts with a joiner", U"\u034F\u0301\u0301a", 1},
             {"an emoji family", U"\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
             {"a subdivision flag", U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", 1},
             {"thirty marks", marked(U'a', 0x0301, 30, 0), 1},
             {"thirty marks of class 0", marked(U'a', 0x20DD, 30, 0), 1},
             {"thirty-one marks", marked(U'a', 0x0301, 31, 0), 2},
             {"thirty marks, a joiner, thirty more", marked(U'a', 0x0301, 60, 30), 2},
             {"twenty-nine marks, a joiner, two more", U"a" + std::u32string(29, 0x0301) + U"\u034F\u0301\u0301", 2},
         }) {
        const Load load = watch([&] { shape_text(faces, utf8(c.text), Style{}, 11); });
        EXPECT_EQ(load.calls, c.calls) << c.what;
        if (c.calls == 1) {
            EXPECT_TRUE(load.parts.at(0) == c.text) << c.what;
        }
        expect_parts_cover(load, c.text, c.what);
    }
    // A cut falls on the text's own joiner, so no stand-in is added there.
    const std::u32string prejoined = marked(U'a', 0x0301, 90, 30);
    const Load load = watch([&] { shape_text(faces, utf8(prejoined), Style{}, 11); });
    ASSERT_EQ(load.parts.size(), 3u);
    for (const std::u32string& part : load.parts) EXPECT_EQ(part.size(), 31u);
}

// The cuts as the rule gives them: at the text's last joiner inside a long run, else before the mark
// that would pass the limit with a stand-in joiner.
TEST(ShapingParts, CutsFallOnTheTextsJoinersWhereItHasThem) {
    struct Case {
        const char* what;
        std::u32string text;
        std::vector<ShapingCut> cuts;
    };
    const std::u32string acute = U"\u0301";
    auto at = [](std::size_t marks, std::size_t joiners) { return 1 + 2 * marks + 2 * joiners; };  // after "a"
    for (const Case& c : std::initializer_list<Case>{
             {"no joiners", marked(U'a', 0x0301, 61, 0), {{at(30, 0), true}, {at(60, 0), true}}},
             {"a joiner every 30", marked(U'a', 0x0301, 61, 30), {{at(30, 0), false}, {at(60, 1), false}}},
             {"a joiner every 10", marked(U'a', 0x0301, 40, 10), {{at(20, 1), false}}},
             {"a joiner every 45", marked(U'a', 0x0301, 60, 45), {{at(30, 0), true}, {at(45, 0), false}}},
             {"a joiner after every mark", marked(U'a', 0x0301, 20, 1), {{at(15, 14), false}}},
         }) {
        const std::vector<ShapingCut> cuts = shaping_cuts(utf8(c.text));
        ASSERT_EQ(cuts.size(), c.cuts.size()) << c.what;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(cuts[i].at, c.cuts[i].at) << c.what << " cut " << i;
            EXPECT_EQ(cuts[i].joiner_added, c.cuts[i].joiner_added) << c.what << " cut " << i;
        }
    }
}

// A whole book with marks in every place the layout shapes text: the title page, a part page, a
// chapter heading and its subheading, the contents, the running heads, a drop-cap initial and body
// text whose marks start a new run of another style. Each place has its own kind of mark, so each is
// seen to reach the shaper; with or without the interface's joiners every part stays bounded.
class BookParts : public ::testing::TestWithParam<std::size_t> {
protected:
    static constexpr char32_t kTitle = 0x0301, kAuthor = 0x0323, kTitlePage = 0x20DD, kPart = 0x0F7F,
                              kHeading = 0xFE0F, kSubheading = 0x1D167, kBody = 0x0344, kRunStart = 0x093F;

    Document book(std::size_t marks, std::size_t spacing) const {
        auto text = [&](char32_t base, char32_t mark) { return utf8(marked(base, mark, marks, spacing)); };
        Document d;
        d.title = text(U'T', kTitle);
        d.author = text(U'A', kAuthor);
        d.blocks.push_back(Block{Block::TitlePage{text(U'S', kTitlePage), "Tester"}});
        d.blocks.push_back(Block{Block::PartBreak{text(U'P', kPart)}});
        d.blocks.push_back(Block{Block::ChapterBreak{"c1", text(U'H', kHeading), text(U'h', kSubheading), std::nullopt}});
        typeset::Run body, bold, rest;
        body.text = text(U'b', kBody) + " opens the chapter";
        bold.text = "and a bold word";
        bold.bold = true;
        rest.text = utf8(marked(kRunStart, kRunStart, marks, spacing)) + " ends it.";
        rest.italic = true;
        d.blocks.push_back(Block{Block::Paragraph{{body, bold, rest}, std::nullopt}});
        typeset::Run plain;
        plain.text = "The road went on past the mill and the bridge, and the lantern swung at every step she took.";
        for (int i = 0; i < 60; ++i) d.blocks.push_back(Block{Block::Paragraph{{plain}, std::nullopt}});
        d.word_count = 60 * 18;
        return d;
    }

    Load lay_out(std::size_t marks, std::size_t spacing, bool contents) {
        PrintStyle style;
        style.contents = contents;
        style.running_head = "author-title";
        const Document d = book(marks, spacing);
        FaceSet faces = testing::garamond();
        const Hyphenator patterns = Hyphenator::english();
        Load load = watch([&] { ASSERT_TRUE(book_layout(d, style, faces, patterns, 24, OrnamentSet{}, PictureSizes{}).ok()); });
        return load;
    }
};

TEST_P(BookParts, EveryPlaceInTheBookShapesInBoundedParts) {
    const std::size_t spacing = GetParam();
    const Load once = lay_out(1500, spacing, true), twice = lay_out(3000, spacing, true);
    for (const Load* load : {&once, &twice}) {
        EXPECT_LE(load->longest, kMostNonStarters);
        // A contents entry holds two runs, the heading's and the subheading's, each bounded.
        EXPECT_LE(load->most_characters, 4 * (kMostNonStarters + 2));
        for (char32_t mark : {kTitle, kAuthor, kTitlePage, kPart, kHeading, kSubheading, kBody, kRunStart})
            EXPECT_GT(load->parts_holding(mark), 0u) << "no part held U+" << std::hex << unsigned(mark);
    }
    // Twice the marks makes more parts, not longer runs. (The count of calls also grows with the pages:
    // the running heads are set on each.)
    EXPECT_GT(twice.calls, once.calls);
    EXPECT_EQ(twice.longest, once.longest);
    // The contents set the heading once more, in bounded parts too.
    const Load without = lay_out(1500, spacing, false);
    EXPECT_GT(once.parts_holding(kHeading), without.parts_holding(kHeading));
}

// 0: no joiners; 30: joined as the interface joins; 7 and 45: joined at other spacings.
INSTANTIATE_TEST_SUITE_P(Joiners, BookParts, ::testing::Values(std::size_t{0}, std::size_t{30}, std::size_t{7}, std::size_t{45}));

}  // namespace
}  // namespace typeset
