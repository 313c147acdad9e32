/*
 * Pins down what the small SVG reader takes from a text and what it ignores, so that a change in
 * its lenient parsing shows up as a changed line of text. Whole drawings go through parse_svg and
 * are compared as the string made by trace; the helpers for numbers, attributes and path commands
 * are also called alone. The later tests cover the way in for a user's file: read_custom_drawing
 * adds limits to the same reading, and svg_text decides whether the bytes are acceptable UTF-8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "typeset/ornament.h"

using namespace typeset;

namespace {

// Twelve significant digits drop trailing zeros and hide the last bits of rounding, so 12.0 prints
// as 12 and a circle's control point as 12.7614237492.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// A drawing as one line: "box W H; M x y; L x y; C ...; Z".
std::string trace(const OrnamentDrawing& d) {
    std::string out = "box " + num(d.view_width) + " " + num(d.view_height);
    for (const auto& s : d.segments) {
        switch (s.kind) {
            case PathSegment::Kind::MoveTo: out += "; M " + num(s.to.x) + " " + num(s.to.y); break;
            case PathSegment::Kind::LineTo: out += "; L " + num(s.to.x) + " " + num(s.to.y); break;
            case PathSegment::Kind::CubicTo:
                out += "; C " + num(s.c1.x) + " " + num(s.c1.y) + " " + num(s.c2.x) + " " + num(s.c2.y) + " " +
                       num(s.to.x) + " " + num(s.to.y);
                break;
            case PathSegment::Kind::Close: out += "; Z"; break;
        }
    }
    return out;
}

struct Case {
    const char* what;
    std::string svg;
    std::string expected;
};

const std::string kRect1 = R"(<rect x="0" y="0" width="1" height="1"/>)";

}  // namespace

// Transforms apply from right to left: with translate(10,20) scale(2) the point 1,1 becomes 2,2
// and then 12,22. A relative command after a close starts from the subpath's first point, so in "m
// 10 10 20 0 z l 0 5" the last line goes from 10,10 to 10,15 and not from 30,10.
TEST(Svg, EdgeTable) {
    // Output order is by place and kind, not by order in the text: grouped shapes come before
    // ungrouped ones, and paths before circles before rectangles. A circle is four curves starting
    // at its right side, so centre 10,10 with radius 5 begins and ends at 15,10. A group ends at
    // the first closing tag, which leaves the path after an inner group untransformed.
    const Case cases[] = {
        {"empty text", "", "box 100 100"},
        {"box", R"~(<svg viewBox="0 0 200 50">)~", "box 200 50"},
        {"box origin is not used", R"(<svg viewBox="10 10 200 50">)" + kRect1,
         "box 200 50; M 0 0; L 1 0; L 1 1; L 0 1; Z"},
        {"commas do not separate box numbers", R"~(<svg viewBox="0,0,200,50">)~", "box 100 100"},
        {"three box numbers", R"~(<svg viewBox="0 0 200">)~", "box 200 100"},
        {"outside text comes last",
         R"~(<rect x="5" y="5" width="1" height="1"/><g><path d="M 1 1 L 2 2"/></g>)~",
         "box 100 100; M 1 1; L 2 2; M 5 5; L 6 5; L 6 6; L 5 6; Z"},
        {"translate then scale", R"~(<g transform="translate(10,20) scale(2)"><path d="M 1 1"/></g>)~",
         "box 100 100; M 12 22"},
        {"translate with one number", R"~(<g transform="translate(5)"><path d="M 1 1"/></g>)~",
         "box 100 100; M 6 1"},
        {"scale with one number", R"~(<g transform="scale(3)"><path d="M 1 2"/></g>)~", "box 100 100; M 3 6"},
        {"comma glued to a name hides it",
         R"~(<g transform="translate(10,20),scale(2)"><path d="M 1 1"/></g>)~", "box 100 100; M 11 21"},
        {"matrix is not read", R"~(<g transform="matrix(2 0 0 2 0 0)"><path d="M 1 1"/></g>)~",
         "box 100 100; M 1 1"},
        {"groups do not nest",
         R"~(<g transform="translate(10)"><g transform="scale(5)"><path d="M 1 1"/></g><path d="M 2 2"/></g>)~",
         "box 100 100; M 11 1; M 2 2"},
        {"an unclosed start tag ends the search",
         R"~(<path d="M 1 1"/><g <path d="M 3 3"/)~", "box 100 100; M 1 1; M 3 3"},
        {"other elements starting with g", R"~(<gx transform="scale(2)"><path d="M 1 1"/></gx>)~",
         "box 100 100; M 1 1"},
        {"commas and glued commands", R"~(<path d="M10,10L20,20"/>)~", "box 100 100; M 10 10; L 20 20"},
        {"extra move pairs are lines", R"~(<path d="M 10 10 20 20"/>)~", "box 100 100; M 10 10; L 20 20"},
        {"relative path with close", R"~(<path d="m 10 10 20 0 z l 0 5"/>)~",
         "box 100 100; M 10 10; L 30 10; Z; L 10 15"},
        {"unsupported command is dropped", R"~(<path d="M 0 0 H 10 L 5 5"/>)~", "box 100 100; M 0 0; L 5 5"},
        {"numbers after close wait for the next command", R"~(<path d="M 0 0 Z 5 5 L 10 10"/>)~",
         "box 100 100; M 0 0; Z; L 5 5; L 10 10"},
        {"exponent breaks into a command", R"~(<path d="M1e2 0"/>)~", "box 100 100"},
        {"minus separates numbers", R"~(<path d="M10-5"/>)~", "box 100 100; M 10 -5"},
        {"relative curve", R"~(<path d="M 1 1 c 1 0 2 1 2 2 1 0 1 1 1 1"/>)~",
         "box 100 100; M 1 1; C 2 1 3 2 3 3; C 4 3 4 4 4 4"},
        {"id before d is read as path data", R"~(<path id="leaf" d="M 1 1"/>)~", "box 100 100"},
        {"circle",
         R"~(<circle cx="10" cy="10" r="5"/>)~",
         "box 100 100; M 15 10; C 15 12.7614237492 12.7614237492 15 10 15; "
         "C 7.23857625085 15 5 12.7614237492 5 10; C 5 7.23857625085 7.23857625085 5 10 5; "
         "C 12.7614237492 5 15 7.23857625085 15 10; Z"},
        {"circle without radius", R"~(<circle cx="10" cy="10"/><circle cx="1" cy="1" r="0"/>)~", "box 100 100"},
        {"rx matches before x", R"~(<rect rx="2" x="0" y="0" width="1" height="1"/>)~",
         "box 100 100; M 2 0; L 3 0; L 3 1; L 2 1; Z"},
        {"units make a size unreadable", R"~(<rect x="0" y="0" width="10px" height="1"/>)~", "box 100 100"},
        {"paths, then circles, then rectangles",
         R"~(<rect x="0" y="0" width="1" height="1"/><circle cx="0" cy="0" r="1"/><path d="M 7 7"/>)~",
         "box 100 100; M 7 7; M 1 0; C 1 0.552284749831 0.552284749831 1 0 1; "
         "C -0.552284749831 1 -1 0.552284749831 -1 0; C -1 -0.552284749831 -0.552284749831 -1 0 -1; "
         "C 0.552284749831 -1 1 -0.552284749831 1 0; Z; M 0 0; L 1 0; L 1 1; L 0 1; Z"},
        {"single quotes are not read", R"~(<svg viewBox='0 0 5 5'><path d='M 1 1'/>)~", "box 100 100"},
        {"group after unicode white space", "<g\u00a0transform=\"scale(2)\"><path d=\"M 1 1\"/></g>",
         "box 100 100; M 2 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(trace(parse_svg(c.svg)), c.expected) << c.what;
}

TEST(Svg, RotateKeepsTheCosineRemainder) {
    auto d = parse_svg(R"~(<g transform="rotate(90)"><path d="M 1 0"/></g>)~");
    ASSERT_EQ(d.segments.size(), 1u);
    // The cosine of 90 degrees in doubles is a tiny non-zero number, and the reader must not round
    // it away. The expected value repeats the same multiplication so that both sides agree to the
    // last bit.
    EXPECT_EQ(d.segments[0].to.x, std::cos(90 * 0.017453292519943295));
    EXPECT_NE(d.segments[0].to.x, 0.0);
    EXPECT_EQ(d.segments[0].to.y, 1.0);
}

// Box sizes are divided by and coordinates are drawn: neither may be zero, negative or non-finite.
TEST(Svg, NonFiniteAndEmptySizesNeverReachADrawing) {
    // Each box number falls back to 100 by itself, so "inf 20" gives 100 by 20. A point that
    // overflows drops its own segment, and the line after it stays. Under an infinite scale the
    // rectangle's zero corner becomes 0 times infinity, which is not a number, and the whole
    // rectangle goes.
    const Case cases[] = {
        {"zero box", R"~(<svg viewBox="0 0 0 0">)~", "box 100 100"},
        {"negative and not-a-number box", R"~(<svg viewBox="0 0 -5 nan">)~", "box 100 100"},
        {"infinite box", R"~(<svg viewBox="0 0 inf 20">)~", "box 100 20"},
        {"overflowing path number", "<path d=\"M 1" + std::string(400, '0') + " 0 L 1 1\"/>", "box 100 100; L 1 1"},
        {"infinite scale", R"~(<g transform="scale(inf)"><path d="M 1 1"/><rect x="0" y="0" width="1" height="1"/></g>)~",
         "box 100 100"},
        {"infinite circle", R"~(<circle cx="0" cy="0" r="Infinity"/>)~", "box 100 100"},
        {"nan rectangle", R"~(<rect x="nan" y="0" width="1" height="1"/>)~", "box 100 100"},
    };
    for (const Case& c : cases) EXPECT_EQ(trace(parse_svg(c.svg)), c.expected) << c.what;
}

TEST(Svg, NumberGrammar) {
    auto n = read_numbers("1 x 2.5\t.5\n5. -3e2 +4 1e 10px . e5 -.5E+1 1,2 7\u00a08");
    std::vector<double> expected{1, 2.5, 0.5, 5, -300, 4, -5, 7, 8};
    EXPECT_EQ(n, expected);
    auto words = read_numbers("inf -Infinity NaN infinit");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], HUGE_VAL);
    EXPECT_EQ(words[1], -HUGE_VAL);
    EXPECT_TRUE(std::isnan(words[2]));
    EXPECT_EQ(read_number("1e400"), HUGE_VAL);
    EXPECT_EQ(read_number("1e-400"), 0.0);
    // The exponent is applied before the range is judged: this is 1e396, still beyond a double.
    EXPECT_EQ(read_number("0.0001e400"), HUGE_VAL);
}

TEST(Svg, AttributesAreFoundByPlainSearch) {
    // The search finds the name followed by =" wherever it stands, so x is found inside rx and
    // width inside stroke-width. A blank around the equals sign, a blank before the number or a
    // unit gives 0, the same as a missing attribute.
    EXPECT_EQ(read_attribute(R"~(rx="2" x="7")~", "x"), 2);
    EXPECT_EQ(read_attribute(R"~(stroke-width="3" width="9")~", "width"), 3);
    EXPECT_EQ(read_attribute(R"~(width=" 9")~", "width"), 0);
    EXPECT_EQ(read_attribute(R"~(width="50%")~", "width"), 0);
    EXPECT_EQ(read_attribute(R"~(width = "9")~", "width"), 0);
    EXPECT_EQ(read_attribute(R"~(height="4)~", "height"), 4);
    EXPECT_EQ(read_attribute("", "x"), 0);
}

TEST(Svg, PathCommandAlwaysEmptiesItsNumbers) {
    std::vector<double> numbers{1, 2, 3};
    PathPoint current{5, 5}, start{0, 0};
    std::vector<PathSegment> out;
    // The pair 1,2 moves from 5,5 to 6,7, and the odd 3 left over is thrown away. If it stayed, it
    // would become the first number of the next command.
    svg_path_data(Affine{}, 'l', numbers, current, start, out);
    EXPECT_TRUE(numbers.empty());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], PathSegment::line_to({6, 7}));
    // A command that is not drawn still uses up its numbers, but adds no segment and leaves the
    // current point at 6,7.
    numbers = {9, 9};
    svg_path_data(Affine{}, 'Q', numbers, current, start, out);
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(current, (PathPoint{6, 7}));
}

namespace {

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string svg_of(const std::string& body) { return R"(<svg viewBox="0 0 10 10">)" + body + "</svg>"; }

}  // namespace

// A drawing of the user's is refused when it holds more than an ornament ever needs; one at each limit
// is read as the plain reader reads it.
TEST(Svg, CustomDrawingsAreCappedAtLoad) {
    struct Limit {
        const char* what;
        std::string at_limit;
        std::string over;
        std::string refusal;
    };
    const std::string square = R"(<rect x="1" y="1" width="2" height="2"/>)";
    const std::string dot = R"(<path d="M1 1"/>)";
    // Each row sits exactly on a limit and then one step past it. Rectangles count as shapes along
    // with paths: 9999 dots, a square and a dot make 10001. A repeated pair without its letter
    // counts as a command, and commands add up over the drawing: 1000 paths of one move and 99
    // lines make 100000. Those two literals must follow if the limit changes.
    const Limit limits[] = {
        {"shapes", svg_of(repeat(dot, kMostDrawingShapes)), svg_of(repeat(dot, kMostDrawingShapes - 1) + square + dot),
         "holds more than 10000 paths, more than an ornament may have"},
        {"commands", svg_of("<path d=\"M0 0" + repeat(" L1 1", kMostDrawingSegments - 1) + "\"/>"),
         svg_of("<path d=\"M0 0" + repeat(" L1 1", kMostDrawingSegments) + "\"/>"),
         "holds more than 100000 path commands, more than an ornament may have"},
        {"implicit repeats", svg_of("<path d=\"M0 0 L" + repeat(" 1 1", kMostDrawingSegments - 1) + "\"/>"),
         svg_of("<path d=\"M0 0 L" + repeat(" 1 1", kMostDrawingSegments) + "\"/>"),
         "holds more than 100000 path commands, more than an ornament may have"},
        {"commands over many paths", svg_of(repeat("<path d=\"M0 0" + repeat(" L1 1", 99) + "\"/>", 1000)),
         svg_of(repeat("<path d=\"M0 0" + repeat(" L1 1", 99) + "\"/>", 1000) + square),
         "holds more than 100000 path commands, more than an ornament may have"},
        {"nesting", svg_of(repeat("<g>", kMostDrawingNesting) + square + repeat("</g>", kMostDrawingNesting)),
         svg_of(repeat("<g transform=\"scale(1)\">", kMostDrawingNesting + 1) + square +
                repeat("</g>", kMostDrawingNesting + 1)),
         "nests its groups more than 32 deep, more than an ornament may"},
        {"bytes", svg_of(square) + std::string(kMostDrawingBytes - svg_of(square).size(), ' '),
         svg_of(square) + std::string(kMostDrawingBytes - svg_of(square).size() + 1, ' '),
         "is larger than 8 MB, more than an ornament may be"},
    };
    for (const Limit& l : limits) {
        auto kept = read_custom_drawing(l.at_limit);
        ASSERT_TRUE(kept.ok()) << l.what << ": " << kept.error();
        // The limits may refuse a drawing but must not alter one that they let through.
        EXPECT_EQ(kept->segments, parse_svg(l.at_limit).segments) << l.what;
        auto refused = read_custom_drawing(l.over);
        ASSERT_FALSE(refused.ok()) << l.what;
        EXPECT_EQ(refused.error(), l.refusal) << l.what;
    }
    // Groups that close, or hold nothing, do not deepen the nesting.
    EXPECT_TRUE(read_custom_drawing(svg_of(repeat("<g>" + square + "</g><g/>", 100))).ok());
}

namespace {

// `text` in UTF-16 or UTF-32, little or big end first, each character widened from one byte.
std::string widened(std::string_view text, int width, bool little) {
    std::string out;
    // Little end first puts the character in byte 0, big end first in the last byte: "<" in two
    // bytes is 3C 00 or 00 3C.
    for (char c : text)
        for (int k = 0; k < width; ++k) out += (little ? k == 0 : k == width - 1) ? c : '\0';
    return out;
}

}  // namespace

// Read as an XML parser reads bytes: only UTF-8 is taken, and a wide encoding is told by its
// byte-order mark or, without one, by its first bytes.
TEST(Svg, TextIsTakenOnlyAsUtf8) {
    const std::string doctype =
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaa">]><svg viewBox="0 0 10 10">&a;</svg>)";
    const std::string plain = R"(<svg viewBox="0 0 10 10"><rect width="1" height="1"/></svg>)";
    const std::string utf16 = "is written in UTF-16, and Tessalind reads drawings written in UTF-8 only";
    const std::string utf32 = "is written in UTF-32, and Tessalind reads drawings written in UTF-8 only";
    const std::string declarations = "declares a DOCTYPE or entities, which a drawing never needs";
    struct Refused {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // Encoding is judged before declarations, so a wide DOCTYPE is reported as UTF-16 or UTF-32.
    // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so the longer one has to
    // be tried first. Strings with zero bytes carry their length, as the literal would otherwise
    // end early.
    for (const Refused& c : std::initializer_list<Refused>{
             {"UTF-16LE without a mark", widened(doctype, 2, true), utf16},
             {"UTF-16BE without a mark", widened(doctype, 2, false), utf16},
             {"UTF-16LE starting at the svg", widened(plain, 2, true), utf16},
             {"UTF-16LE with a mark", "\xFF\xFE" + widened(plain, 2, true), utf16},
             {"UTF-16BE with a mark", "\xFE\xFF" + widened(plain, 2, false), utf16},
             {"UTF-32LE without a mark", widened(doctype, 4, true), utf32},
             {"UTF-32BE without a mark", widened(doctype, 4, false), utf32},
             {"UTF-32LE with a mark", std::string("\xFF\xFE\0\0", 4) + widened(plain, 4, true), utf32},
             {"UTF-32BE with a mark", std::string("\0\0\xFE\xFF", 4) + widened(plain, 4, false), utf32},
             {"another encoding declared", R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" + plain,
              "is written in ISO-8859-1, and Tessalind reads drawings written in UTF-8 only"},
             {"declared with single quotes and blanks", " <?xml version='1.0' encoding = ' UTF-16 '?>" + plain,
              utf16},
             {"declared empty", R"(<?xml version="1.0" encoding=""?>)" + plain,
              "is written in an unnamed encoding, and Tessalind reads drawings written in UTF-8 only"},
             {"EBCDIC", "\x4C\x6F\xA7\x94\x93\x40", "is written in EBCDIC, and Tessalind reads drawings written in UTF-8 only"},
             {"not UTF-8", "<svg>\xC3(</svg>", "is not readable UTF-8 text"},
             {"a zero byte", std::string("<svg>\0</svg>", 12), "is not readable UTF-8 text"},
             {"DOCTYPE in UTF-8", doctype, declarations},
             {"DOCTYPE after a mark", "\xEF\xBB\xBF" + doctype, declarations},
             {"an entity in any case", "<svg><! entity x 'y'></svg>", declarations},
         }) {
        auto text = svg_text(c.bytes);
        ASSERT_FALSE(text.ok()) << c.what;
        EXPECT_EQ(text.error(), c.error) << c.what;
    }
    for (const std::string& ok : {plain, "\xEF\xBB\xBF" + plain, R"(<?xml version="1.0" encoding="utf-8"?>)" + plain,
                                  R"(<?xml version="1.0" encoding="UTF8" standalone="no"?>)" + plain,
                                  std::string("<svg><!-- é --></svg>"), std::string()}) {
        auto text = svg_text(ok);
        ASSERT_TRUE(text.ok()) << ok << ": " << text.error();
        // The three bytes of a UTF-8 mark are cut off and the rest comes back unchanged,
        // declaration included.
        EXPECT_EQ(*text, ok.rfind("\xEF\xBB\xBF", 0) == 0 ? ok.substr(3) : ok);
    }
}
