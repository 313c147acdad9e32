#include "pdf/pdf_picture.hh"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "pdf/pdf_out.hh"
#include "picture/codecs.hh"
#include "typeset/picture.h"

namespace typeset::pdf {

namespace {

constexpr int kPictureDeflateLevel = 6;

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

// Deflates data handed over a row at a time, so a large picture never needs all its samples at once.
class StreamDeflater {
public:
    StreamDeflater() { ok_ = deflateInit(&zs_, kPictureDeflateLevel) == Z_OK; }
    ~StreamDeflater() {
        if (ok_) deflateEnd(&zs_);
    }
    StreamDeflater(const StreamDeflater&) = delete;
    StreamDeflater& operator=(const StreamDeflater&) = delete;

    bool write(std::string_view data, bool finish) {
        if (!ok_) return false;
        zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs_.avail_in = static_cast<uInt>(data.size());
        while (true) {
            const std::size_t used = out.size();
            out.resize(used + 65536);
            zs_.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            zs_.avail_out = 65536;
            const int r = deflate(&zs_, finish ? Z_FINISH : Z_NO_FLUSH);
            out.resize(out.size() - zs_.avail_out);
            if (r == Z_STREAM_END) return true;
            if (r != Z_OK && r != Z_BUF_ERROR) return false;
            if (!finish && zs_.avail_in == 0 && zs_.avail_out != 0) return true;
        }
    }

    std::string out;

private:
    z_stream zs_{};
    bool ok_ = false;
};

// PNG row filters before deflating, as PNG itself does: each row takes the filter whose output has the
// smallest sum of magnitudes, which is what makes photographs compress. Readers undo it through the
// stream's Predictor 15.
class RowFilter {
public:
    RowFilter(std::size_t stride, std::size_t colours)
        : colours_(colours), previous_(stride, 0), candidate_(stride, '\0'), best_(stride + 1, '\0') {}

    // The filtered row: its filter type, then its bytes.
    std::string_view filter(const std::uint8_t* row) {
        const std::size_t stride = previous_.size();
        const std::uint8_t* up = previous_.data();
        std::uint64_t best_cost = UINT64_MAX;
        for (char type = 0; type < 5; ++type) {
            std::uint64_t cost = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                const int a = i >= colours_ ? row[i - colours_] : 0;
                const int b = up[i];
                const int c = i >= colours_ ? up[i - colours_] : 0;
                int predicted = 0;
                switch (type) {
                    case 1: predicted = a; break;
                    case 2: predicted = b; break;
                    case 3: predicted = (a + b) / 2; break;
                    case 4: {
                        const int p = a + b - c;
                        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                        break;
                    }
                    default: break;
                }
                const auto v = static_cast<std::uint8_t>(row[i] - predicted);
                candidate_[i] = static_cast<char>(v);
                cost += v < 128 ? v : 256 - v;
            }
            if (cost < best_cost) {
                best_cost = cost;
                best_[0] = type;
                std::copy(candidate_.begin(), candidate_.end(), best_.begin() + 1);
            }
        }
        std::copy(row, row + stride, previous_.begin());
        return best_;
    }

private:
    std::size_t colours_;
    std::vector<std::uint8_t> previous_;  // zeros above the first row
    std::string candidate_;
    std::string best_;
};

}  // namespace

std::shared_ptr<const PdfPicture> load_png(std::span<const std::uint8_t> bytes) {
    SpngContext png = spng_context();
    if (!png) return nullptr;
    spng_set_image_limits(png.get(), kMaxPictureSide, kMaxPictureSide);
    spng_set_chunk_limits(png.get(), 1u << 26, 1u << 26);
    if (spng_set_png_buffer(png.get(), bytes.data(), bytes.size()) != 0) return nullptr;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(png.get(), &ihdr) != 0) return nullptr;
    if (!picture_size_allowed(ihdr.width, ihdr.height)) return nullptr;
    auto picture = std::make_shared<PdfPicture>();
    picture->width = ihdr.width;
    picture->height = ihdr.height;
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                      ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    picture->colour_space = grey ? "DeviceGray" : "DeviceRGB";
    picture->colours = grey ? 1 : 3;

    // Each decoded row is split into colour and alpha, filtered and deflated at once.
    const std::size_t width = ihdr.width;
    const auto colours = static_cast<std::size_t>(picture->colours);
    StreamDeflater samples_out, alpha_out;
    RowFilter samples_filter(width * colours, colours), alpha_filter(width, 1);
    std::vector<std::uint8_t> samples(width * colours), alpha(width);
    bool translucent = false;
    bool written = true;
    auto take_row = [&](const std::uint8_t* rgba) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* px = rgba + x * 4;
            if (grey) {
                samples[x] = px[0];
            } else {
                std::memcpy(&samples[x * 3], px, 3);
            }
            alpha[x] = px[3];
            translucent = translucent || px[3] != 255;
        }
        written = written && samples_out.write(samples_filter.filter(samples.data()), false) &&
                  alpha_out.write(alpha_filter.filter(alpha.data()), false);
    };

    if (ihdr.interlace_method == 0) {
        if (spng_decode_image(png.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
            return nullptr;
        }
        std::vector<std::uint8_t> row(width * 4);
        std::uint32_t rows = 0;
        while (rows < ihdr.height) {
            const int r = spng_decode_row(png.get(), row.data(), row.size());
            if (r != 0 && r != SPNG_EOI) return nullptr;
            take_row(row.data());
            ++rows;
            if (r == SPNG_EOI) break;
        }
        if (rows != ihdr.height) return nullptr;
    } else {
        // Interlaced rows arrive pass by pass, so the whole picture is decoded first.
        std::size_t size = 0;
        if (spng_decoded_image_size(png.get(), SPNG_FMT_RGBA8, &size) != 0) return nullptr;
        std::vector<std::uint8_t> rgba(size);
        if (spng_decode_image(png.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return nullptr;
        for (std::uint32_t y = 0; y < ihdr.height; ++y) take_row(&rgba[std::size_t(y) * width * 4]);
    }
    if (!written || !samples_out.write({}, true) || !alpha_out.write({}, true)) return nullptr;
    picture->data = std::move(samples_out.out);
    if (translucent) picture->alpha = std::move(alpha_out.out);
    return picture;
}

std::shared_ptr<const PdfPicture> load_jpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return nullptr;
    TurboJpegDecoder tj = turbojpeg_decoder();
    if (!tj) return nullptr;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colour = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colour) != 0) {
        return nullptr;
    }
    if (width <= 0 || height <= 0 || !picture_size_allowed(std::uint64_t(width), std::uint64_t(height))) return nullptr;
    const bool cmyk = colour == TJCS_CMYK || colour == TJCS_YCCK;
    const bool grey = colour == TJCS_GRAY;

    // The file is embedded as it is, so make sure the whole of its image data decodes: at an eighth of
    // the size, which reads every coded block at a fraction of the cost. A warning counts as a failure:
    // a file cut short decodes with one (the decoder pads the missing rows), yet PDF readers reject
    // the stream and the book would print with a broken picture.
    const int small_w = (width + 7) / 8;
    const int small_h = (height + 7) / 8;
    const int format = cmyk ? TJPF_CMYK : grey ? TJPF_GRAY : TJPF_RGB;
    std::vector<unsigned char> scratch(static_cast<std::size_t>(small_w) * small_h * tjPixelSize[format] +
                                       4096);
    if (tjDecompress2(tj.get(), data, size, scratch.data(), small_w, 0, small_h, format, TJFLAG_STOPONWARNING) != 0)
        return nullptr;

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
