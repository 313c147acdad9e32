// The rasteriser's insides: glyph masks and pixel paths, the cache's keys and entries, and the
// blending of a mask onto a pixmap. For the rasteriser's own files and its tests.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "typeset/raster.h"

namespace typeset {

// A glyph's coverage: one byte a pixel (0 none, 255 full), row-major. `left` and `top` place its
// top-left corner relative to the whole-pixel glyph origin, y downward.
struct GlyphMask {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> coverage;
};

// A filled outline in pixels.
struct PixelPath {
    enum class Verb : std::uint8_t { Move, Line, Quad, Cubic, Close };
    std::vector<Verb> verbs;
    std::vector<float> points;  // x, y pairs: 1 for Move and Line, 2 for Quad, 3 for Cubic
};

// Collects a glyph outline given in font units, y upward, as a pixel path, y downward.
class GlyphPathBuilder {
public:
    GlyphPathBuilder(float scale, float origin_x = 0, float origin_y = 0)
        : origin_x(origin_x), origin_y(origin_y), scale(scale) {}

    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float x1, float y1, float x, float y);
    void curve_to(float x1, float y1, float x2, float y2, float x, float y);
    // Closes the open contour; a second close in a row adds nothing.
    void close();

    // The path, or nothing for a path of one verb or less or with a point that is not finite.
    std::optional<PixelPath> finish() &&;

    PixelPath path;
    float origin_x;
    float origin_y;
    float scale;  // pixels per font unit

private:
    float map_x(float x) const { return x * scale + origin_x; }
    float map_y(float y) const { return origin_y - y * scale; }
    bool started_ = false;  // a segment after a close starts a new contour at the last move-to
    float start_x_ = 0, start_y_ = 0;
    void ensure_contour();
};

// Finishes an ornament or glyph path by the same rule as GlyphPathBuilder::finish.
std::optional<PixelPath> finish_path(PixelPath path);

struct GlyphMaskKey {
    Style style;
    std::uint16_t glyph = 0;
    std::uint32_t size_bits = 0;  // the f32 pixel size, by its bits
    std::uint8_t qx = 0;
    std::uint8_t qy = 0;
    bool operator==(const GlyphMaskKey&) const = default;
};

struct GlyphOutlineKey {
    std::uint16_t glyph = 0;
    Style style;
    std::uint32_t scale_bits = 0;  // the f32 pixels per font unit, by its bits
    bool operator==(const GlyphOutlineKey&) const = default;
};

struct ScaledPictureKey {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ScaledPictureKey&) const = default;
};

// A drawing at one size: its shared outline and the f32 pixels per drawing unit, by its bits.
struct DrawingMaskKey {
    const void* outline = nullptr;
    std::uint32_t scale_bits = 0;
    bool operator==(const DrawingMaskKey&) const = default;
};

struct RasterKeyHash {
    std::size_t operator()(const GlyphMaskKey& k) const noexcept;
    std::size_t operator()(const GlyphOutlineKey& k) const noexcept;
    std::size_t operator()(const ScaledPictureKey& k) const noexcept;
    std::size_t operator()(const DrawingMaskKey& k) const noexcept;
};

// A drawing rasterised once at one size: its coverage around the whole-pixel point where a placement
// puts the drawing's origin. A drawing whose mask would be too large is filled where it stands instead.
struct PreparedDrawing {
    std::shared_ptr<const GlyphMask> mask;  // empty: nothing to draw, or fill in place
    bool fill_in_place = false;
};

// The drawings of one call, shared by the caches of all its threads, so that a drawing placed on
// many pages is rasterised once per size however many threads draw them.
struct DrawingMasks {
    struct Slot {
        std::mutex mutex;
        bool made = false;
        PreparedDrawing prepared;
        std::shared_ptr<const std::vector<PathSegment>> outline;  // keeps the key's address in use
    };
    std::mutex mutex;
    std::unordered_map<DrawingMaskKey, std::unique_ptr<Slot>, RasterKeyHash> slots;
};

// The glyph rasteriser's parsed faces of one request (kept in glyphs.cpp).
struct GlyphSource;

// Entries are never removed or replaced; an empty pointer remembers that there is nothing to draw.
struct RasterCache::Entries {
    std::unordered_map<ScaledPictureKey, std::shared_ptr<const Pixmap>, RasterKeyHash> scaled_pictures;
    std::unordered_map<GlyphMaskKey, std::shared_ptr<const GlyphMask>, RasterKeyHash> glyph_masks;
    std::unordered_map<GlyphOutlineKey, std::shared_ptr<const PixelPath>, RasterKeyHash> glyph_outlines;
    std::shared_ptr<GlyphSource> glyph_source;  // made on first use
    std::shared_ptr<DrawingMasks> drawings = std::make_shared<DrawingMasks>();
};

// The largest drawing mask made, in pixels: beyond it (a drawing scaled far past the page) the drawing
// is filled in place, clipped to the page.
inline constexpr std::uint64_t kMaxDrawingMaskPixels = std::uint64_t(1) << 24;

// Glyphs up to this many pixels are drawn from cached coverage masks, larger ones as filled paths.
inline constexpr float kLargestMaskGlyph = 100.0f;

// Lays opaque black over the pixmap with the mask's coverage as alpha, in integer arithmetic.
// (ox, oy) is the whole-pixel glyph origin; pixels outside the pixmap are skipped.
void blend_glyph_mask(Pixmap& pixmap, const GlyphMask& mask, std::int32_t ox, std::int32_t oy);

}  // namespace typeset
