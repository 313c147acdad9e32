// Headings, subheadings, contents entries, author lines and running heads are wrapped or cut into the
// lines a word-by-word greedy fill gives, shaping each line whole, with work that grows with their
// words and not with the square of them. The tests count the shaper's work (texts and characters
// handed over), never time.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "font/shaping.hh"
#include "layout/fit_search.hh"
#include "layout/heading.hh"
#include "layout/running_heads.hh"
#include "layout_support.hh"

namespace typeset {
namespace {

constexpr PageGeometry kGeometry{432, 648, 432, 648, 54, 36, 54, 54};  // text block 342 wide
constexpr double kBody = 11;
constexpr double kW = 342;
constexpr Style kHeadStyle{false, false, Role::Body};
const char* const kCases[] = {"smallcaps", "upper", "title"};

struct Work {
    std::uint64_t calls = 0;
    std::size_t characters = 0;
};

template <typename F>
Work work_of(F&& f) {
    shaper_load() = ShaperLoad{};
    shaper_load().keep_texts = true;
    f();
    Work w{shaper_load().calls, 0};
    for (const std::u32string& text : shaper_load().texts) w.characters += text.size();
    shaper_load() = ShaperLoad{};
    return w;
}

// Words that kern, join, change case or script, carry marks or end in the punctuation a running head
// lets go, with ordinary words between them.
const char* const kWords[] = {
    "The", "Tower", "AVATAR", "WAVE", "Yo", "L'Affaire", "\u201CQuoted\u201D", "Caf\u00E9", "Stra\u00DFe", "office",
    "\uFB01nal", "\u01C4emal", "\u1F08\u03B8\u1FC6\u03BD\u03B1\u03B9", "\u05E2\u05D1\u05E8\u05D9\u05EA",
    "\u0639\u0631\u0628\u064A", "Ti\u1EBFng", "a\u0301b\u0323", "1,2;3:", "word,", "end;", "so:", "x\u2014y", "T.",
    "fly", "of", "a", "and", "Catherine", "Morland", "extraordinarily", "in", "Bath", "VAT", "\u2026"};

struct Words {
    std::vector<std::string> words;
    std::string text;  // the words with the separators between them
};

Words random_words(std::mt19937& random, std::size_t count, bool odd_separators) {
    static const char* const kSeparators[] = {" ", "  ", "\t", " \u00A0", ", ", " , ", "; ", " : "};
    Words out;
    for (std::size_t i = 0; i < count; ++i) {
        out.words.push_back(kWords[random() % std::size(kWords)]);
        if (i > 0) out.text += odd_separators ? kSeparators[random() % std::size(kSeparators)] : " ";
        out.text += out.words.back();
    }
    return out;
}

// The words of a text that random_words made, split at the spaces, tabs and no-break spaces it put in.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i] == ' ' || text[i] == '\t' ||
                           text.compare(i, 2, "\u00A0") == 0;
        if (!space) {
            word += text[i];
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;  // the second byte of a no-break space
    }
    return words;
}

// The greedy fill as plainly as it can be written: the line grows a word at a time, shaped whole each
// time, and breaks before the first word that makes it wider than the room.
template <typename Width>
std::vector<std::string> greedy(const std::vector<std::string>& words, double room, Width&& width) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        if (line.empty()) {
            line = w;
        } else if (width(line + " " + w) > room) {
            lines.push_back(line);
            line = w;
        } else {
            line += " " + w;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A running head cut as plainly as it can be: a word at a time from the end, with the punctuation and
// spaces before the cut let go, until what is left fits with its ellipsis.
std::string plain_cut(const FaceSet& faces, std::string words, double size, double width) {
    bool cut = false;
    while (true) {
        const std::string head = cut ? words + "\u2026" : words;
        if (shape_text(faces, head, kHeadStyle, size).width <= width) return head;
        const std::size_t space = words.find_last_of(' ');
        if (space == std::string::npos) return {};
        words.erase(space);
        while (!words.empty() && std::string(" ,;:").find(words.back()) != std::string::npos) words.pop_back();
        if (words.empty()) return {};
        cut = true;
    }
}

// The search finds the last index that fits from every guess, asking only indices in range and never
// `lo`, in about twice as many calls as the doublings from the guess to the answer.
TEST(LastFitting, EveryAnswerFromEveryGuess) {
    for (std::size_t lo : {0u, 3u}) {
        for (std::size_t hi = lo; hi < lo + 40; ++hi) {
            for (std::size_t answer = lo; answer <= hi; ++answer) {
                for (std::size_t guess = lo; guess <= hi + 2; ++guess) {
                    int calls = 0;
                    const std::size_t got = last_fitting(lo, hi, guess, [&](std::size_t i) {
                        ++calls;
                        EXPECT_TRUE(i > lo && i <= hi) << i;
                        return i <= answer;
                    });
                    ASSERT_EQ(got, answer) << lo << ".." << hi << " from " << guess;
                    const double off = std::abs(double(std::min(guess, hi)) - double(answer));
                    EXPECT_LE(calls, 2 * std::ceil(std::log2(off + 1)) + 2) << lo << ".." << hi << " from " << guess;
                }
            }
        }
    }
}

class WrapWork : public ::testing::Test {
protected:
    FaceSet faces = testing::garamond(kBody);
    Document document;
    OrnamentSet ornaments;
    PictureSizes pictures;

    WrapWork() { document.author = "Mara Quill"; }

    // The running head a right-hand page of a chapter carries when its text is `chapter_text`.
    std::string running_head(const std::string& chapter_text) {
        PrintStyle style;
        style.running_head = "author-chapter";
        style.folio = "none";
        Section section = testing::section_of(SectionHead::Chapter{"One", ""}, style);
        PageFrame f{kGeometry, faces, ornaments, pictures, document};
        f.body = kBody;
        f.text_width = kW;
        Page page;
        set_running_head_and_folio(page, section, PagePlace{kGeometry.inside, true, false, true, 3, chapter_text}, f);
        return page.runs.empty() ? std::string() : page.runs.front().text;
    }
};

// A seeded sweep of headings, subheadings and running heads of every length, case and measure: the lines
// and the cut are the plain greedy ones, so ordinary headings are set exactly as before.
TEST_F(WrapWork, LinesAndCutsAreThePlainGreedyOnes) {
    std::mt19937 random(20261218);
    const double sizes[] = {11, 18.37, 31.13};
    const double measures[] = {-5, 0, 40, 120, 200, kW};
    for (int t = 0; t < 120; ++t) {
        const Words h = random_words(random, 1 + random() % 30, t % 2 == 1);
        const std::vector<std::string> words = split(h.text);
        const std::string what = "heading " + std::to_string(t) + ": " + h.text;
        for (const char* case_name : kCases) {
            const double size = sizes[random() % std::size(sizes)];
            const double measure = measures[random() % std::size(measures)];
            double widest = 0;
            for (const std::string& w : words)
                widest = std::max(widest, heading_extent(w, case_name, size, Role::Chapter, faces));
            const double fitted = measure < widest && widest > 0 ? std::max(0.0, measure / widest * size) : size;
            const WrappedHeading got = wrap_heading(h.text, case_name, size, Role::Chapter, faces, measure);
            EXPECT_EQ(got.size, fitted) << what << " in " << case_name;
            EXPECT_EQ(got.lines, greedy(words, measure, [&](const std::string& line) {
                          return heading_extent(line, case_name, fitted, Role::Chapter, faces);
                      })) << what << " in " << case_name << " within " << measure;
        }
        const Style italic{false, true, Role::Body};
        const double room = measures[random() % std::size(measures)];
        std::vector<std::string> expected{h.text};
        if (shape_text(faces, h.text, italic, 12.1).width > room)
            expected = greedy(words, room, [&](const std::string& line) {
                return shape_text(faces, line, italic, 12.1).width;
            });
        EXPECT_EQ(wrap_words(faces, h.text, italic, 12.1, room), expected) << what << " within " << room;
        EXPECT_EQ(running_head(h.text), plain_cut(faces, h.text, 0.9 * kBody, kW)) << what;
    }
}

// Running heads at the edges of the cut: a text that fits as given, cuts that let go of punctuation and
// double spaces, and texts with nothing to keep.
TEST_F(WrapWork, RunningHeadCuts) {
    const std::string wide(60, 'M');
    const std::string long_text =
        "In Which Catherine Is Introduced to a Great Many People at the Upper Rooms in Bath; Pleased";
    const std::string cases[] = {"At Sea",
                                 long_text,
                                 long_text + ", " + wide,
                                 long_text + " ;  : " + wide,
                                 "In Which   Catherine,  " + wide,
                                 wide + " " + wide,
                                 ", " + wide,
                                 " " + wide,
                                 "I " + wide,
                                 ""};
    for (const std::string& text : cases)
        EXPECT_EQ(running_head(text), plain_cut(faces, text, 0.9 * kBody, kW)) << text;
    EXPECT_EQ(running_head("At Sea"), "At Sea");
    EXPECT_EQ(running_head("In Which   Catherine,  " + wide), "In Which   Catherine\u2026");
    EXPECT_EQ(running_head(", " + wide), "");
}

// Twice the words is at most two and a half times the shaper's work (a line shaped once more near its
// break is the half), for lines that grow with the text (a third of it each, or all of it on one line)
// and for a running head cut from a long text: growing a line a word at a time and shaping it whole
// each time would be four times the work.
TEST_F(WrapWork, WorkGrowsWithTheWords) {
    constexpr std::size_t kN = 300;
    auto within_twice = [](const Work& once, const Work& twice, const std::string& what) {
        EXPECT_LE(2 * twice.calls, 5 * once.calls) << what;
        EXPECT_LE(2 * twice.characters, 5 * once.characters) << what;
    };
    for (const char* case_name : kCases) {
        for (double share : {1.0 / 3, 2.0}) {
            Work work[2];
            for (std::size_t k = 0; k < 2; ++k) {
                std::mt19937 random(7);
                const std::string text = random_words(random, kN << k, false).text;
                const double measure = share * heading_width(text, case_name, 20, Role::Chapter, faces);
                work[k] = work_of([&] { wrap_heading(text, case_name, 20, Role::Chapter, faces, measure); });
            }
            within_twice(work[0], work[1], std::string(case_name) + " heading, a measure of " + std::to_string(share));
        }
    }
    Work lines[2], heads[2];
    for (std::size_t k = 0; k < 2; ++k) {
        std::mt19937 random(11);
        const std::string text = random_words(random, kN << k, true).text;
        const Style italic{false, true, Role::Body};
        const double room = shape_text(faces, text, italic, 12.1).width / 3;
        lines[k] = work_of([&] { wrap_words(faces, text, italic, 12.1, room); });
        heads[k] = work_of([&] { running_head(text); });
    }
    within_twice(lines[0], lines[1], "lines of words");
    within_twice(heads[0], heads[1], "running head");
}

}  // namespace
}  // namespace typeset
