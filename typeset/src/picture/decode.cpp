// Pixels for the preview: JPEG through TurboJPEG, PNG through libspng, both to premultiplied RGBA.
#include "picture/codecs.hh"
#include "typeset/picture.h"

namespace typeset {
namespace {

// Ancillary PNG chunks are skipped past this size, so a hostile file cannot make the decoder hold
// large text or profile chunks.
constexpr std::size_t kMaxPngChunkBytes = 1 << 24;
constexpr std::size_t kMaxPngCacheBytes = 1 << 26;

std::optional<DecodedPicture> decode_jpeg(std::span<const std::uint8_t> bytes) {
    TurboJpegDecoder tj = turbojpeg_decoder();
    if (!tj) return std::nullopt;
    // TurboJPEG reports errors by return value; its error manager jumps back instead of exiting.
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp,
                            &colorspace) != 0)
        return std::nullopt;
    if (w <= 0 || h <= 0 || !picture_size_allowed(std::uint64_t(w), std::uint64_t(h))) return std::nullopt;
    int samples;
    int format;
    if (colorspace == TJCS_GRAY) {
        samples = 1, format = TJPF_GRAY;
    } else if (colorspace == TJCS_RGB || colorspace == TJCS_YCbCr) {
        samples = 3, format = TJPF_RGB;
    } else {
        return std::nullopt;  // four-sample CMYK and YCCK pictures are not drawn
    }
    std::size_t count = std::size_t(w) * std::size_t(h);
    std::vector<std::uint8_t> buffer(count * std::size_t(samples));
    // Scan limits keep a crafted progressive file from taking unbounded time.
    if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), buffer.data(), w, 0, h, format,
                      TJFLAG_LIMITSCANS) != 0)
        return std::nullopt;
    DecodedPicture out;
    out.width = std::uint32_t(w);
    out.height = std::uint32_t(h);
    out.pixels = samples == 1 ? grey_to_rgba(buffer) : rgb_to_rgba(buffer);
    return out;
}

// Multiplies each colour sample by its pixel's alpha, rounding to nearest.
void premultiply(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) rgba[i + std::size_t(k)] = std::uint8_t((rgba[i + std::size_t(k)] * a + 127) / 255);
    }
}

// 8-bit samples from rows of any stored depth: 16-bit samples keep their high byte (stored first),
// and 1-, 2- and 4-bit grey levels are stretched to 0..255.
std::vector<std::uint8_t> to_8bit(const std::uint8_t* data, std::size_t row_bytes, std::uint32_t width,
                                  std::uint32_t height, unsigned channels, unsigned depth) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(width) * height * channels);
    std::size_t per_row = std::size_t(width) * channels;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + std::size_t(y) * row_bytes;
        if (depth == 16) {
            for (std::size_t i = 0; i < per_row; ++i) out.push_back(row[2 * i]);
        } else {
            unsigned max = (1u << depth) - 1, per_byte = 8 / depth;
            for (std::size_t i = 0; i < per_row; ++i) {
                unsigned shift = 8 - depth * unsigned(i % per_byte + 1);
                unsigned v = (row[i / per_byte] >> shift) & max;
                out.push_back(std::uint8_t(v * 255 / max));
            }
        }
    }
    return out;
}

std::optional<DecodedPicture> decode_png(std::span<const std::uint8_t> bytes) {
    SpngContext ctx = spng_context();
    if (!ctx) return std::nullopt;
    spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide);
    spng_set_chunk_limits(ctx.get(), kMaxPngChunkBytes, kMaxPngCacheBytes);
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
    if (!picture_size_allowed(ihdr.width, ihdr.height)) return std::nullopt;
    unsigned channels;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: channels = 1; break;
        case SPNG_COLOR_TYPE_TRUECOLOR: channels = 3; break;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels = 4; break;
        default: return std::nullopt;  // palette and grey with alpha are not drawn
    }
    // Samples as stored: no palette expansion, no depth change, alpha neither added nor removed.
    const int fmt = SPNG_FMT_RAW;
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), fmt, &size) != 0 || ihdr.height == 0) return std::nullopt;
    std::vector<std::uint8_t> buffer(size, 0);
    if (spng_decode_image(ctx.get(), buffer.data(), buffer.size(), fmt, 0) != 0) return std::nullopt;
    std::size_t row_bytes = size / ihdr.height;
    std::vector<std::uint8_t> samples;
    if (ihdr.bit_depth == 8) {
        samples.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(row_bytes * ihdr.height));
    } else {
        samples = to_8bit(buffer.data(), row_bytes, ihdr.width, ihdr.height, channels, ihdr.bit_depth);
    }
    DecodedPicture out;
    out.width = ihdr.width;
    out.height = ihdr.height;
    if (channels == 4) {
        premultiply(samples);
        out.pixels = std::move(samples);
    } else if (channels == 3) {
        out.pixels = rgb_to_rgba(samples);
    } else {
        out.pixels = grey_to_rgba(samples);
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> grey_to_rgba(std::span<const std::uint8_t> grey) {
    std::vector<std::uint8_t> out(grey.size() * 4);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = grey[i];
        out[4 * i + 3] = 255;
    }
    return out;
}

std::vector<std::uint8_t> rgb_to_rgba(std::span<const std::uint8_t> rgb) {
    std::size_t n = rgb.size() / 3;
    std::vector<std::uint8_t> out(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        out[4 * i] = rgb[3 * i];
        out[4 * i + 1] = rgb[3 * i + 1];
        out[4 * i + 2] = rgb[3 * i + 2];
        out[4 * i + 3] = 255;
    }
    return out;
}

std::optional<DecodedPicture> decode_picture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return decode_jpeg(bytes);
    return decode_png(bytes);
}

}  // namespace typeset
