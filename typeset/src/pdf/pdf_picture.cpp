#include "pdf/pdf_picture.hh"

#include <spng.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include "pdf/pdf_out.hh"

namespace typeset::pdf {

namespace {

// A picture for print is a few thousand pixels a side; far larger ones are refused rather than
// letting a damaged header ask for gigabytes.
constexpr std::uint64_t kMaxPixels = 1ull << 26;
constexpr std::uint32_t kMaxSide = 1u << 15;
constexpr int kPictureDeflateLevel = 6;

struct SpngCtx {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngCtx() { spng_ctx_free(ctx); }
};

struct TjHandle {
    tjhandle handle = tjInitDecompress();
    ~TjHandle() {
        if (handle) tjDestroy(handle);
    }
};

// Adobe's APP14 marker says CMYK samples are stored inverted.
bool has_adobe_marker(std::span<const std::uint8_t> b) {
    std::size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data or end: no more headers
        const std::size_t length = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
        if (length < 2) break;
        if (marker == 0xEE && length >= 7 && i + 9 <= b.size() && std::memcmp(&b[i + 4], "Adobe", 5) == 0) {
            return true;
        }
        i += 2 + length;
    }
    return false;
}

}  // namespace

std::shared_ptr<const PdfPicture> load_png(std::span<const std::uint8_t> bytes) {
    SpngCtx png;
    if (!png.ctx) return nullptr;
    spng_set_image_limits(png.ctx, kMaxSide, kMaxSide);
    spng_set_chunk_limits(png.ctx, 1u << 26, 1u << 26);
    if (spng_set_png_buffer(png.ctx, bytes.data(), bytes.size()) != 0) return nullptr;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(png.ctx, &ihdr) != 0) return nullptr;
    if (ihdr.width == 0 || ihdr.height == 0 ||
        static_cast<std::uint64_t>(ihdr.width) * ihdr.height > kMaxPixels) {
        return nullptr;
    }
    std::size_t size = 0;
    if (spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &size) != 0) return nullptr;
    std::vector<std::uint8_t> rgba(size);
    if (spng_decode_image(png.ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
        return nullptr;
    }

    auto picture = std::make_shared<PdfPicture>();
    picture->width = ihdr.width;
    picture->height = ihdr.height;
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                      ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    picture->colour_space = grey ? "DeviceGray" : "DeviceRGB";
    const std::size_t pixels = static_cast<std::size_t>(ihdr.width) * ihdr.height;
    std::string samples;
    samples.reserve(pixels * (grey ? 1 : 3));
    std::string alpha(pixels, '\0');
    bool translucent = false;
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* px = &rgba[p * 4];
        if (grey) {
            samples.push_back(static_cast<char>(px[0]));
        } else {
            samples.append(reinterpret_cast<const char*>(px), 3);
        }
        alpha[p] = static_cast<char>(px[3]);
        translucent = translucent || px[3] != 255;
    }
    Deflater deflater(kPictureDeflateLevel);
    if (!deflater.compress(samples, picture->data)) return nullptr;
    if (translucent && !deflater.compress(alpha, picture->alpha)) return nullptr;
    return picture;
}

std::shared_ptr<const PdfPicture> load_jpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return nullptr;
    TjHandle tj;
    if (!tj.handle) return nullptr;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colour = 0;
    if (tjDecompressHeader3(tj.handle, data, size, &width, &height, &subsampling, &colour) != 0) {
        return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;
    const bool cmyk = colour == TJCS_CMYK || colour == TJCS_YCCK;
    const bool grey = colour == TJCS_GRAY;

    // The file is embedded as it is, so make sure its image data decodes: at an eighth of the size,
    // which reads every coded block at a fraction of the cost. Warnings (a short tail) are tolerated.
    const int small_w = (width + 7) / 8;
    const int small_h = (height + 7) / 8;
    const int format = cmyk ? TJPF_CMYK : grey ? TJPF_GRAY : TJPF_RGB;
    std::vector<unsigned char> scratch(static_cast<std::size_t>(small_w) * small_h * tjPixelSize[format] +
                                       4096);
    if (tjDecompress2(tj.handle, data, size, scratch.data(), small_w, 0, small_h, format, 0) != 0 &&
        tjGetErrorCode(tj.handle) != TJERR_WARNING) {
        return nullptr;
    }

    auto picture = std::make_shared<PdfPicture>();
    picture->width = static_cast<std::uint32_t>(width);
    picture->height = static_cast<std::uint32_t>(height);
    picture->colour_space = cmyk ? "DeviceCMYK" : grey ? "DeviceGray" : "DeviceRGB";
    picture->jpeg = true;
    picture->invert_cmyk = cmyk && has_adobe_marker(bytes);
    picture->data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return picture;
}

}  // namespace typeset::pdf
