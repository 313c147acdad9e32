/*
 * Measures pictures from headers assembled in memory instead of stored sample files. The byte
 * builder and box helpers fill a table of label, bytes and expected size, and each entry is
 * written to a temporary file and read back through the file-reading function. The negative test
 * cuts the same entries to 11 bytes. The bundle tests take the table's third entry, the GIF, by
 * its position, so new cases must not be put before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool_support.hh"
#include "typeset/picture.h"

using namespace typeset;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a header byte by byte.
struct H {
    Bytes b;
    // A plain literal becomes a view that ends at its first zero byte, so text with zeros inside
    // must come through sig or the rest is lost.
    H& s(std::string_view text) {
        b.insert(b.end(), text.begin(), text.end());
        return *this;
    }
    H& u8(unsigned v) {
        b.push_back(std::uint8_t(v));
        return *this;
    }
    // Appends the lowest n bytes of v, least significant first, and drops the rest: le(300, 2)
    // gives 0x2C, 0x01, where be(300, 2) gives 0x01, 0x2C.
    H& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    H& be(std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    H& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    H& pad_to(std::size_t n) {
        if (b.size() < n) b.resize(n, 0);
        return *this;
    }
};

// Keeps zeros written inside the literal and drops only the implicit terminator: for "II*\0" N is
// 5 and the view has 4 bytes.
template <std::size_t N>
std::string_view sig(const char (&s)[N]) {
    return {s, N - 1};
}

// The size field counts its own 4 bytes and the 4 of the type as well as the content, so `type`
// must be four characters long. An ispe box with 12 bytes of content states 20.
H isobox(std::string_view type, const Bytes& content) {
    H h;
    h.be(8 + content.size(), 4).s(type);
    h.b.insert(h.b.end(), content.begin(), content.end());
    return h;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A JPEG XL codestream's size header for 64 x 48 in its general (not "small") form: height with
// selector 0 (9 bits of h - 1), ratio 0, then the width the same way.
Bytes jxl_codestream() {
    std::vector<int> bits;
    auto put = [&](unsigned v, int n) {
        for (int i = 0; i < n; ++i) bits.push_back((v >> i) & 1);
    };
    put(0, 1);       // not small
    put(0, 2);       // selector 0: 9 bits
    put(48 - 1, 9);  // height
    put(0, 3);       // ratio 0: width follows
    put(0, 2);
    put(64 - 1, 9);  // width
    Bytes out{0xFF, 0x0A};
    // The fields make 1 + 2 + 9 + 3 + 2 + 9 = 26 bits, so this writes four bytes; the test on i +
    // k leaves the upper six bits of the last one zero.
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (std::size_t k = 0; k < 8 && i + k < bits.size(); ++k) byte |= std::uint8_t(bits[i + k] << k);
        out.push_back(byte);
    }
    // Signature and header take 6 bytes; the zeros lift the file over the 12-byte minimum.
    out.resize(16, 0);
    return out;
}

struct Case {
    const char* format;
    Bytes bytes;
    PixelSize size;
};

std::vector<Case> header_cases() {
    std::vector<Case> c;
    // The first segment's length of 16 counts its own two bytes, so 14 more have to be stepped
    // over to reach the frame, which stores height before width.
    c.push_back({"JPEG",
                 H().u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE0).be(16, 2).s("JFIF").zeros(10)
                     .u8(0xFF).u8(0xC0).be(17, 2).u8(8).be(120, 2).be(160, 2).u8(3).zeros(9).b,
                 {160, 120}});
    c.push_back({"PNG", H().s("\x89PNG\r\n\x1a\n").be(13, 4).s("IHDR").be(640, 4).be(480, 4).u8(8).u8(2).zeros(7).b,
                 {640, 480}});
    c.push_back({"GIF", H().s("GIF89a").le(33, 2).le(44, 2).zeros(8).b, {33, 44}});
    c.push_back({"TIFF little-endian",
                 H().s(sig("II*\0")).le(8, 4).le(2, 2).le(256, 2).le(3, 2).le(1, 4).le(300, 2).zeros(2)
                     .le(257, 2).le(4, 2).le(1, 4).le(200, 4).zeros(4).b,
                 {300, 200}});
    // Height comes before width here, so entries have to be told apart by tag and not by position.
    c.push_back({"TIFF big-endian",
                 H().s(sig("MM\0*")).be(8, 4).be(2, 2).be(257, 2).be(3, 2).be(1, 4).be(20, 2).zeros(2)
                     .be(256, 2).be(3, 2).be(1, 4).be(10, 2).zeros(2).b,
                 {10, 20}});
    c.push_back({"BigTIFF",
                 H().s(sig("II+\0")).le(8, 2).le(0, 2).le(16, 8).le(2, 8)
                     .le(256, 2).le(16, 2).le(1, 8).le(70000, 8).le(257, 2).le(4, 2).le(1, 8).le(5, 8).b,
                 {70000, 5}});
    c.push_back({"WebP lossy",
                 H().s("RIFF").le(30, 4).s("WEBPVP8 ").le(18, 4).zeros(3).u8(0x9D).u8(0x01).u8(0x2A)
                     .le(400, 2).le(300, 2).zeros(4).b,
                 {400, 300}});
    // Both sizes are stored less one in 14 bits each: 99 in the low bits gives 100, and 49 above
    // it gives 50.
    c.push_back({"WebP lossless",
                 H().s("RIFF").le(30, 4).s("WEBPVP8L").le(10, 4).u8(0x2F).le((99u) | (49u << 14), 4).zeros(4).b,
                 {100, 50}});
    c.push_back({"WebP extended",
                 H().s("RIFF").le(30, 4).s("WEBPVP8X").le(10, 4).zeros(4).le(1023, 3).le(767, 3).b, {1024, 768}});
    {
        // A grid picture: the tiles' extent is larger than the primary item's own.
        Bytes ispe_tile = H().zeros(4).be(512, 4).be(512, 4).b;
        Bytes ispe_primary = H().zeros(4).be(300, 4).be(200, 4).b;
        // Associations refer to these by position counted from 1, so swapping the two would
        // exchange the tile's and the primary's extents.
        Bytes ipco = isobox("ipco", cat({isobox("ispe", ispe_tile).b, isobox("ispe", ispe_primary).b})).b;
        // item 2 (a tile) has property 1; item 1 (the primary) has properties 2 and 1 flagged essential.
        Bytes ipma = isobox("ipma", H().zeros(4).be(2, 4).be(2, 2).u8(1).u8(1).be(1, 2).u8(2).u8(0x82).u8(0x81).b).b;
        Bytes pitm = isobox("pitm", H().zeros(4).be(1, 2).b).b;
        Bytes meta = isobox("meta", cat({H().zeros(4).b, isobox("hdlr", H().zeros(20).b).b, pitm,
                                         isobox("iprp", cat({ipco, ipma})).b})).b;
        Bytes ftyp = isobox("ftyp", H().s("heic").zeros(4).s("mif1heic").b).b;
        // The primary item lists both extents, so taking the largest would give 512 x 512; the
        // expected 300 x 200 is the one it lists first.
        c.push_back({"HEIF", cat({ftyp, meta}), {300, 200}});
        // Without a primary item the largest extent stands for the picture.
        Bytes bare_meta = isobox("meta", cat({H().zeros(4).b, isobox("iprp", ipco).b})).b;
        Bytes avif_ftyp = isobox("ftyp", H().s("avif").zeros(4).s("mif1").b).b;
        c.push_back({"AVIF", cat({avif_ftyp, bare_meta}), {512, 512}});
    }
    c.push_back({"JPEG XL codestream", jxl_codestream(), {64, 48}});
    c.push_back({"JPEG XL container",
                 cat({H().be(12, 4).s("JXL \r\n\x87\n").b, isobox("ftyp", H().s("jxl ").zeros(4).s("jxl ").b).b,
                      isobox("jxlc", jxl_codestream()).b}),
                 {64, 48}});
    // A negative height marks rows stored top down; its magnitude is the size.
    c.push_back({"BMP", H().s("BM").zeros(12).le(40, 4).le(31, 4).le(uint32_t(-17), 4).zeros(8).b, {31, 17}});
    c.push_back({"BMP core header", H().s("BM").zeros(12).le(12, 4).le(9, 2).le(8, 2).zeros(4).b, {9, 8}});
    c.push_back({"PSD", H().s("8BPS").be(1, 2).zeros(6).be(3, 2).be(90, 4).be(120, 4).zeros(4).b, {120, 90}});
    // A stored 0 stands for 256, and the larger second entry is expected over the 16 x 16 one.
    c.push_back({"ICO", H().le(0, 2).le(1, 2).le(2, 2).u8(16).u8(16).zeros(14).u8(0).u8(0).zeros(14).b, {256, 256}});
    c.push_back({"Aseprite", H().le(1000, 4).le(0xA5E0, 2).le(1, 2).le(48, 2).le(32, 2).zeros(4).b, {48, 32}});
    c.push_back({"ASTC", H().s("\x13\xAB\xA1\x5C").u8(4).u8(4).u8(1).le(300, 3).le(200, 3).le(1, 3).b, {300, 200}});
    c.push_back({"PKM", H().s("PKM 10").be(0, 2).be(64, 2).be(32, 2).be(63, 2).be(31, 2).b, {63, 31}});
    c.push_back({"PVR 3", H().s("PVR\x03").zeros(20).le(128, 4).le(256, 4).zeros(8).b, {256, 128}});
    c.push_back({"PVR 2", H().le(52, 4).le(64, 4).le(32, 4).zeros(32).s("PVR!").zeros(4).b, {32, 64}});
    // The window's bounds are inclusive, so 0 to 99 is 100 pixels. The channels attribute before
    // it has to be skipped by its stated length of 1.
    c.push_back({"OpenEXR",
                 H().s("\x76\x2F\x31\x01").le(2, 4).s(sig("channels\0chlist\0")).le(1, 4).u8(0)
                     .s(sig("dataWindow\0box2i\0")).le(16, 4).le(0, 4).le(0, 4).le(99, 4).le(49, 4).u8(0).b,
                 {100, 50}});
    c.push_back({"Radiance HDR", H().s("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 480 +X 640\n").b, {640, 480}});
    c.push_back({"DDS", H().s("DDS ").le(124, 4).le(7, 4).le(256, 4).le(512, 4).zeros(8).b, {512, 256}});
    c.push_back({"KTX2", H().s("\xABKTX 20\xBB\r\n\x1A\n").le(37, 4).le(1, 4).le(64, 4).le(16, 4).zeros(8).b, {64, 16}});
    c.push_back({"QOI", H().s("qoif").be(7, 4).be(9, 4).u8(4).u8(0).b, {7, 9}});
    c.push_back({"farbfeld", H().s("farbfeld").be(5, 4).be(6, 4).b, {5, 6}});
    c.push_back({"PNM with a comment", H().s("P6\n# made by hand\n 12  34\n255\n").b, {12, 34}});
    c.push_back({"PBM", H().s("P1 3 2 1 0 1 0 1 0").b, {3, 2}});
    c.push_back({"VTF", H().s(sig("VTF\0")).le(7, 4).le(2, 4).le(80, 4).le(128, 2).le(64, 2).zeros(8).b, {128, 64}});
    // The 3-byte chunk is followed by a pad byte, so the reader has to advance 4 bytes to find
    // BMHD.
    c.push_back({"IFF ILBM",
                 H().s("FORM").be(60, 4).s("ILBM").s("ANNO").be(3, 4).s("abc").u8(0)
                     .s("BMHD").be(20, 4).be(320, 2).be(200, 2).zeros(16).b,
                 {320, 200}});
    c.push_back({"TGA", H().u8(0).u8(0).u8(2).zeros(9).le(40, 2).le(30, 2).u8(24).u8(0).b, {40, 30}});
    return c;
}

using tooltest::TempDir;

// Replaces a file already there, which the test of remembered names relies on. The stream is a
// temporary, closed at the end of its statement, so the reader finds the bytes written.
void write(const fs::path& p, const Bytes& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The size of `bytes` as the book reads it: from a file.
std::optional<PixelSize> size_of(const Bytes& bytes) {
    TempDir dir;
    write(dir.path() / "picture", bytes);
    return read_picture_size_file(dir.path() / "picture");
}

}  // namespace

TEST(PictureSize, ReadsEveryFormatFromItsHeader) {
    for (const Case& c : header_cases()) {
        auto size = size_of(c.bytes);
        ASSERT_TRUE(size) << c.format;
        EXPECT_EQ(*size, c.size) << c.format;
    }
}

TEST(PictureSize, FilesUnderTwelveBytesAndBrokenHeadersHaveNoSize) {
    for (const Case& c : header_cases()) {
        // GIF's sizes lie in bytes 6 to 9, inside these 11, and still no size may come back: the
        // length alone decides.
        Bytes head(c.bytes.begin(), c.bytes.begin() + std::min<std::size_t>(11, c.bytes.size()));
        EXPECT_FALSE(size_of(head)) << c.format;
    }
    // Each of these is at least 12 bytes long, so the content has to be refused and not the
    // length.
    const Bytes broken[] = {
        H().s("GIF89a").le(0, 2).le(5, 2).zeros(8).b,                                  // zero width
        H().s("\x89PNG\r\n\x1a\n").be(13, 4).s("IHDX").be(6, 4).be(4, 4).b,          // no IHDR
        H().u8(0xFF).u8(0xD8).u8(0xFF).u8(0xDA).be(4, 2).zeros(10).b,                  // data before any frame
        H().s(sig("II*\0")).le(0xFFFFFF, 4).zeros(8).b,                                // IFD past the end
        H().s("hello, world, this is text").b,                                         // nothing
        H().u8(0).u8(0).u8(7).zeros(9).le(40, 2).le(30, 2).u8(24).u8(0).b,             // TGA of an unknown type
    };
    for (const Bytes& b : broken) EXPECT_FALSE(size_of(b));
}

TEST(PictureSize, ProbesPlainNamesInTheBundleOnce) {
    TempDir bundle;
    fs::path images = bundle.path() / "images";
    Bytes gif = header_cases()[2].bytes;
    write(images / "a.gif", gif);
    write(images / "short.png", Bytes(11, 0x89));
    // A readable picture, so its absence from the result shows that the name with .. was turned
    // down.
    write(bundle.path() / "outside.gif", gif);
    fs::create_directories(images / "folder.png");

    // One good name given twice, and names that must add nothing. The last has six characters
    // ending in a zero byte, which a C file call would open as a.gif.
    std::vector<std::string> names{"a.gif", "a.gif", "", "short.png", "missing.png", "folder.png", "../outside.gif",
                                   "images/a.gif", "..", std::string("a.gif\0", 6)};
    EXPECT_TRUE(picture_sizes(names, std::nullopt).empty());
    PictureSizes sizes = picture_sizes(names, bundle.path());
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes["a.gif"].width, 33);
    EXPECT_EQ(sizes["a.gif"].height, 44);

    // A name already measured keeps its entry even when the file changes.
    write(images / "a.gif", H().s("GIF89a").le(1, 2).le(1, 2).zeros(8).b);
    probe_picture(bundle.path(), "a.gif", sizes);
    EXPECT_EQ(sizes["a.gif"].width, 33);
}

// A received folder may hold links: the book never reads through one, as a picture or as the images folder.
TEST(PictureSize, LinksInTheBundleAreUnreadable) {
    TempDir outside, bundle, linked_bundle;
    Bytes gif = header_cases()[2].bytes;
    write(outside.path() / "private.gif", gif);
    write(bundle.path() / "images" / "plain.gif", gif);
    // The target is a valid picture, so the link itself has to be the reason for refusing it.
    fs::create_symlink(outside.path() / "private.gif", bundle.path() / "images" / "link.gif");
    // Here the images folder is the link and private.gif inside it is an ordinary file, so
    // checking the last part of the path would not be enough.
    fs::create_directory_symlink(outside.path(), linked_bundle.path() / "images");

    PictureSizes sizes = picture_sizes({"plain.gif", "link.gif"}, bundle.path());
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_TRUE(sizes.count("plain.gif"));
    EXPECT_FALSE(bundle_image_path(bundle.path(), "link.gif"));
    EXPECT_FALSE(bundle_image_path(linked_bundle.path(), "private.gif"));
    EXPECT_TRUE(picture_sizes({"private.gif"}, linked_bundle.path()).empty());
}
