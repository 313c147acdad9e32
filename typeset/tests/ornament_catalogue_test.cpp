/*
 * Follows an ornament from its name to its drawing: the fixed table of names, files and width
 * factors, then a folder of installed files, then a user's own drawings from a bundle's images
 * folder. The loading tests before the last build their input in a temporary folder with write,
 * then check which names the set holds and how many segments they carry. A drawing that is too
 * large or in another encoding gives an error with its name in it, and the set gains no entry for
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tool_support.hh"
#include "typeset/ornament.h"

using namespace typeset;
namespace fs = std::filesystem;

namespace {

using tooltest::TempDir;

// Opening a file does not create its folder, so the parents are made first. Binary mode keeps the
// UTF-16 bytes below exactly as given.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// One rectangle reads as five segments: a move, three lines and a close. The counts of 5 below
// rest on this.
const std::string kSquare = R"(<svg viewBox="0 0 10 10"><rect x="1" y="1" width="8" height="8"/></svg>)";

}  // namespace

TEST(OrnamentCatalogue, FileAndWidthFactorByExactName) {
    struct Row {
        const char* name;
        const char* file;
        double factor;
    };
    const Row rows[] = {{"fleuron", "fleuron.svg", 1.3},      {"dinkus", "dots.svg", 3.2},
                        {"scifiBand", "circuit.svg", 12.0},   {"classicBand", "fleuron2.svg", 12.0},
                        {"fantasyBand2", "fantasy2.svg", 12.0}, {"rule", "rule.svg", 7.0}};
    for (const Row& r : rows) {
        auto f = ornament_file(r.name);
        ASSERT_TRUE(f) << r.name;
        EXPECT_EQ(f->file, r.file);
        EXPECT_EQ(f->width_factor, r.factor);
    }
    for (const char* name : {"none", "", "Star", "fleuron ", "fleuron.svg"}) EXPECT_FALSE(ornament_file(name)) << name;
}

TEST(OrnamentCatalogue, LoadsWhatCanBeRead) {
    TempDir dir;
    EXPECT_TRUE(load_ornaments(dir.path() / "missing").empty());
    EXPECT_TRUE(load_ornaments(dir.path()).empty());

    write(dir.path() / "fleuron.svg", kSquare);
    write(dir.path() / "star.svg", "<svg>nothing to draw</svg>");
    // The length is given because the text holds zero bytes: two for the mark and eight for four
    // wide characters. Without it the string would end after three bytes.
    write(dir.path() / "rule.svg", std::string("\xff\xfe<\0s\0v\0g\0", 10));  // UTF-16
    fs::create_directories(dir.path() / "dots.svg");                        // a folder, not a file
    OrnamentSet set = load_ornaments(dir.path());
    // The wide text and the folder are left out, while star.svg counts although it draws nothing:
    // being readable is enough for an entry.
    EXPECT_EQ(set.size(), 2u);
    ASSERT_TRUE(set.count("fleuron"));
    EXPECT_EQ(set["fleuron"].segments.size(), 5u);
    EXPECT_EQ(set["fleuron"].view_width, 10);
    ASSERT_TRUE(set.count("star"));
    EXPECT_TRUE(set["star"].segments.empty());
}

TEST(OrnamentCatalogue, CustomDrawingsComeFromPlainNamesInTheBundle) {
    TempDir bundle;
    write(bundle.path() / "images" / "star", kSquare);
    write(bundle.path() / "images" / "leaf.svg", kSquare);
    write(bundle.path() / "secret.svg", kSquare);
    OrnamentSet set;
    set["star"] = OrnamentDrawing{};
    add_custom_ornament(set, bundle.path(), "star");
    EXPECT_EQ(set["star"].segments.size(), 5u);  // a custom file named like a built-in replaces it

    for (const char* name : {"", "../secret.svg", "images/leaf.svg", "..", ".", "missing.svg"})
        add_custom_ornament(set, bundle.path(), name);
    // Eight characters, a zero byte and an x make 10 bytes. A C file call would stop at the zero
    // and open leaf.svg, so the name must be judged at its full length.
    add_custom_ornament(set, bundle.path(), std::string("leaf.svg\0x", 10));
    EXPECT_EQ(set.size(), 1u);

    add_custom_ornament(set, bundle.path(), "leaf.svg");
    add_custom_ornament(set, bundle.path(), "leaf.svg");
    EXPECT_EQ(set.size(), 2u);
}

TEST(OrnamentCatalogue, CustomDrawingTooLargeIsRefusedNamingIt) {
    TempDir bundle;
    std::string paths;
    for (std::size_t i = 0; i <= kMostDrawingShapes; ++i) paths += R"(<path d="M1 1 L2 2 Z"/>)";
    write(bundle.path() / "images" / "many.svg", "<svg viewBox=\"0 0 10 10\">" + paths + "</svg>");
    // The blanks alone reach the limit, so the file is too large by the length of the square.
    write(bundle.path() / "images" / "huge.svg", kSquare + std::string(kMostDrawingBytes, ' '));
    OrnamentSet set;
    const Status many = add_custom_ornament(set, bundle.path(), "many.svg");
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error(), "the drawing many.svg holds more than 10000 paths, more than an ornament may have");
    const Status huge = add_custom_ornament(set, bundle.path(), "huge.svg");
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(), "the drawing huge.svg is larger than 8 MB, more than an ornament may be");
    EXPECT_TRUE(set.empty());
}

// A drawing in another encoding than UTF-8 is refused by name, not read as something it is not.
TEST(OrnamentCatalogue, CustomDrawingInAnotherEncodingIsRefusedNamingIt) {
    TempDir bundle;
    std::string wide;  // UTF-16LE without a byte-order mark
    for (char c : std::string(R"(<!DOCTYPE svg [<!ENTITY a "a">]><svg>&a;</svg>)")) wide += {c, '\0'};
    write(bundle.path() / "images" / "wide.svg", wide);
    write(bundle.path() / "images" / "marked.svg", "\xEF\xBB\xBF" + kSquare);
    OrnamentSet set;
    const Status refused = add_custom_ornament(set, bundle.path(), "wide.svg");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the drawing wide.svg is written in UTF-16, and Tessalind reads drawings written in UTF-8 only");
    EXPECT_TRUE(add_custom_ornament(set, bundle.path(), "marked.svg").ok());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set["marked.svg"].segments.size(), 5u);
}

// The installed drawings are the program's own artwork: each must read, draw something, and stay
// inside its box.
TEST(OrnamentCatalogue, InstalledDrawingsAreComplete) {
    OrnamentSet set = load_ornaments(fs::path(TS_RESOURCES) / "ornaments");
    EXPECT_EQ(set.size(), 22u);  // every row of the catalogue
    for (const auto& [name, d] : set) {
        ASSERT_TRUE(ornament_file(name)) << name;
        EXPECT_FALSE(d.segments.empty()) << name;
        EXPECT_FALSE(d.segments.front().kind != PathSegment::Kind::MoveTo) << name;
        for (const auto& s : d.segments) {
            if (s.kind == PathSegment::Kind::Close) continue;
            for (PathPoint p : {s.to, s.c1, s.c2}) {
                // For kinds other than a curve, c1 and c2 are skipped unless they equal the end
                // point, so a value that is not drawn cannot fail the box check. The 0.01 leaves
                // room for rounding at the edges.
                if (s.kind != PathSegment::Kind::CubicTo && !(p == s.to)) continue;
                EXPECT_TRUE(p.x >= -0.01 && p.x <= d.view_width + 0.01 && p.y >= -0.01 && p.y <= d.view_height + 0.01)
                    << name << " point " << p.x << "," << p.y;
            }
        }
    }
}
