/*
 * Takes fonts from a request to a usable face. A family id and a Style become a file name,
 * add_face stores that file's bytes in a FaceSet under a Style, and face_for or shape_text later
 * looks the face up by Style. The loading tests read real font files through fonttest and build
 * their own FaceSet, so no face carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "font_test_util.hh"
#include "typeset/result.h"

using namespace typeset;
using fonttest::read_font;

TEST(FontFileName, FamiliesWeightsAndStyles) {
    struct Case {
        const char* id;
        Style style;
        const char* file;
    };
    // Ids must match exactly: "Inter" with a capital and the misspelt "garamnod" both get the EB
    // Garamond file. Bold selects 700 and anything else 400, while chakra and cinzel answer an
    // italic request with their normal file.
    const Case cases[] = {
        {"chakra", {true, true, Role::Body}, "chakra-petch-700-normal.ttf"},
        {"garamond", {false, true, Role::Chapter}, "eb-garamond-400-italic.ttf"},
        {"Inter", {false, false, Role::Body}, "eb-garamond-400-normal.ttf"},
        {"inter", {true, true, Role::Title}, "inter-700-italic.ttf"},
        {"", {true, false, Role::Body}, "eb-garamond-700-normal.ttf"},
        {"cinzel", {false, true, Role::Initial}, "cinzel-400-normal.ttf"},
        {"oswald", {true, false, Role::Part}, "oswald-700-normal.ttf"},
        {"crimson", {false, true, Role::Body}, "crimson-pro-400-italic.ttf"},
        {"literata", {true, false, Role::Body}, "literata-700-normal.ttf"},
        {"baskerville", {true, true, Role::Body}, "libre-baskerville-700-italic.ttf"},
        {"garamnod", {false, false, Role::Body}, "eb-garamond-400-normal.ttf"},
    };
    for (const Case& c : cases) EXPECT_EQ(font_file_name(c.id, c.style), c.file) << c.id;
}

// Every file the names can ask for is built into the resources folder and loads as a face.
TEST(FontFileName, AllTwentySixPrintFontsExistAndLoad) {
    // Eight families in four styles make 32 requests. Families without an italic repeat their
    // upright names, and the set drops those repeats, which leaves 26.
    std::set<std::string> names;
    for (const char* id : {"garamond", "inter", "cinzel", "chakra", "oswald", "crimson", "literata", "baskerville"})
        for (bool bold : {false, true})
            for (bool italic : {false, true}) names.insert(font_file_name(id, Style{bold, italic, Role::Body}));
    ASSERT_EQ(names.size(), 26u);
    for (const std::string& name : names) {
        ASSERT_TRUE(std::filesystem::exists(fonttest::font_path(name))) << name;
        auto bytes = read_font(name);
        // A result of 0 means the font has no such table. The check has to come before the bytes
        // are moved into add_face.
        ASSERT_NE(fonttest::table_record(bytes, "glyf"), 0u) << name << " has no TrueType outlines";
        FaceSet faces(11);
        EXPECT_TRUE(add_face(faces, Style{}, std::move(bytes))) << name;
    }
}

TEST(StyleText, SingleAndList) {
    EXPECT_EQ(to_string(Style{false, true, Role::Body}), "Style { bold: false, italic: true, role: Body }");
    EXPECT_EQ(to_string(Style{true, false, Role::Initial}), "Style { bold: true, italic: false, role: Initial }");
    EXPECT_EQ(to_string(std::vector<Style>{}), "[]");
    EXPECT_EQ(to_string(std::vector<Style>{{false, false, Role::Chapter}, {true, true, Role::Title}}),
              "[Style { bold: false, italic: false, role: Chapter }, Style { bold: true, italic: true, role: Title }]");
}

TEST(AddFace, RefusesWhatIsNotAFontAndKeepsNothing) {
    auto good = read_font("eb-garamond-400-normal.ttf");
    // The six-byte entry starts with the TrueType version number but ends inside the 12-byte
    // header. The 64-byte entry is a real font cut off after three whole 16-byte table records.
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        {0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 64),
    };
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Padded so that the PNG is not refused merely for being short.
    png.resize(4096, 0);
    bad.push_back(png);
    for (auto& bytes : bad) {
        FaceSet faces(11);
        EXPECT_FALSE(add_face(faces, Style{}, bytes));
        EXPECT_TRUE(faces.faces.empty());
        EXPECT_TRUE(faces.font_bytes.empty());
    }
}

TEST(AddFace, ReplacesAndKeepsTheBytes) {
    FaceSet faces(11);
    auto roman = read_font("eb-garamond-400-normal.ttf");
    auto inter = read_font("inter-400-normal.ttf");
    ASSERT_TRUE(add_face(faces, Style{}, roman));
    ASSERT_TRUE(add_face(faces, Style{}, inter));
    EXPECT_EQ(faces.faces.size(), 1u);
    // The second add under the same Style takes the first one's place in both maps, so the stored
    // bytes and the face itself must now be Inter's.
    EXPECT_EQ(*faces.font_bytes.at(Style{}), inter);
    EXPECT_EQ(face_for(faces, Style{}).bytes(), inter);
}

TEST(FaceFor, FallsBackToTheRomanBodyFace) {
    FaceSet faces(11);
    ASSERT_TRUE(add_face(faces, Style{}, read_font("eb-garamond-400-normal.ttf")));
    ASSERT_TRUE(add_face(faces, Style{false, false, Role::Chapter}, read_font("cinzel-400-normal.ttf")));
    const Style missing{true, true, Role::Part};
    // Comparing the HarfBuzz font handles shows that the fallback returns the very same face, not
    // an equal copy.
    EXPECT_EQ(face_for(faces, missing).hb_font(), face_for(faces, Style{}).hb_font());
    EXPECT_NE(face_for(faces, Style{false, false, Role::Chapter}).hb_font(), face_for(faces, Style{}).hb_font());
    EXPECT_EQ(shape_text(faces, "Chapter One", missing, 20), shape_text(faces, "Chapter One", Style{}, 20));
    EXPECT_NE(shape_text(faces, "Chapter One", Style{false, false, Role::Chapter}, 20),
              shape_text(faces, "Chapter One", Style{}, 20));
}

TEST(FaceFor, WithoutARomanFaceIsABrokenInvariant) {
    FaceSet faces(11);
    ASSERT_TRUE(add_face(faces, Style{false, true, Role::Body}, read_font("eb-garamond-400-italic.ttf")));
    // The set holds only an italic, which must not stand in for the missing roman. A try block is
    // used because the message is checked as well as the type.
    try {
        face_for(faces, Style{true, false, Role::Body});
        FAIL() << "no face should be found";
    } catch (const InvariantError& e) {
        EXPECT_STREQ(e.what(), "at least a roman face");
    }
}
