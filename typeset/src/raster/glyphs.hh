// Glyph masks and outlines through the request's cache.
#pragma once

#include "raster/cache.hh"

namespace typeset {

// The mask of `glyph` at pixel size `px`, shifted by (qx, qy) quarter pixels; empty when the glyph has
// no outline. Made once per key and remembered in the cache.
std::shared_ptr<const GlyphMask> glyph_mask(RasterCache& cache, const Face& face, const Style& style,
                                            std::uint16_t glyph, float px, std::uint8_t qx, std::uint8_t qy);

// The outline of `glyph` in pixels relative to its origin at `scale` pixels per font unit; empty when
// the outline is missing or empty.
std::shared_ptr<const PixelPath> glyph_outline(RasterCache& cache, const Face& face, const Style& style,
                                               std::uint16_t glyph, float scale);

}  // namespace typeset
