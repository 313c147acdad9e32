/*
 * Checks that encoded PNG and JPEG bytes turn into the expected RGBA pixels, or are refused. The
 * two helpers build small images in memory with libspng and TurboJPEG, so most tests pass their
 * result straight to decode_picture and compare a few known pixels. PNG results are compared
 * exactly, while JPEG colours get a small tolerance because the format is lossy. The refusal cases
 * use malformed or truncated bytes, formats that are not drawn, and sizes around the limits.
 */
#include <gtest/gtest.h>

#include <spng.h>
#include <turbojpeg.h>

#include <fstream>
#include <vector>

#include "tool_support.hh"
#include "typeset/picture.h"

using namespace typeset;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes rows packed as PNG stores them, without filter bytes: samples under 8 bits share bytes,
// each row starts on a new byte, and 16-bit samples come high byte first. A failed encode is
// recorded as a test failure here, not in the caller.
Bytes encode_png(std::uint32_t w, std::uint32_t h, std::uint8_t color_type, std::uint8_t depth, const Bytes& rows) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = w;
    ihdr.height = h;
    ihdr.color_type = color_type;
    ihdr.bit_depth = depth;
    spng_set_ihdr(ctx, &ihdr);
    // An indexed PNG must carry a palette. Entry 0 stays black from the zero initialisation and
    // entry 1 is red, enough for pixel indices 0 and 1.
    if (color_type == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte plte{};
        plte.n_entries = 2;
        plte.entries[1] = {255, 0, 0, 0};
        spng_set_plte(ctx, &plte);
    }
    // SPNG_FMT_PNG expects 16-bit samples in host byte order, whereas SPNG_FMT_RAW takes them
    // big-endian, which is how the tests write them.
    int fmt = depth == 16 ? SPNG_FMT_RAW : SPNG_FMT_PNG;
    int err = spng_encode_image(ctx, rows.data(), rows.size(), fmt, SPNG_ENCODE_FINALIZE);
    EXPECT_EQ(err, 0) << spng_strerror(err);
    size_t len = 0;
    // The caller owns the returned buffer, so it is copied into the vector and then released with
    // free.
    auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    Bytes out(buf, buf + len);
    free(buf);
    spng_ctx_free(ctx);
    return out;
}

// The pitch of 0 means tightly packed rows. Quality 100 and 4:4:4 sampling keep colours close
// enough for the narrow tolerances used below.
Bytes encode_jpeg(int w, int h, bool grey, const Bytes& pixels) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    int err = tjCompress2(tj, pixels.data(), w, 0, h, grey ? TJPF_GRAY : TJPF_RGB, &buf, &len,
                          grey ? TJSAMP_GRAY : TJSAMP_444, 100, 0);
    EXPECT_EQ(err, 0) << tjGetErrorStr2(tj);
    Bytes out(buf, buf + len);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

}  // namespace

TEST(PictureDecode, RowConversions) {
    EXPECT_EQ(grey_to_rgba(Bytes{7, 200}), (Bytes{7, 7, 7, 255, 200, 200, 200, 255}));
    // Five bytes hold one whole RGB pixel; the leftover 4 and 5 are dropped rather than padded.
    EXPECT_EQ(rgb_to_rgba(Bytes{1, 2, 3, 4, 5}), (Bytes{1, 2, 3, 255}));
    EXPECT_TRUE(rgb_to_rgba(Bytes{}).empty());
}

TEST(PictureDecode, Png) {
    auto rgb = decode_picture(encode_png(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, {10, 20, 30, 40, 50, 60}));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->width, 2u);
    EXPECT_EQ(rgb->height, 1u);
    EXPECT_EQ(rgb->pixels, (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));

    auto rgba = decode_picture(
        encode_png(3, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, {200, 100, 50, 0, 200, 100, 50, 255, 255, 128, 0, 128}));
    ASSERT_TRUE(rgba);
    // Colours come out premultiplied by alpha: at alpha 128, green 128 becomes 128 × 128 / 255 ≈
    // 64, and at alpha 0 the colour is cleared to zero.
    EXPECT_EQ(rgba->pixels, (Bytes{0, 0, 0, 0, 200, 100, 50, 255, 128, 64, 0, 128}));

    auto grey = decode_picture(encode_png(1, 2, SPNG_COLOR_TYPE_GRAYSCALE, 8, {9, 250}));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->pixels, (Bytes{9, 9, 9, 255, 250, 250, 250, 255}));

    EXPECT_FALSE(decode_picture(encode_png(2, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 1})));
    EXPECT_FALSE(decode_picture(encode_png(1, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {9, 9})));
}

// Other sample depths become whole RGBA pixels, so every decoded picture has width × height × 4 bytes.
TEST(PictureDecode, PngOfOtherDepths) {
    auto wide = decode_picture(encode_png(1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 16, {0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03}));
    ASSERT_TRUE(wide);
    // The high byte of each 16-bit sample is kept, so 0xAB01 becomes 0xAB.
    EXPECT_EQ(wide->pixels, (Bytes{0xAB, 0xCD, 0xEF, 255}));

    // Three pixels use the top three bits of each row's byte: 101 gives white, black, white and
    // 010 the reverse. The rest is padding that must not become pixels.
    auto bits = decode_picture(encode_png(3, 2, SPNG_COLOR_TYPE_GRAYSCALE, 1, {0b10100000, 0b01000000}));
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->pixels, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255,  //
                                   0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}));

    auto two = decode_picture(encode_png(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 2, {0b01110000}));
    ASSERT_TRUE(two);
    // Two-bit samples scale by 85 to fill 0 to 255: 01 gives 85 and 11 gives 255.
    EXPECT_EQ(two->pixels, (Bytes{85, 85, 85, 255, 255, 255, 255, 255}));
}

TEST(PictureDecode, Jpeg) {
    Bytes grey_pixels(100, 128);
    auto grey = decode_picture(encode_jpeg(10, 10, true, grey_pixels));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->width, 10u);
    ASSERT_EQ(grey->pixels.size(), 400u);
    for (std::size_t i = 0; i < 400; i += 4) {
        EXPECT_NEAR(grey->pixels[i], 128, 2);
        EXPECT_EQ(grey->pixels[i], grey->pixels[i + 1]);
        EXPECT_EQ(grey->pixels[i], grey->pixels[i + 2]);
        EXPECT_EQ(grey->pixels[i + 3], 255);
    }

    Bytes colour_pixels;
    for (int i = 0; i < 16; ++i) colour_pixels.insert(colour_pixels.end(), {200, 40, 90});
    auto colour = decode_picture(encode_jpeg(4, 4, false, colour_pixels));
    ASSERT_TRUE(colour);
    ASSERT_EQ(colour->pixels.size(), 64u);
    EXPECT_NEAR(colour->pixels[0], 200, 3);
    EXPECT_NEAR(colour->pixels[1], 40, 3);
    EXPECT_NEAR(colour->pixels[2], 90, 3);
    EXPECT_EQ(colour->pixels[3], 255);
}

TEST(PictureDecode, RefusesWhatItCannotDraw) {
    EXPECT_FALSE(decode_picture(Bytes{}));
    EXPECT_FALSE(decode_picture(Bytes{0xFF}));
    EXPECT_FALSE(decode_picture(Bytes{0xFF, 0xD9, 0, 0, 0, 0}));
    EXPECT_FALSE(decode_picture(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}));
    EXPECT_FALSE(decode_picture(Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}));

    Bytes jpeg = encode_jpeg(10, 10, true, Bytes(100, 50));
    EXPECT_FALSE(decode_picture(Bytes(jpeg.begin(), jpeg.begin() + 40)));  // cut inside its header
    Bytes png = encode_png(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, Bytes(6, 1));
    // The closing IEND chunk takes 12 bytes, so dropping 20 also removes the IDAT checksum and the
    // last 4 bytes of compressed data.
    EXPECT_FALSE(decode_picture(Bytes(png.begin(), png.end() - 20)));  // cut inside its data
}

// Headers that claim more than the largest side are refused before any pixel buffer exists.
TEST(PictureDecode, RefusesOversizedHeaders) {
    EXPECT_FALSE(decode_picture(encode_jpeg(int(kMaxPictureSide) + 1, 1, true, Bytes(kMaxPictureSide + 1, 0))));
    EXPECT_FALSE(decode_picture(encode_png(kMaxPictureSide + 1, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8,
                                           Bytes(kMaxPictureSide + 1, 0))));
    // The side limit is inclusive: a width of exactly kMaxPictureSide still decodes.
    EXPECT_TRUE(decode_picture(encode_jpeg(int(kMaxPictureSide), 1, true, Bytes(kMaxPictureSide, 0))));
    // Sides within the limit but more pixels in all than a picture may have: the PDF refuses such a
    // picture too, so the preview and the print agree.
    const std::uint32_t over = std::uint32_t(kMaxPicturePixels / kMaxPictureSide) + 1;
    EXPECT_FALSE(decode_picture(
        encode_jpeg(int(kMaxPictureSide), int(over), true, Bytes(std::size_t(kMaxPictureSide) * over, 0))));

    // A PNG header claiming 100000 × 100000 pixels, with a valid checksum but no data behind it.
    Bytes png = encode_png(1, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0});
    // Width sits at offset 16, after the 8-byte signature and the chunk's length and type, and
    // height at 20. Both are big-endian: 0x000186A0 is 100000.
    for (int i : {16, 20}) {
        png[i] = 0, png[i + 1] = 0x01, png[i + 2] = 0x86, png[i + 3] = 0xA0;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    // The chunk checksum covers the 4 type bytes and 13 data bytes, offsets 12 to 28, but not the
    // length. It must be recomputed after the edit, or the picture could be refused for a bad
    // checksum instead of its size.
    for (int i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    for (int k = 0; k < 4; ++k) png[29 + k] = std::uint8_t(crc >> (24 - 8 * k));
    EXPECT_FALSE(decode_picture(png));
    tooltest::TempDir dir;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the size is read back.
    std::ofstream(dir.path() / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // Reading the size reports what the header claims, even for a picture that decode_picture
    // refuses.
    auto size = read_picture_size_file(dir.path() / "huge.png");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 100000u);
}
