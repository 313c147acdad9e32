/*
 * Tests where English words may be hyphenated and how words become break items for a line. The
 * Hyphenation tests ask a Hyphenator for a word's points and compare them with a table, with
 * another instance's answers and across threads. The BreakItems tests hand words with their
 * advances to hyphenate_items and check where each piece starts and ends, how wide it is and which
 * kind of break follows it. Points count characters while item ranges count advances, so the two
 * agree only where a word has one advance per character.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "typeset/linebreak.h"

namespace typeset {
namespace {

// The word with a hyphen at each point, counting points in characters.
std::string mark_points(const std::string& word, const std::vector<std::size_t>& points) {
    std::string out;
    std::size_t chars = 0, next = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Continuation bytes (10xxxxxx) are copied but not counted, so é is one character. Points
        // must ascend without repeats: next moves on only when its point is reached, and a stale
        // one would hold back all that follow. For "example", {2, 4} gives "ex-am-ple"; a point at
        // the very end of the word would not show.
        const bool lead = (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80;
        if (lead) {
            if (next < points.size() && points[next] == chars) {
                out += '-';
                ++next;
            }
            ++chars;
        }
        out += word[i];
    }
    return out;
}

TEST(Hyphenation, PointsFollowThePatternTable) {
    const Hyphenator patterns = Hyphenator::english();
    std::ifstream file(TS_TEST_DATA "/linebreak/hyphenation.txt");
    ASSERT_TRUE(file) << "missing hyphenation table";
    std::string line;
    int cases = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string word, expected;
        fields >> word >> expected;
        EXPECT_EQ(mark_points(word, patterns.points(word)), expected) << word;
        ++cases;
    }
    // A table without rows would otherwise pass with nothing compared.
    EXPECT_GT(cases, 20);
}

TEST(Hyphenation, RememberedPointsAreTheFirstAnswerWhateverCameBetween) {
    const std::vector<std::string> words{"hyphenation", "Hyphenation", "HYPHENATION", "extraordinary", "it's",
                                         "résumé", "", "disappointment", "catherine"};
    const Hyphenator first = Hyphenator::english();
    std::vector<std::vector<std::size_t>> fresh;
    for (const std::string& w : words) fresh.push_back(first.points(w));
    // Another Hyphenator asked in the other order, twice, with and without a copy.
    const Hyphenator again = Hyphenator::english();
    for (int round = 0; round < 2; ++round) {
        // Counts down to index 0; the comparison reads i before the decrement, so the body never
        // sees a wrapped value.
        for (std::size_t i = words.size(); i-- > 0;) {
            // In the first round this is asked before points() for the same word, in the second
            // after both have answered it. The span is copied for the comparison before the object
            // is asked anything else.
            const std::span<const std::size_t> known = again.known_points(words[i]);
            EXPECT_EQ(std::vector<std::size_t>(known.begin(), known.end()), fresh[i]) << words[i];
            EXPECT_EQ(again.points(words[i]), fresh[i]) << words[i];
        }
    }
    // Capitals do not move the points: all three spellings must agree. Index 4 is "it's", which
    // has none.
    EXPECT_EQ(fresh[0], fresh[1]);
    EXPECT_EQ(fresh[0], fresh[2]);
    EXPECT_TRUE(fresh[4].empty());
    EXPECT_TRUE(Hyphenator().known_points("hyphenation").empty());
}

TEST(Hyphenation, VeryLongWordsKeepTheMinimums) {
    const Hyphenator patterns = Hyphenator::english();
    std::string word;
    for (int i = 0; i < 2000; ++i) word += "hyphenation";
    const auto points = patterns.points(word);
    // Ends the test here when nothing was found, since front() and back() need an element.
    ASSERT_FALSE(points.empty());
    EXPECT_GE(points.front(), 2u);
    // The word is ASCII, so its 22000 bytes are 22000 characters and the last point may be 21997
    // at most.
    EXPECT_LE(points.back(), word.size() - 3);
    // Letters beyond the Basic Multilingual Plane are one character each, like any other.
    const std::string astral = "\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83\xF0\x9D\x90\x84";
    for (std::size_t p : patterns.points(astral)) EXPECT_EQ(p, 2u);  // five letters: only 2|3
}

TEST(Hyphenation, ConcurrentJobsLoadAndUseTheirOwnPatterns) {
    const std::vector<std::string> words{"hyphenation", "extraordinary", "disappointment", "résumé"};
    // One slot per job, made before any thread starts: each job appends to its own slot, and the
    // outer vector does not grow while they hold references into it.
    std::vector<std::vector<std::vector<std::size_t>>> found(4);
    std::vector<std::thread> jobs;
    for (auto& out : found)
        jobs.emplace_back([&words, &out] {
            const Hyphenator patterns = Hyphenator::english();
            for (int round = 0; round < 50; ++round)
                for (const std::string& w : words) out.push_back(patterns.points(w));
        });
    for (std::thread& job : jobs) job.join();
    // Read only after every job is joined. Each slot holds 50 rounds of four words in the same
    // order, and its first answer is hy-phen-ation.
    for (const auto& out : found) EXPECT_EQ(out, found[0]);
    EXPECT_EQ(found[0][0], (std::vector<std::size_t>{2, 6}));
}

TEST(Hyphenation, WithoutPatternsFindsNothing) {
    EXPECT_TRUE(Hyphenator().points("hyphenation").empty());
    EXPECT_FALSE(Hyphenator().loaded());
}

// One advance of 1 point per character of each word (ASCII words here).
struct Words {
    std::vector<std::vector<double>> advances;
    std::vector<BreakWord> words;
    Words(std::initializer_list<std::pair<const char*, bool>> list) {
        // Keeps the outer vector from reallocating while words are built from its elements, so
        // references to the inner vectors stay valid.
        advances.reserve(list.size());
        for (const auto& [text, space] : list) {
            advances.emplace_back(std::string_view(text).size(), 1.0);
            words.push_back(BreakWord{advances.back(), text, space});
        }
    }
};

// The fields of a BreakItem that a test can list and compare as a whole; the width is left out
// because pieces() checks it.
struct Piece {
    std::size_t word, start, end;
    BreakKind kind;
    double glue, hyphen_width;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> pieces(const std::vector<BreakItem>& items) {
    std::vector<Piece> out;
    for (const BreakItem& i : items) {
        // Holds only for advances of 1 point, as Words makes them: characters 6 to 11 of
        // "hyphenation" are 5 points wide.
        EXPECT_DOUBLE_EQ(i.width, static_cast<double>(i.end - i.start));
        out.push_back(Piece{i.word, i.start, i.end, i.kind, i.glue, i.hyphen_width});
    }
    return out;
}

TEST(BreakItems, HyphenationPointsSpacesAndTheForcedEnd) {
    const Hyphenator patterns = Hyphenator::english();
    // "hyphenation," carries its comma: never broken. "ex" runs into "ample" without a space (as a roman
    // run touching an italic one), and each part is hyphenated on its own.
    Words w{{"hyphenation", true}, {"hyphenation,", true}, {"ex", false}, {"ample", true}, {"typesetting", true}};
    const auto items = hyphenate_items(w.words, 3.0, 0.5, true, patterns);
    using K = BreakKind;
    // A piece inside a word ends in Hyphen, a word's last piece in Space or, without a space, in
    // Never. The last word ends in Forced with no glue, although its space flag is set. Written as
    // one word, "example" could break after "ex"; split in two here, it may not.
    const std::vector<Piece> expected{
        {0, 0, 2, K::Hyphen, 0, 0.5}, {0, 2, 6, K::Hyphen, 0, 0.5}, {0, 6, 11, K::Space, 3, 0},
        {1, 0, 12, K::Space, 3, 0},
        {2, 0, 2, K::Never, 0, 0},
        {3, 0, 2, K::Hyphen, 0, 0.5}, {3, 2, 5, K::Space, 3, 0},
        {4, 0, 4, K::Hyphen, 0, 0.5}, {4, 4, 7, K::Hyphen, 0, 0.5}, {4, 7, 11, K::Forced, 0, 0},
    };
    EXPECT_EQ(pieces(items), expected);
}

TEST(BreakItems, SwitchOffKeepsEveryWordWhole) {
    const Hyphenator patterns = Hyphenator::english();
    Words w{{"hyphenation", true}, {"typesetting", true}};
    const auto items = hyphenate_items(w.words, 3.0, 0.5, false, patterns);
    using K = BreakKind;
    EXPECT_EQ(pieces(items), (std::vector<Piece>{{0, 0, 11, K::Space, 3, 0}, {1, 0, 11, K::Forced, 0, 0}}));
}

TEST(BreakItems, LigaturesAndWideCharactersSwitchHyphenationOffForTheWord) {
    const Hyphenator patterns = Hyphenator::english();
    // Ten glyphs for eleven characters: a ligature took two of them.
    std::vector<double> ligature(10, 1.0);
    std::vector<double> plain(11, 1.0);
    // The short word stays whole and gives one item; the other is cut after 2 and 6 and gives
    // three, hence four in all.
    const std::vector<BreakWord> words{{ligature, "hyphenation", true}, {plain, "hyphenation", false}};
    const auto items = hyphenate_items(words, 3.0, 0.5, true, patterns);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, BreakKind::Space);
    EXPECT_EQ(items[0].end, 10u);
    EXPECT_DOUBLE_EQ(items[0].width, 10.0);
    EXPECT_EQ(items[3].kind, BreakKind::Forced);
}

TEST(BreakItems, PieceWidthsSumTheirOwnAdvances) {
    const Hyphenator patterns = Hyphenator::english();
    // All advances differ, so a cut one place off would change the sums: 1+2, 3+4 and 5+6+7. The
    // hyphen's 0.5 is not part of a piece's width.
    const std::vector<double> advances{1, 2, 3, 4, 5, 6, 7};  // ex|am|ple
    const std::vector<BreakWord> words{{advances, "example", false}};
    const auto items = hyphenate_items(words, 3.0, 0.5, true, patterns);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_DOUBLE_EQ(items[0].width, 3.0);
    EXPECT_DOUBLE_EQ(items[1].width, 7.0);
    EXPECT_DOUBLE_EQ(items[2].width, 18.0);
    EXPECT_EQ(items[2].kind, BreakKind::Forced);
}

TEST(BreakItems, NoWordsNoItems) {
    // Without words there is no forced end either.
    EXPECT_TRUE(hyphenate_items({}, 3.0, 0.5, true, Hyphenator()).empty());
}

}  // namespace
}  // namespace typeset
