#include <gtest/gtest.h>

#include <algorithm>

#include "font/shaping.hh"
#include "font_test_util.hh"
#include "typeset/result.h"
#include "typeset/text.h"

using namespace typeset;

namespace {
const Style kItalic{false, true, Role::Body};
const Style kBold{true, false, Role::Body};
const Style kBoldItalic{true, true, Role::Body};

FaceSet garamond_body(double size) {
    FaceSet faces(size);
    const char* files[] = {"eb-garamond-400-normal.ttf", "eb-garamond-400-italic.ttf", "eb-garamond-700-normal.ttf",
                           "eb-garamond-700-italic.ttf"};
    const Style styles[] = {Style{}, kItalic, kBold, kBoldItalic};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(add_face(faces, styles[i], fonttest::read_font(files[i])));
    return faces;
}
}  // namespace

TEST(ShapeText, GlyphsAdvancesAndByteClusters) {
    FaceSet faces = garamond_body(10);
    ShapedRun run = shape_text(faces, "a\xC3\xA9" "b", Style{}, 10);  // a é b
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_EQ(run.clusters, (std::vector<std::uint32_t>{0, 1, 3}));
    double sum = 0;
    for (double a : run.advances) {
        EXPECT_GT(a, 0);
        sum += a;
    }
    EXPECT_DOUBLE_EQ(run.width, sum);
    // Advances scale with the size.
    ShapedRun big = shape_text(faces, "a\xC3\xA9" "b", Style{}, 20);
    EXPECT_EQ(big.glyphs, run.glyphs);
    EXPECT_NEAR(big.width, 2 * run.width, 1e-9);
    // The default features apply: "ffi" becomes one ligature glyph in EB Garamond.
    ShapedRun office = shape_text(faces, "office", Style{}, 10);
    EXPECT_LT(office.glyphs.size(), 6u);
    EXPECT_EQ(office.clusters.front(), 0u);
}

TEST(ShapeText, EmptyTextGivesAnEmptyRun) {
    FaceSet faces = garamond_body(10);
    ShapedRun run = shape_text(faces, "", Style{}, 10);
    EXPECT_TRUE(run.glyphs.empty() && run.advances.empty() && run.clusters.empty());
    EXPECT_EQ(run.width, 0);
}

TEST(ShapeCached, AHitShapesOnceAndStylesAreKeptApart) {
    FaceSet faces = garamond_body(11);
    ShapedRun first = *cached_run(faces, "heaven", Style{});
    ASSERT_EQ(faces.shape_cache.size(), 1u);
    EXPECT_EQ(first, shape_text(faces, "heaven", Style{}, 11));
    // A hit returns the stored run without shaping again: a marked entry comes back as marked.
    ShapedRun marked = *faces.shape_cache.begin()->second;
    marked.width = 12345;
    faces.shape_cache.begin()->second = std::make_shared<const ShapedRun>(marked);
    EXPECT_EQ(cached_run(faces, "heaven", Style{})->width, 12345);
    EXPECT_EQ(faces.shape_cache.size(), 1u);
    cached_run(faces, "heaven", kItalic);
    EXPECT_EQ(faces.shape_cache.size(), 2u);
}

TEST(ShapeCached, TheSharedRunIsTheCachedOneAndOutlivesTheCache) {
    GlyphSlice kept;
    {
        FaceSet faces = garamond_body(11);
        const std::shared_ptr<const ShapedRun> heaven = cached_run(faces, "heaven", Style{});
        EXPECT_EQ(*heaven, shape_text(faces, "heaven", Style{}, 11));
        EXPECT_EQ(cached_run(faces, "heaven", Style{}).get(), heaven.get());
        EXPECT_NE(cached_run(faces, "heaven", kItalic).get(), heaven.get());
        // Enough further entries to rehash the cache: the first run stays where it was.
        for (int i = 0; i < 200; ++i) cached_run(faces, "w" + std::to_string(i), Style{});
        EXPECT_EQ(cached_run(faces, "heaven", Style{}).get(), heaven.get());
        EXPECT_EQ(faces.shape_cache.size(), 202u);

        const auto hyphens = cached_hyphens(faces);
        const auto again = cached_hyphens(faces);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(hyphens[i].get(), again[i].get()) << i;
        kept = GlyphSlice(heaven, 2, 5);
    }
    // The lines of a book point into a cache that went with its call.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_GT(kept.advances()[2], 0);
}

TEST(GlyphSlice, SharesARangeWithClustersCountedFromItsStart) {
    auto run = std::make_shared<const ShapedRun>(ShapedRun{{7, 8, 9, 10}, {1, 2, 3, 4}, {0, 2, 3, 5}, 10});
    const GlyphSlice middle(run, 1, 3);
    EXPECT_EQ(std::vector<std::uint16_t>(middle.glyphs().begin(), middle.glyphs().end()),
              (std::vector<std::uint16_t>{8, 9}));
    EXPECT_EQ(middle.cluster(0), 0u);
    EXPECT_EQ(middle.cluster(1), 1u);
    EXPECT_EQ(middle.copy(), (ShapedRun{{8, 9}, {2, 3}, {0, 1}, 5}));
    EXPECT_TRUE(GlyphSlice(run, 4, 4).empty());

    // Right-to-left clusters that fall before the first glyph's count as its own.
    auto reversed = std::make_shared<const ShapedRun>(ShapedRun{{1, 2}, {1, 1}, {3, 0}, 2});
    EXPECT_EQ(GlyphSlice(reversed, 0, 2).cluster(1), 0u);

    // A run held whole draws as many glyphs as have advances, and keeps the clusters it came with.
    const GlyphSlice whole(ShapedRun{{1, 2, 3}, {5, 5}, {0}, 10});
    EXPECT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole.copy().clusters, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(GlyphSlice(ShapedRun{{1}, {5}, {0, 4}, 5}).cluster(1), 4u);

    for (auto [first, end] : {std::pair<std::size_t, std::size_t>{3, 2}, {0, 5}, {5, 5}})
        EXPECT_THROW(GlyphSlice(run, first, end), InvariantError) << first << ".." << end;
    EXPECT_THROW(GlyphSlice(nullptr, 0, 0), InvariantError);
    auto uneven = std::make_shared<const ShapedRun>(ShapedRun{{1, 2}, {1}, {0, 1}, 1});
    EXPECT_THROW(GlyphSlice(uneven, 0, 1), InvariantError);
}

TEST(SpaceWidth, IsTheRomanBodySpaceAtTheBodySize) {
    FaceSet faces = garamond_body(12);
    double w = space_width(faces);
    EXPECT_GT(w, 0);
    EXPECT_EQ(w, shape_text(faces, " ", Style{}, 12).width);
    EXPECT_TRUE(faces.shape_cache.empty());
}

TEST(ParagraphSteps, HyphensOfTheFourBodyFaces) {
    FaceSet faces = garamond_body(11);
    const auto hyphens = cached_hyphens(faces);
    const Style order[] = {Style{}, kItalic, kBold, kBoldItalic};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*hyphens[i], shape_text(faces, "-", order[i], 11)) << i;
    // A bold italic word takes the fourth hyphen, and the bold faces are really wider.
    EXPECT_NE(*hyphens[3], *hyphens[0]);
}

// One letter under thousands of combining marks: the shaper is handed stream-safe parts of a bounded
// size, so doubling the marks doubles the number of parts and nothing else grows. Every mark still
// reaches the run, with clusters counted in the text as given.
TEST(ShapeText, CombiningMarksAreShapedInBoundedParts) {
    FaceSet faces = garamond_body(10);
    struct Work {
        ShaperLoad load;
        ShapedRun run;
    };
    auto shape_marks = [&](std::size_t marks) {
        std::string text = "a";
        for (std::size_t i = 0; i < marks; ++i) text += "\xCC\x81";  // U+0301
        shaper_load() = ShaperLoad{};
        ShapedRun run = shape_text(faces, text, Style{}, 10);
        return Work{shaper_load(), std::move(run)};
    };
    const Work once = shape_marks(3000), twice = shape_marks(6000);
    EXPECT_EQ(once.load.calls, 100u);  // 3000 marks, 30 to a part
    EXPECT_EQ(twice.load.calls, 2 * once.load.calls);
    EXPECT_LE(once.load.most_characters, kMostNonStarters + 2);  // a base or a joiner, and its marks
    EXPECT_EQ(twice.load.most_characters, once.load.most_characters);
    // Each part after the first brings one invisible joiner glyph.
    EXPECT_EQ(once.run.glyphs.size(), 3000u + 99u);
    EXPECT_EQ(twice.run.glyphs.size(), 6000u + 199u);
    EXPECT_TRUE(std::is_sorted(twice.run.clusters.begin(), twice.run.clusters.end()));
    EXPECT_LT(twice.run.clusters.back(), 1u + 6000u * 2u);

    // Text without long runs of marks is shaped whole, as one part.
    shaper_load() = ShaperLoad{};
    shape_text(faces, "a\xCC\x81\xCC\x81 office", Style{}, 10);
    EXPECT_EQ(shaper_load().calls, 1u);
}
