// Page rasterising: pixel sizes, the glyph routes and positions, minimum rule and bar sizes, picture
// scaling and the integer blend, checked on decoded PNG output and on the cache.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "font_test_util.hh"
#include "raster/cache.hh"
#include "typeset/raster.h"

namespace typeset {
namespace {

const FaceSet& garamond() {
    static const FaceSet faces = fonttest::body_only("eb-garamond-400-normal.ttf", 11);
    return faces;
}

// A decoded page: red, green, blue and alpha bytes for each pixel, rows from top to bottom without
// padding. A failed render leaves it empty with zero width.
struct Image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    bool white(std::uint32_t x, std::uint32_t y) const {
        const auto* p = at(x, y);
        return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    }
    bool black(std::uint32_t x, std::uint32_t y) const {
        const auto* p = at(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
    }
    // Looks at the red byte alone, so a picture's pixel with red 10 counts as dark just as black
    // ink does.
    std::size_t dark_pixels() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] < 128;
        return n;
    }
};

// ASSERT macros need a void function, so failures are recorded with EXPECT and an empty image
// comes back. Passing in the cache lets a test inspect what the page left there or draw from it
// again.
Image render(const Page& page, double w, double h, double ppi, RasterCache& cache,
             const DecodedPictures& pictures = {}) {
    auto png = rasterize_page(page, garamond(), w, h, ppi, pictures, cache);
    EXPECT_TRUE(png.ok()) << (png.ok() ? "" : png.error());
    if (!png.ok()) return {};
    auto decoded = decode_picture(*png);
    EXPECT_TRUE(decoded.has_value());
    if (!decoded) return {};
    return {decoded->width, decoded->height, decoded->pixels};
}

Image render(const Page& page, double w, double h, double ppi) {
    RasterCache cache;
    return render(page, w, h, ppi, cache);
}

// Shapes at the same size that is stored in the run, so the advances fit the glyphs drawn.
// Positions are in points, with y on the baseline.
GlyphRun run_of(const std::string& text, double x, double y, double size) {
    ShapedRun shaped = shape_text(garamond(), text, Style{}, size);
    GlyphRun run;
    run.shaped = GlyphSlice(shaped);
    run.text = text;
    run.x = x;
    run.y = y;
    run.size = size;
    return run;
}

// Pixels are points times ppi / 72, so 441 at 96 gives 588. Each axis has a floor of one pixel,
// which also takes in zero, negative and NaN products: 0 x 648 becomes 1 x 864.
TEST(RasterPage, PixelSizeFollowsScaleAndRounding) {
    struct Case {
        double ppi, w, h;
        std::uint32_t pw, ph;
    } cases[] = {
        {72, 432, 648, 432, 648},
        {96, 432, 648, 576, 864},
        {96, 441, 666, 588, 888},  // a 6x9 page with bleed
        {96, 0, 0, 1, 1},
        {96, 0, 648, 1, 864},
        {-96, 432, 648, 1, 1},
        {std::nan(""), 432, 648, 1, 1},
    };
    for (const Case& c : cases) {
        Image img = render(Page{}, c.w, c.h, c.ppi);
        EXPECT_EQ(img.width, c.pw) << c.ppi << " " << c.w;
        EXPECT_EQ(img.height, c.ph) << c.ppi << " " << c.h;
        EXPECT_EQ(img.dark_pixels(), 0u);
        if (img.width) {
            EXPECT_TRUE(img.white(img.width - 1, img.height - 1));
        }
    }
}

TEST(RasterPage, OversizedPageIsRefusedWithItsPixelSize) {
    RasterCache cache;
    auto huge = rasterize_page(Page{}, garamond(), 536870912, 10, 72, {}, cache);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(), "a page of 536870912x10 cannot be drawn");
    // Far below the width limit but more pixels than memory should hold.
    auto vast = rasterize_page(Page{}, garamond(), 432, 648, 96 * 100, {}, cache);
    // 432 x 9600 / 72 = 57600 and 648 x 9600 / 72 = 86400, which is almost five billion pixels.
    ASSERT_FALSE(vast.ok());
    EXPECT_EQ(vast.error(), "a page of 57600x86400 cannot be drawn");
    // An infinite width has to be held at the largest 32-bit value, 4294967295, because converting
    // it directly is undefined.
    auto infinite = rasterize_page(Page{}, garamond(), INFINITY, 10, 72, {}, cache);
    ASSERT_FALSE(infinite.ok());
    EXPECT_EQ(infinite.error(), "a page of 4294967295x10 cannot be drawn");
}

TEST(RasterPage, GlyphsUpTo100PixelsUseMasksAndLargerOnesOutlines) {
    // 96 / 72 is not exact in binary, so this confirms that the product rounds to 100 and the
    // first case really sits on the limit.
    EXPECT_EQ(float(96.0 / 72.0) * 75.0f, 100.0f);
    {
        RasterCache cache;
        Page page;
        page.runs.push_back(run_of("H", 10, 100, 75));
        Image img = render(page, 200, 200, 96, cache);
        EXPECT_FALSE(cache.entries->glyph_masks.empty());
        EXPECT_TRUE(cache.entries->glyph_outlines.empty());
        EXPECT_GT(img.dark_pixels(), 500u);
    }
    {
        RasterCache cache;
        Page page;
        // 75.01 points are about 100.013 pixels, just past the limit. The separate cache lets the
        // empty mask table speak for this run alone.
        page.runs.push_back(run_of("H", 10, 100, 75.01));
        Image img = render(page, 200, 200, 96, cache);
        EXPECT_TRUE(cache.entries->glyph_masks.empty());
        EXPECT_FALSE(cache.entries->glyph_outlines.empty());
        EXPECT_GT(img.dark_pixels(), 500u);
    }
}

// At 72 ppi positions are pixels. 10.9 x 4 = 43.6 rounds to 44 quarters, which is pixel 11 with qx
// 0; 10.625 x 4 = 42.5 is a tie and goes up to 43, pixel 10 with qx 3.
TEST(RasterPage, GlyphOriginSnapsToTheNearestQuarterPixel) {
    struct Case {
        double x;
        std::uint8_t qx;
        double same_as;  // a position drawn from the same mask at the same whole pixel
    } cases[] = {{10.9, 0, 11.0}, {10.3, 1, 10.25}, {10.1, 0, 10.0}, {10.625, 3, 10.75}};
    for (const Case& c : cases) {
        RasterCache cache;
        Page a, b;
        a.runs.push_back(run_of("o", c.x, 20, 12));
        b.runs.push_back(run_of("o", c.same_as, 20, 12));
        Image ia = render(a, 40, 30, 72, cache);
        ASSERT_EQ(cache.entries->glyph_masks.size(), 1u);
        EXPECT_EQ(cache.entries->glyph_masks.begin()->first.qx, c.qx) << c.x;
        Image ib = render(b, 40, 30, 72, cache);
        // The second page has to find the first one's mask, so the count stays at one; equal
        // pixels then show that the whole-pixel part agrees too.
        EXPECT_EQ(cache.entries->glyph_masks.size(), 1u) << c.x;
        EXPECT_EQ(ia.rgba, ib.rgba) << c.x;
    }
}

TEST(RasterPage, RunDrawsOnlyGlyphsThatHaveAnAdvance) {
    GlyphRun three = run_of("HHH", 5, 30, 20);
    ShapedRun shorter = three.shaped.copy();
    // Leaves three glyphs with two advances. The third glyph must be left out, so the page has to
    // match one set with HH.
    shorter.advances.pop_back();
    three.shaped = GlyphSlice(std::move(shorter));
    Page cut, two;
    cut.runs.push_back(three);
    two.runs.push_back(run_of("HH", 5, 30, 20));
    EXPECT_EQ(render(cut, 100, 40, 72).rgba, render(two, 100, 40, 72).rgba);
}

// At 72 ppi the 12-point space takes the mask route and the 120-point one the outline route. Each
// leaves a null entry, which differs from no entry: the glyph was looked up and has nothing to
// draw.
TEST(RasterPage, EmptyGlyphsAreRememberedAsEmpty) {
    RasterCache cache;
    Page page;
    page.runs.push_back(run_of(" ", 5, 30, 12));
    page.runs.push_back(run_of(" ", 5, 150, 120));
    Image img = render(page, 100, 200, 72, cache);
    EXPECT_EQ(img.dark_pixels(), 0u);
    ASSERT_EQ(cache.entries->glyph_masks.size(), 1u);
    EXPECT_EQ(cache.entries->glyph_masks.begin()->second, nullptr);
    ASSERT_EQ(cache.entries->glyph_outlines.size(), 1u);
    EXPECT_EQ(cache.entries->glyph_outlines.begin()->second, nullptr);
}

TEST(RasterPage, RulesAndFrameBarsHaveAMinimumSize) {
    Page page;
    // A height of 0 is drawn one pixel high, on row 10. The frame added next has a bar weight of 0
    // and covers columns 40 to 59 and rows 5 to 24.
    page.rects.push_back({10, 10, 20, 0});
    page.outlines.push_back({40, 5, 20, 20, 0});
    Image img = render(page, 80, 40, 72);
    for (std::uint32_t x = 10; x < 30; ++x) {
        EXPECT_TRUE(img.black(x, 10)) << x;
        EXPECT_TRUE(img.white(x, 9)) << x;
        EXPECT_TRUE(img.white(x, 11)) << x;
    }
    // One-pixel bars inside the box: outer edge on the box edge.
    EXPECT_TRUE(img.black(40, 5));
    EXPECT_TRUE(img.black(59, 24));
    EXPECT_TRUE(img.black(50, 24));
    EXPECT_TRUE(img.white(41, 6));
    EXPECT_TRUE(img.white(39, 5));
    EXPECT_TRUE(img.white(60, 15));

    // Numbers the rasteriser refuses are skipped; the rest of the page is still drawn.
    Page bad;
    bad.rects.push_back({NAN, 10, 20, 5});
    bad.rects.push_back({1e38, 10, 1e38, 5});
    // Comes after the two refused rectangles, so its single pixel shows that drawing went on past
    // them.
    bad.rects.push_back({0, 0, 1, 1});
    Image b = render(bad, 20, 20, 72);
    EXPECT_TRUE(b.black(0, 0));
    EXPECT_EQ(b.dark_pixels(), 1u);
}

TEST(RasterPage, OrnamentPathsAreFilledAtTheirPlacement) {
    Page page;
    OrnamentPlacement o;
    o.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({10, 0}), PathSegment::line_to({10, 10}),
                  PathSegment::line_to({0, 10}), PathSegment::close()};
    o.x = 4;
    o.y = 6;
    o.scale = 0.5;
    page.ornaments.push_back(o);
    OrnamentPlacement lone;
    lone.segments = {PathSegment::move_to({1, 1})};
    page.ornaments.push_back(lone);
    Image img = render(page, 20, 20, 144);  // 2 px a point: the square covers pixels 8..17 and 12..21
    EXPECT_TRUE(img.black(8, 12));
    EXPECT_TRUE(img.black(17, 21));
    EXPECT_TRUE(img.white(7, 12));
    EXPECT_TRUE(img.white(18, 21));
    // The side is 10 units x 0.5 x 2 = 10 pixels, so the square has 100; the lone move-to has no
    // edge and adds nothing.
    EXPECT_EQ(img.dark_pixels(), 100u);
}

// Subpaths are filled together by the nonzero rule: a square inside another wound the same way adds
// nothing, one wound the other way is a hole, and an unclosed subpath is closed by the fill.
TEST(RasterPage, OrnamentSubpathsFillByTheNonzeroRule) {
    // Both directions start at the same corner and leave the path open, so the winding is the one
    // difference between them. The caller closes the outer square alone.
    auto square = [](double x0, double y0, double x1, double y1, bool clockwise) {
        std::vector<PathSegment> s{PathSegment::move_to({x0, y0})};
        if (clockwise) {
            s.insert(s.end(), {PathSegment::line_to({x1, y0}), PathSegment::line_to({x1, y1}), PathSegment::line_to({x0, y1})});
        } else {
            s.insert(s.end(), {PathSegment::line_to({x0, y1}), PathSegment::line_to({x1, y1}), PathSegment::line_to({x1, y0})});
        }
        return s;
    };
    // The inner square lands on pixels 5 to 8 each way. Wound alike, the winding number there is 2
    // and it stays filled; wound the other way it is 0 and 4 x 4 = 16 pixels go, leaving 84.
    for (bool same : {true, false}) {
        std::vector<PathSegment> segments = square(0, 0, 10, 10, true);
        segments.push_back(PathSegment::close());
        for (const PathSegment& s : square(3, 3, 7, 7, same)) segments.push_back(s);  // left open
        Page page;
        OrnamentPlacement o;
        o.segments = Outline(std::move(segments));
        o.x = 2;
        o.y = 2;
        page.ornaments.push_back(o);
        Image img = render(page, 14, 14, 72);
        EXPECT_TRUE(img.black(2, 2));
        EXPECT_TRUE(img.black(11, 11));
        EXPECT_EQ(img.black(7, 7), same);
        EXPECT_EQ(img.dark_pixels(), same ? 100u : 84u);
    }
}

DecodedPicture checker(std::uint32_t w, std::uint32_t h) {
    DecodedPicture p;
    p.width = w;
    p.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool on = (x + y) % 2;
            p.pixels.insert(p.pixels.end(), {std::uint8_t(on ? 200 : 10), 40, std::uint8_t(on ? 90 : 250), 255});
        }
    return p;
}

TEST(RasterPage, PicturesAreScaledOncePerPixelSizeAndCopiedUnchangedAtTheirOwnSize) {
    DecodedPictures pictures{{"a.png", checker(4, 3)}};
    RasterCache cache;
    Page page;
    // At 72 ppi a box of 4 x 3 points is the picture's own 4 x 3 pixels, so scaling may not change
    // a byte. This placement and the next share one scaled copy.
    page.pictures.push_back({"a.png", 2, 3, 4, 3});
    page.pictures.push_back({"a.png", 10, 3, 4, 3});
    page.pictures.push_back({"a.png", 10, 10, 0, 3});       // no width: not drawn
    page.pictures.push_back({"missing.png", 0, 0, 20, 20});  // not decoded: not drawn
    Image img = render(page, 20, 20, 72, cache, pictures);
    EXPECT_EQ(cache.entries->scaled_pictures.size(), 1u);
    // Kept for comparison after the second page, since the count alone would not notice a replaced
    // entry.
    const auto scaled = cache.entries->scaled_pictures.begin()->second;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint8_t* src = &pictures["a.png"].pixels[(y * 4 + x) * 4];
            for (std::uint32_t ox : {2u, 10u}) {
                const std::uint8_t* got = img.at(ox + x, 3 + y);
                EXPECT_EQ(std::vector<std::uint8_t>(got, got + 4), std::vector<std::uint8_t>(src, src + 4))
                    << x << "," << y;
            }
        }
    EXPECT_TRUE(img.white(0, 0));
    EXPECT_TRUE(img.white(19, 19));

    // A second page at the same size reuses the scaled picture.
    render(page, 20, 20, 72, cache, pictures);
    EXPECT_EQ(cache.entries->scaled_pictures.size(), 1u);
    EXPECT_EQ(cache.entries->scaled_pictures.begin()->second, scaled);

    // Short pixel buffers and zero sizes draw nothing and stop nothing.
    DecodedPictures broken{{"a.png", {{1, 2, 3}, 4, 3}}, {"z.png", {{}, 0, 5}}};
    Page both;
    both.pictures.push_back({"a.png", 0, 0, 4, 3});
    both.pictures.push_back({"z.png", 0, 0, 4, 3});
    both.rects.push_back({0, 10, 1, 1});
    RasterCache fresh;
    Image b = render(both, 20, 20, 72, fresh, broken);
    EXPECT_EQ(b.dark_pixels(), 1u);
    EXPECT_TRUE(fresh.entries->scaled_pictures.empty());
}

TEST(RasterPage, PictureScaledUpFillsItsWholePixelBox) {
    DecodedPictures pictures{{"p.png", checker(2, 2)}};
    RasterCache cache;
    Page page;
    // 5.5 x 3.2 pixels are rounded up to 6 x 4, so from (1, 1) the picture covers columns 1 to 6
    // and rows 1 to 4.
    page.pictures.push_back({"p.png", 1, 1, 5.5, 3.2});
    Image img = render(page, 10, 10, 72, cache, pictures);
    ASSERT_EQ(cache.entries->scaled_pictures.size(), 1u);
    EXPECT_EQ(cache.entries->scaled_pictures.begin()->first.width, 6u);
    EXPECT_EQ(cache.entries->scaled_pictures.begin()->first.height, 4u);
    EXPECT_FALSE(img.white(6, 4));
    EXPECT_TRUE(img.white(7, 4));
    EXPECT_TRUE(img.white(6, 5));
}

// Runs, rectangles, frames, pictures and ornaments each get numbers far beyond the page, some of
// them NaN, infinite or negative. The test asks that the call still succeeds and does not look at
// the pixels.
TEST(RasterPage, AbsurdNumbersNeitherCrashNorStopThePage) {
    Page page;
    page.runs.push_back(run_of("Hg", 1e12, 1e12, 12));
    page.runs.push_back(run_of("Hg", -1e30, 5, 1e15));
    page.runs.push_back(run_of("Hg", 5, 5, NAN));
    page.runs.push_back(run_of("Hg", 5, 5, -20));
    page.rects.push_back({-1e30, -1e30, 1e30, 1e30});
    page.rects.push_back({1e20, 0, INFINITY, 5});
    page.outlines.push_back({-1e9, -1e9, 2e9, 2e9, 1e9});
    page.pictures.push_back({"p.png", -3e9, 4e9, 1e9, 1e9});
    OrnamentPlacement o;
    o.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({1e300, 0}), PathSegment::line_to({0, 1e300})};
    page.ornaments.push_back(o);
    page.rects.push_back({0, 0, 1, 1});
    DecodedPictures pictures{{"p.png", checker(2, 2)}};
    RasterCache cache;
    auto png = rasterize_page(page, garamond(), 40, 40, 72, pictures, cache);
    EXPECT_TRUE(png.ok());
}

// A drawing placed many times is rasterised once per size, by whichever thread of the request needs it
// first: 200 uses on pages drawn by two caches of one request make one mask, and each use is drawn.
TEST(RasterPage, ADrawingUsedManyTimesIsRasterisedOncePerSize) {
    const Outline square{PathSegment::move_to({0, 0}), PathSegment::line_to({4, 0}), PathSegment::line_to({4, 4}),
                         PathSegment::line_to({0, 4}), PathSegment::close()};
    Page page;
    for (int i = 0; i < 200; ++i) {
        OrnamentPlacement o;
        o.segments = square;  // shared, as the layout shares a drawing between its placements
        // The extra 0, 0.25 or 0.5 varies the fraction of a pixel, which must not make further
        // masks. Squares of 4 pixels set 6 apart do not touch, so the total is 200 x 16.
        o.x = 1 + 6 * (i % 20) + 0.25 * (i % 3);
        o.y = 1 + 6 * (i / 20);
        o.scale = 1;
        page.ornaments.push_back(o);
    }
    RasterCache cache;
    // A sibling shares the table of drawings, which is why the counts read through `cache` below
    // include the larger size that `other` alone draws.
    RasterCache other = cache.sibling();
    const Image first = render(page, 130, 70, 72, cache);
    const Image second = render(page, 130, 70, 72, other);
    EXPECT_EQ(cache.entries->drawings->slots.size(), 1u);
    EXPECT_EQ(first.dark_pixels(), 200u * 16);
    EXPECT_EQ(first.rgba, second.rgba);
    // Another size is another mask; a cache of another request shares nothing.
    page.ornaments[0].scale = 2;
    render(page, 130, 70, 72, other);
    EXPECT_EQ(cache.entries->drawings->slots.size(), 2u);
    RasterCache unrelated;
    EXPECT_TRUE(unrelated.entries->drawings->slots.empty());
}

// A drawing scaled far beyond any page has no mask; it is filled where it stands, clipped to the page.
TEST(RasterPage, ADrawingTooLargeForAMaskIsFilledInPlace) {
    Page page;
    OrnamentPlacement o;
    o.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({1, 0}), PathSegment::line_to({1, 1}),
                  PathSegment::line_to({0, 1}), PathSegment::close()};
    // The unit square spans -5000 to 5000 both ways and so covers the whole page, 20 x 20 = 400
    // pixels, where a mask would have needed 100 million.
    o.x = -5000;
    o.y = -5000;
    o.scale = 10000;
    page.ornaments.push_back(o);
    const Image img = render(page, 20, 20, 72);
    EXPECT_EQ(img.dark_pixels(), 400u);
}

TEST(RasterBlend, OpaqueBlackOverThePixelByCoverage) {
    // Black goes over premultiplied pixels: a colour keeps (255 - cov) / 255 of itself, and alpha
    // does the same and then gains cov. Coverage 51 keeps 4/5: 100 becomes 80, 50 becomes 40, and
    // alpha 128 becomes 102 + 51 = 153.
    struct Case {
        std::uint8_t before[4];  // colour, colour, colour, alpha in pixmap order below
        std::uint8_t cov;
        std::uint8_t after[4];
    } cases[] = {
        {{255, 255, 255, 255}, 255, {0, 0, 0, 255}},
        {{255, 255, 255, 255}, 128, {127, 127, 127, 255}},
        {{255, 255, 255, 255}, 0, {255, 255, 255, 255}},
        {{0, 0, 0, 0}, 100, {0, 0, 0, 100}},
        {{100, 50, 0, 128}, 51, {80, 40, 0, 153}},
        {{200, 200, 200, 10}, 1, {200, 200, 200, 10}},  // not premultiplied: left as it was
    };
    const int ai = pixmap_alpha_index();
    for (const Case& c : cases) {
        Pixmap p{1, 1, std::vector<std::uint8_t>(4)};
        int ci = 0;
        // Alpha's place in a pixel is asked for, not assumed, and ci steps through the three
        // colours around it. Their order does not matter because the same mapping reads them back.
        for (int i = 0; i < 4; ++i) p.bytes[i] = i == ai ? c.before[3] : c.before[ci++];
        blend_glyph_mask(p, GlyphMask{0, 0, 1, 1, {c.cov}}, 0, 0);
        ci = 0;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.bytes[i], i == ai ? c.after[3] : c.after[ci++]) << int(c.cov);
    }
}

TEST(RasterBlend, MaskIsClippedToThePixmap) {
    Pixmap p{3, 3, std::vector<std::uint8_t>(36, 255)};
    // Offset by -1 both ways, the mask has just its lower right 2 x 2 pixels on the pixmap, hence
    // four black ones.
    GlyphMask m{-1, -1, 3, 3, std::vector<std::uint8_t>(9, 255)};
    blend_glyph_mask(p, m, 0, 0);  // covers (-1..1, -1..1)
    int black = 0;
    for (std::size_t i = 0; i < 9; ++i) black += p.bytes[i * 4] == 0;
    EXPECT_EQ(black, 4);
    // INT32_MIN plus the mask's offset of -1 does not fit in 32 bits, so the clipping has to cope
    // with such sums and draw nothing.
    blend_glyph_mask(p, m, INT32_MAX, INT32_MIN);
    blend_glyph_mask(p, GlyphMask{0, 0, 0, 5, {}}, 0, 0);
    black = 0;
    for (std::size_t i = 0; i < 9; ++i) black += p.bytes[i * 4] == 0;
    EXPECT_EQ(black, 4);
}

// Points are scaled by 0.5 and y is negated, since font units grow upwards and pixel rows
// downwards: (10, 20) becomes (5, -10).
TEST(RasterPath, BuilderMapsFontUnitsToPixelsAndClosesOnce) {
    GlyphPathBuilder b(0.5f, 0, 0);
    b.move_to(0, 0);
    b.line_to(10, 20);
    b.quad_to(20, 20, 30, 0);
    b.close();
    b.close();
    b.line_to(40, 0);  // a new contour from the last move-to
    auto path = std::move(b).finish();
    ASSERT_TRUE(path);
    using V = PixelPath::Verb;
    // The line after the close brings back a Move to the contour's start, so (0, 0) occurs twice
    // among the points. The second close adds no verb, and a Close has no points.
    EXPECT_EQ(path->verbs, (std::vector<V>{V::Move, V::Line, V::Quad, V::Close, V::Move, V::Line}));
    EXPECT_EQ(path->points, (std::vector<float>{0, 0, 5, -10, 10, -10, 15, 0, 0, 0, 20, 0}));

    // A move alone draws nothing, and one NaN coordinate spoils the whole path; both builders
    // finish without a path.
    GlyphPathBuilder one(1.0f);
    one.move_to(1, 1);
    EXPECT_FALSE(std::move(one).finish());
    GlyphPathBuilder nan(1.0f);
    nan.move_to(0, 0);
    nan.line_to(NAN, 1);
    EXPECT_FALSE(std::move(nan).finish());
}

}  // namespace
}  // namespace typeset
