// Page pixels to a PNG file: 8-bit RGBA with straight alpha, converted and encoded a row at a time.
#include <cstdlib>
#include <memory>

#include "picture/codecs.hh"
#include "typeset/raster.h"

namespace typeset {
namespace {

Error encoder_error(int code) { return Error{std::string("the page could not be encoded: ") + spng_strerror(code)}; }

// One row of premultiplied pixmap pixels to straight RGBA.
void straight_rgba_row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
    const int ai = pixmap_alpha_index();
    const int ri = ai == 3 ? 2 : 1, gi = ai == 3 ? 1 : 2, bi = ai == 3 ? 0 : 3;
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned a = in[ai];
        if (a == 255) {
            out[0] = in[ri];
            out[1] = in[gi];
            out[2] = in[bi];
        } else if (a == 0) {
            out[0] = out[1] = out[2] = 0;
        } else {
            // Divided back from premultiplied, rounded to nearest.
            out[0] = std::uint8_t(std::min(255u, (in[ri] * 255u + a / 2) / a));
            out[1] = std::uint8_t(std::min(255u, (in[gi] * 255u + a / 2) / a));
            out[2] = std::uint8_t(std::min(255u, (in[bi] * 255u + a / 2) / a));
        }
        out[3] = std::uint8_t(a);
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const Pixmap& pixmap) {
    SpngContext ctx = spng_context(SPNG_CTX_ENCODER);
    if (!ctx) throw std::bad_alloc();
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Pages are mostly white with black text: unfiltered rows at the fastest deflate level give files
    // a third smaller than the encoder's adaptive filters, in a fifth of the time.
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr ihdr{};
    ihdr.width = pixmap.width;
    ihdr.height = pixmap.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return encoder_error(rc);
    if (int rc = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
        return encoder_error(rc);

    const std::size_t stride = std::size_t(pixmap.width) * 4;
    std::vector<std::uint8_t> row(stride);
    for (std::uint32_t y = 0; y < pixmap.height; ++y) {
        straight_rgba_row(pixmap.bytes.data() + y * stride, row.data(), pixmap.width);
        const int rc = spng_encode_row(ctx.get(), row.data(), row.size());
        if (rc == SPNG_EOI) break;
        if (rc) return encoder_error(rc);
    }
    std::size_t length = 0;
    int rc = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &rc);
    if (!buffer) return encoder_error(rc);
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    std::free(buffer);
    return png;
}

}  // namespace typeset
