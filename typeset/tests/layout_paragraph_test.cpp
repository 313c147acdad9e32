#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "typeset/paragraph.h"

namespace typeset {
namespace {

constexpr double kBody = 11;
constexpr std::string_view kSoftHyphen = "\xC2\xAD";

const char* kAusten =
    "No one who had ever seen Catherine Morland in her infancy would have supposed her born to be an "
    "heroine. Her situation in life, the character of her father and mother, her own person and "
    "disposition, were all equally against her. Her father was a clergyman, without being neglected, or "
    "poor, and a very respectable man, though his name was Richard\xE2\x80\x94" "and he had never been "
    "handsome. He had a considerable independence besides two good livings\xE2\x80\x94" "and he was not in "
    "the least addicted to locking up his daughters.";

std::vector<std::uint8_t> read_font(const std::string& name) {
    std::ifstream in(std::string(TS_RESOURCES) + "/fonts/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Paragraph : public ::testing::Test {
protected:
    void SetUp() override {
        for (bool bold : {false, true})
            for (bool italic : {false, true}) {
                const std::string name = std::string("eb-garamond-") + (bold ? "700" : "400") + "-" +
                                         (italic ? "italic" : "normal") + ".ttf";
                ASSERT_TRUE(add_face(faces, Style{bold, italic, Role::Body}, read_font(name))) << name;
            }
        space = space_width(faces);
        hyphen = cached_hyphens(faces)[0]->width;
    }

    std::vector<FlowItem> set(const std::vector<typeset::Run>& runs, const PrintStyle& style, double measure = 300,
                              std::optional<Align> align = std::nullopt, LineWidths widths = {}) {
        if (widths.lines.empty() && widths.rest.width == 0) widths.rest = LineSlot{0, measure};
        return layout_paragraph(runs, align, widths, indent, space, hyphen, style, faces, patterns);
    }

    static typeset::Run text(std::string t) {
        typeset::Run r;
        r.text = std::move(t);
        return r;
    }
    static typeset::Run line_break() {
        typeset::Run r;
        r.line_break = true;
        return r;
    }

    static std::string line_text(const FlowItem& line) {
        std::string s;
        for (const Fragment& f : line.runs) s += f.text + (f.gap > 0 ? " " : "");
        return s;
    }
    static double drawn_width(const FlowItem& line) {
        double w = 0;
        for (const Fragment& f : line.runs) w += f.width + f.gap;
        return w;
    }

    FaceSet faces{kBody};
    Hyphenator patterns = Hyphenator::english();
    PrintStyle style;
    double space = 0, hyphen = 0;
    double indent = 13.2;
};

TEST_F(Paragraph, NoVisibleTextGivesNoLines) {
    EXPECT_TRUE(set({}, style).empty());
    EXPECT_TRUE(set({text("")}, style).empty());
    EXPECT_TRUE(set({text("  \t\xC2\xA0 "), text("\xE2\x80\x82")}, style).empty());  // no-break and en spaces
    EXPECT_TRUE(set({line_break()}, style).empty());
    EXPECT_TRUE(set({line_break(), text(" "), line_break()}, style).empty());
}

TEST_F(Paragraph, ForcedBreaksGiveNoEmptyLinesAndRestartTheIndentAndSlots) {
    const auto lines = set({line_break(), text("First line."), line_break(), line_break(), text("Second line."),
                            line_break()},
                           style);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(line_text(lines[0]), "First line.");
    EXPECT_EQ(line_text(lines[1]), "Second line.");
    for (const FlowItem& line : lines) {
        EXPECT_DOUBLE_EQ(line.x, indent);
        EXPECT_DOUBLE_EQ(line.width, 300 - indent);
    }
    // Beside a drop capital the slots belong to the paragraph's first lines: the text after a break
    // takes the slots that are left, and the full measure once they are used up.
    const LineWidths slot{{{40, 260}}, LineSlot{0, 300}};
    const auto below = set({text("One."), line_break(), text("Two.")}, style, 300, std::nullopt, slot);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_DOUBLE_EQ(below[1].x, indent);
    EXPECT_DOUBLE_EQ(below[1].width, 300 - indent);
    const LineWidths three{{{40, 260}, {40, 260}, {30, 270}}, LineSlot{0, 300}};
    const auto beside =
        set({text("One."), line_break(), text("Two."), line_break(), text("Three."), line_break(), text("Four.")},
            style, 300, std::nullopt, three);
    ASSERT_EQ(beside.size(), 4u);
    EXPECT_DOUBLE_EQ(beside[1].x, 40 + indent);
    EXPECT_DOUBLE_EQ(beside[2].x, 30 + indent);
    EXPECT_DOUBLE_EQ(beside[2].width, 270 - indent);
    EXPECT_DOUBLE_EQ(beside[3].x, indent);
}

TEST_F(Paragraph, SmartPunctuationSparesBareLinks) {
    typeset::Run link = text("https://example.com/?q=\"a\"...");
    link.href = link.text;
    typeset::Run labelled = text("\"here\"...");
    labelled.href = "https://example.com/";
    const auto lines = set({text("She said \"see "), link, text(" or "), labelled, text("\" and 'twas done.")},
                           style, 1000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_text(lines[0]),
              "She said \xE2\x80\x9C" "see https://example.com/?q=\"a\"... or \xE2\x80\x9C" "here\xE2\x80\x9D\xE2\x80\xA6"
              "\xE2\x80\x9D and \xE2\x80\x99" "twas done.");

    style.look.smart_punctuation = false;
    EXPECT_EQ(line_text(set({text("\"Plain\"...")}, style)[0]), "\"Plain\"...");
}

TEST_F(Paragraph, JustifiedSlackAddsUpToTheMeasure) {
    const auto lines = set({text(kAusten)}, style);
    ASSERT_GT(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FlowItem& line = lines[i];
        const double expected = i + 1 < lines.size() ? line.width : line.natural_width;
        EXPECT_NEAR(drawn_width(line), expected, 1e-6) << "line " << i << ": " << line_text(line);
    }
    style.justified = false;
    for (const FlowItem& line : set({text(kAusten)}, style))
        EXPECT_NEAR(drawn_width(line), line.natural_width, 1e-6) << line_text(line);
}

// Ragged, unhyphenated text in a narrow measure: the breaker may set a line a little tighter than
// its natural width, and that line then closes its gaps instead of running past the measure.
TEST_F(Paragraph, NoLineRunsPastItsMeasure) {
    style.justified = false;
    style.hyphenate = false;
    for (double measure : {120.0, 160.0, 200.0, 250.0}) {
        for (std::optional<Align> align : {std::optional<Align>{}, std::optional<Align>{Align::Center}}) {
            for (const FlowItem& line : set({text(kAusten)}, style, measure, align)) {
                EXPECT_LE(drawn_width(line), line.width + 1e-6) << measure << ": " << line_text(line);
                EXPECT_NEAR(drawn_width(line), line.natural_width, 1e-6) << measure << ": " << line_text(line);
            }
        }
    }
}

// A word longer than the measure is broken at the measure: every character reaches a line, no line
// holding part of it runs past its measure, and the words around it keep their lines.
TEST_F(Paragraph, AWordLongerThanTheMeasureIsBrokenAtTheMeasure) {
    const std::string word(100000, 'x');
    const std::string accented = [] {
        std::string w;
        for (int i = 0; i < 400; ++i) w += "e\xCC\x81";  // clusters of two characters, never cut apart
        return w;
    }();
    const LineWidths beside_initial{{{40, 160}, {40, 160}}, LineSlot{0, 200}};
    for (const std::string& long_word : {word, accented}) {
        const auto lines = set({text("Before " + long_word + " after.")}, style, 200, std::nullopt, beside_initial);
        ASSERT_GT(lines.size(), 2u);
        std::string all;
        for (const FlowItem& line : lines) {
            for (const Fragment& f : line.runs) all += f.text;
            const std::string t = line_text(line);
            if (t.find(long_word.substr(0, 3)) != std::string::npos) {
                EXPECT_LE(drawn_width(line), line.width + 1e-6) << t.substr(0, 40);
            }
        }
        EXPECT_EQ(all, "Before" + long_word + "after.");
        EXPECT_EQ(line_text(lines.front()), "Before");
        EXPECT_EQ(line_text(lines.back()).substr(line_text(lines.back()).size() - 7), " after.");
    }
}

TEST_F(Paragraph, LastLineBeforeAForcedBreakKeepsItsNaturalSpacing) {
    const std::string half(kAusten, 200);
    const auto lines = set({text(half), line_break(), text(half)}, style);
    std::size_t ragged = 0;
    for (const FlowItem& line : lines)
        if (std::abs(drawn_width(line) - line.natural_width) < 1e-6 && line.natural_width < line.width - 1) ++ragged;
    EXPECT_EQ(ragged, 2u);
}

TEST_F(Paragraph, TouchingRunsMakeOneWordAndSpacesAcrossRunsMakeOneGap) {
    style.justified = false;
    style.hyphenate = false;  // one fragment per word
    typeset::Run italic = text("believable");
    italic.italic = true;
    const auto lines = set({text("quite un"), italic, text(" tale, "), text(" told")}, style);
    ASSERT_EQ(lines.size(), 1u);
    const auto& runs = lines[0].runs;
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].text, "un");
    EXPECT_DOUBLE_EQ(runs[1].gap, 0);
    EXPECT_TRUE(runs[2].style.italic);
    EXPECT_DOUBLE_EQ(runs[2].gap, space);
    EXPECT_EQ(runs[3].text, "tale,");
    EXPECT_DOUBLE_EQ(runs[3].gap, space);
    EXPECT_DOUBLE_EQ(runs[4].gap, 0);
}

TEST_F(Paragraph, HyphenatedLinesEndInASoftHyphenOnlyWhenHyphenating) {
    auto count = [](const std::vector<FlowItem>& lines) {
        std::size_t n = 0;
        for (const FlowItem& line : lines)
            for (const Fragment& f : line.runs) n += f.text == kSoftHyphen;
        return n;
    };
    const std::vector<typeset::Run> runs{text(kAusten)};
    EXPECT_GT(count(set(runs, style, 200)), 0u);
    style.hyphenate = false;
    EXPECT_EQ(count(set(runs, style, 200)), 0u);
}

TEST_F(Paragraph, LinesPointIntoTheShapingCacheInsteadOfCopying) {
    // Every "her" of the paragraph, and every soft hyphen, is glyphs of one cached run.
    const std::vector<FlowItem> lines = set({text(kAusten)}, style, 200);
    const std::uint16_t* her = faces.shape_cache.find(ShapeKeyView{Style{}, "her"})->second->glyphs.data();
    const std::uint16_t* dash = faces.shape_cache.find(ShapeKeyView{Style{}, "-"})->second->glyphs.data();
    std::size_t hers = 0, hyphens = 0;
    for (const FlowItem& line : lines)
        for (const Fragment& f : line.runs) {
            if (f.text == "her") {
                EXPECT_EQ(f.shaped.glyphs().data(), her);
                ++hers;
            }
            if (f.text == kSoftHyphen) {
                EXPECT_EQ(f.shaped.glyphs().data(), dash);
                ++hyphens;
            }
        }
    EXPECT_GE(hers, 3u);
    EXPECT_GT(hyphens, 0u);
}

TEST_F(Paragraph, CentredAndRightLinesArePlacedByTheirNaturalWidth) {
    // In a justified book a centred paragraph is still ragged: what is drawn is the natural width.
    const auto centred = set({text(kAusten)}, style, 300, Align::Center);
    ASSERT_GT(centred.size(), 3u);
    for (const FlowItem& line : centred) {
        ASSERT_EQ(line.align, Align::Center);
        EXPECT_NEAR(drawn_width(line), line.natural_width, 1e-6);
        const double left = line_left(line);
        EXPECT_NEAR(left - line.x, line.x + line.width - (left + line.natural_width), 1e-9);
    }
    // A short line is not left flush.
    EXPECT_GT(line_left(centred.back()), centred.back().x + 10);

    for (const FlowItem& line : set({text(kAusten)}, style, 300, Align::Right))
        EXPECT_NEAR(line_left(line) + drawn_width(line), line.x + line.width, 1e-6);
    for (const FlowItem& line : set({text(kAusten)}, style))
        EXPECT_DOUBLE_EQ(line_left(line), line.x);
}

}  // namespace
}  // namespace typeset
