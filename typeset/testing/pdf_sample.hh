// A small two-page book for the developer tool, the tests and the benchmark: text in two faces, a
// picture with alpha, a photograph, a rule, a frame, an ornament and a link. Test support: it is
// not part of the shipped library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/font.h"
#include "typeset/page.h"

namespace typeset::pdf_sample {

// A PNG of 8-bit RGBA pixels, rows top to bottom.
std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, unsigned width, unsigned height);
// A PNG stored exactly as given: colour type, bit depth, interlacing and palette (RGB triples).
std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& data, unsigned width, unsigned height,
                                     std::uint8_t colour_type, std::uint8_t depth, bool interlaced = false,
                                     const std::vector<std::uint8_t>& palette = {});
// A gradient PNG whose alpha falls from opaque to clear across the picture.
std::vector<std::uint8_t> png_with_alpha(unsigned width, unsigned height);
// A colourful baseline JPEG.
std::vector<std::uint8_t> jpeg(unsigned width, unsigned height);

// The text shaped in the style's face, as a run with its baseline origin at (x, y).
GlyphRun glyph_run(const FaceSet& faces, const std::string& text, const Style& style, double size, double x,
                   double y);

inline constexpr const char* kPngName = "alpha.png";
inline constexpr const char* kJpegName = "photo.jpg";
inline constexpr const char* kLinkText = "the writer\u2019s own site";
inline constexpr const char* kLinkHref = "https://example.com/tessalind?page=1&view=full";

// Two 5.5 by 8.5 inch pages; `faces` holds the roman and the italic Body faces.
std::vector<Page> sample_pages(const FaceSet& faces);

}  // namespace typeset::pdf_sample
