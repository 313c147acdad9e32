/*
 * Checks the cap height and descender ratios read from a font's tables, as fractions of the em.
 * Each table-driven case loads a fresh copy of one real font, overwrites a few bytes in its OS/2
 * or hhea table or in the table directory, and measures the resulting face. Changing one field at
 * a time shows which source wins and when a fixed fallback is used.
 */
#include <gtest/gtest.h>

#include <functional>

#include "font_test_util.hh"

using namespace typeset;
using fonttest::put16;
using fonttest::put32;
using fonttest::table_offset;
using fonttest::table_record;

namespace {

// EB Garamond: 1000 units per em, OS/2 version 4 with USE_TYPO_METRICS, typo descender -298,
// cap height 650.
const char* kFont = "eb-garamond-400-normal.ttf";

using Patch = std::function<void(std::vector<std::uint8_t>&)>;

// The patch must run before add_face, which takes the bytes over. EXPECT is used because ASSERT
// cannot return from a function that yields a value.
FaceSet patched(const Patch& patch) {
    auto bytes = fonttest::read_font(kFont);
    patch(bytes);
    FaceSet faces(11);
    EXPECT_TRUE(add_face(faces, Style{}, std::move(bytes)));
    return faces;
}

std::size_t os2(const std::vector<std::uint8_t>& d) { return table_offset(d, "OS/2"); }
std::size_t hhea(const std::vector<std::uint8_t>& d) { return table_offset(d, "hhea"); }
// The length is the last field of a 16-byte directory record, at byte 12. Only the recorded length
// changes; the table's bytes stay in the file.
void set_length(std::vector<std::uint8_t>& d, const char* tag, std::uint32_t len) {
    put32(d, table_record(d, tag) + 12, len);
}
// Bit 7 of the selection flags at byte 62 is USE_TYPO_METRICS; the other bits are kept.
void typo_flag(std::vector<std::uint8_t>& d, bool on) {
    std::uint16_t fs = std::uint16_t((d[os2(d) + 62] << 8) | d[os2(d) + 63]);
    put16(d, os2(d) + 62, on ? fs | 0x80 : fs & ~0x80);
}

}  // namespace

TEST(CapHeightRatio, FromOS2OrTheFallback) {
    struct Case {
        const char* name;
        Patch patch;
        double ratio;
    };
    // The shipped 650 equals the 0.65 fallback, so the other cases first write 700 to tell a value
    // read from a fallback. The field fills bytes 88 and 89, hence the limit of 90. Renaming the
    // table comes last, since os2() could not find it afterwards.
    const Case cases[] = {
        {"as shipped", [](auto&) {}, 0.65},
        {"cap height 700", [](auto& d) { put16(d, os2(d) + 88, 700); }, 0.7},
        {"version 1", [](auto& d) { put16(d, os2(d) + 88, 700), put16(d, os2(d), 1); }, 0.65},
        {"89 bytes long", [](auto& d) { put16(d, os2(d) + 88, 700), set_length(d, "OS/2", 89); }, 0.65},
        {"90 bytes long", [](auto& d) { put16(d, os2(d) + 88, 700), set_length(d, "OS/2", 90); }, 0.7},
        {"no OS/2 table", [](auto& d) { put16(d, os2(d) + 88, 700), d[table_record(d, "OS/2") + 3] = '3'; }, 0.65},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(cap_height_ratio(patched(c.patch)), c.ratio) << c.name;
}

TEST(CapHeightRatio, ReadsAnotherFamily) {
    FaceSet inter = fonttest::body_only("inter-400-normal.ttf");
    double r = cap_height_ratio(inter);
    // The range leaves out 0.65, so the fallback cannot pass for a value read from Inter.
    EXPECT_GT(r, 0.68);
    EXPECT_LT(r, 0.76);
}

TEST(DescenderRatio, ByTheOpenTypeRules) {
    struct Case {
        const char* name;
        Patch patch;
        double ratio;
    };
    // With the flag set and version 4, the descender at OS/2 byte 70 decides; a table too short
    // for it gives 0.22, not hhea's 0.2. Otherwise hhea comes first, and each zero passes the
    // choice on. The sign is dropped, and a ratio of 0.6 or more gives 0.22.
    const Case cases[] = {
        {"typographic, as shipped", [](auto&) {}, 0.298},
        {"typographic -250", [](auto& d) { put16(d, os2(d) + 70, std::uint16_t(-250)); }, 0.25},
        {"typographic, table shorter than 72 bytes",
         [](auto& d) { put16(d, hhea(d) + 6, std::uint16_t(-200)), set_length(d, "OS/2", 70); }, 0.22},
        {"typographic flag under version 4",
         [](auto& d) { put16(d, os2(d), 3), put16(d, hhea(d) + 6, std::uint16_t(-200)); }, 0.2},
        {"hhea descender", [](auto& d) { typo_flag(d, false), put16(d, hhea(d) + 6, std::uint16_t(-240)); }, 0.24},
        {"hhea 0, typographic descender",
         [](auto& d) { typo_flag(d, false), put16(d, hhea(d) + 6, 0), put16(d, os2(d) + 70, std::uint16_t(-310)); },
         0.31},
        {"hhea 0, typographic 0, Windows descent",
         [](auto& d) {
             typo_flag(d, false), put16(d, hhea(d) + 6, 0), put16(d, os2(d) + 70, 0), put16(d, os2(d) + 76, 280);
         },
         0.28},
        {"0 in every table",
         [](auto& d) {
             typo_flag(d, false), put16(d, hhea(d) + 6, 0), put16(d, os2(d) + 70, 0), put16(d, os2(d) + 76, 0);
         },
         0.22},
        {"700 units", [](auto& d) { put16(d, os2(d) + 70, std::uint16_t(-700)); }, 0.22},
        {"exactly 0.6", [](auto& d) { put16(d, os2(d) + 70, std::uint16_t(-600)); }, 0.22},
        {"positive descender counts by its size", [](auto& d) { put16(d, os2(d) + 70, 250); }, 0.25},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(descender_ratio(patched(c.patch)), c.ratio) << c.name;
}
