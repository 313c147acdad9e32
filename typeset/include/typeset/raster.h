// Page rasterising: one laid-out page into a PNG image for the on-screen preview. Pictures keep their
// colours; text, rules, frames and ornaments are opaque black on an opaque white page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "typeset/font.h"
#include "typeset/page.h"
#include "typeset/picture.h"
#include "typeset/result.h"

namespace typeset {

// Premultiplied 8-bit pixels, rows top to bottom, 4 × width bytes a row, in the 2D rasteriser's own
// 32-bit layout (alpha in the top byte of a native-endian word: B, G, R, A in memory on x86).
struct Pixmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// The byte of a pixel that holds alpha.
int pixmap_alpha_index();

// What one preview request shares between its pages: glyph masks and outlines, scaled pictures and
// rasterised drawings, each made once. Its entries are the rasteriser's own (raster/cache.hh).
struct RasterCache {
    RasterCache();
    ~RasterCache();
    RasterCache(RasterCache&&) noexcept;
    RasterCache& operator=(RasterCache&&) noexcept;

    // A cache for another thread of the same request: it keeps glyphs and pictures of its own but
    // shares the rasterised drawings, which are the costly ones to make twice.
    RasterCache sibling() const;

    struct Entries;
    std::unique_ptr<Entries> entries;
};

// Picture name to its decoded pixels, filled before the first page is drawn.
using DecodedPictures = std::unordered_map<std::string, DecodedPicture>;

// The largest page and scaled picture drawn, so that no page size or ppi can exhaust memory:
// the image surface's own side limit, and 2^27 pixels (512 MiB) in all. Source pictures have their
// own, smaller limits (kMaxPictureSide, kMaxPicturePixels).
inline constexpr std::uint64_t kMaxSurfaceSide = 32767;
inline constexpr std::uint64_t kMaxSurfacePixels = std::uint64_t(1) << 27;

// Draws the page of `width` × `height` points at `ppi` and returns the PNG file's bytes. Fails only
// when the page is too large to draw ("a page of WxH cannot be drawn") or the PNG cannot be encoded.
Result<std::vector<std::uint8_t>> rasterize_page(const Page& page, const FaceSet& faces, double width,
                                                 double height, double ppi, const DecodedPictures& pictures,
                                                 RasterCache& cache);

// Only the pixels: the same drawing without the PNG step.
Result<Pixmap> draw_page(const Page& page, const FaceSet& faces, double width, double height, double ppi,
                         const DecodedPictures& pictures, RasterCache& cache);

// PNG, 8-bit RGBA, straight alpha.
Result<std::vector<std::uint8_t>> encode_png(const Pixmap& pixmap);

}  // namespace typeset
