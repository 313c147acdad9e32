// Pixel sizes from picture headers alone. Each format is recognised by its signature, in a fixed
// order, TGA last because its header has no signature of its own. No pixel data is read.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "picture/source.hh"
#include "typeset/picture.h"

namespace typeset {
namespace {

using Size = std::optional<PixelSize>;

// The first bytes every format is judged by; a shorter file has no size.
constexpr std::size_t kSignatureBytes = 12;
// How far the formats with a variable header (EXR, HDR, HEIF boxes, JPEG markers) are followed.
constexpr std::uint64_t kMaxHeaderScan = 1 << 20;

// The length comes from the array, less the closing NUL, so signatures with NUL bytes inside keep
// them: "MM\0*" gives 4 bytes where a strlen would stop at 2.
template <std::size_t N>
constexpr std::string_view sig(const char (&s)[N]) {
    return {s, N - 1};
}

// The one gate for results: a zero side, or one beyond 32 bits, is no size. It takes 64-bit values
// so that callers can add, multiply or widen first and leave the range check to this place.
Size sized(std::uint64_t w, std::uint64_t h) {
    if (w == 0 || h == 0 || w > UINT32_MAX || h > UINT32_MAX) return std::nullopt;
    return PixelSize{std::uint32_t(w), std::uint32_t(h)};
}

// The length test comes before the comparison, so a short head is a mismatch and not an overread.
// read_size passes 12 bytes, so offset and signature together must fit in 12, as "WEBP" at 8 just
// does.
bool starts(const Bytes& head, std::string_view sig, std::size_t at = 0) {
    return head.size() >= at + sig.size() && std::memcmp(head.data() + at, sig.data(), sig.size()) == 0;
}

// Walks the segments after the two-byte start marker until a frame header gives the size. A byte
// other than 0xFF where a marker is due ends the search without a size.
Size jpeg(Source& src) {
    std::uint64_t pos = 2;
    // Metadata may fill many segments of up to 64 KiB before the frame header, so this scan goes
    // 16 times further than the shared limit. The guard also caps the number of markers.
    for (int guard = 0; guard < 100000 && pos < kMaxHeaderScan * 16; ++guard) {
        auto b = src.u8(pos);
        if (!b) return std::nullopt;
        if (*b != 0xFF) return std::nullopt;
        std::uint64_t at = pos + 1;
        std::optional<std::uint8_t> marker;
        while ((marker = src.u8(at)) && *marker == 0xFF) ++at;  // fill bytes
        if (!marker) return std::nullopt;
        std::uint8_t m = *marker;
        pos = at + 1;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // markers without a length
        if (m == 0xD9 || m == 0xDA) return std::nullopt;       // no frame header before the image data
        auto len = src.be16(pos);
        // The length counts its own two bytes, so a smaller value cannot be a segment.
        if (!len || *len < 2) return std::nullopt;
        // 0xC4, 0xC8 and 0xCC lie in the frame range but are not frame headers: tables, a reserved
        // code and arithmetic coding conditions.
        bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            // After the length come one byte of sample precision, then the height, and only then
            // the width.
            auto h = src.be16(pos + 3), w = src.be16(pos + 5);
            if (!h || !w) return std::nullopt;
            return sized(*w, *h);
        }
        // pos stands on the length field, which counts itself, so the sum is the next marker. A
        // first segment with its marker at 2 has its length at 4; a length of 16 leads to 20.
        pos += *len;
    }
    return std::nullopt;
}

// The 8-byte signature is followed by a chunk's length at 8 and its type at 12. IHDR has to be the
// first chunk, which fixes its width at 16 and height at 20.
Size png(Source& src) {
    if (!src.match(12, sig("IHDR"))) return std::nullopt;
    auto w = src.be32(16), h = src.be32(20);
    if (!w || !h) return std::nullopt;
    return sized(*w, *h);
}

Size gif(Source& src) {
    // This is the logical screen, the canvas for all frames, not the size of the first frame.
    auto w = src.le16(6), h = src.le16(8);
    if (!w || !h) return std::nullopt;
    return sized(*w, *h);
}

// Reads the first directory only. `little` selects the byte order for every number, `big` the
// BigTIFF layout with its 64-bit offsets and counts.
Size tiff(Source& src, bool little, bool big) {
    auto u16 = [&](std::uint64_t at) { return little ? src.le16(at) : src.be16(at); };
    auto u32 = [&](std::uint64_t at) { return little ? src.le32(at) : src.be32(at); };
    auto u64 = [&](std::uint64_t at) { return little ? src.le64(at) : src.be64(at); };
    std::optional<std::uint64_t> ifd;
    if (big) {
        // BigTIFF states its offset size before the directory's offset; the reads below rely on it
        // being 8.
        auto offset_size = u16(4);
        if (!offset_size || *offset_size != 8) return std::nullopt;
        ifd = u64(8);
    } else if (auto o = u32(4)) {
        ifd = *o;
    }
    if (!ifd) return std::nullopt;
    std::optional<std::uint64_t> count = big ? u64(*ifd) : std::optional<std::uint64_t>(u16(*ifd));
    if (!count) return std::nullopt;
    // An entry is a 2-byte tag, a 2-byte type, a count and a value. Count and value take 4 bytes
    // each in classic TIFF (12 in all) and 8 each in BigTIFF (20).
    std::uint64_t first = *ifd + (big ? 8 : 2), entry_size = big ? 20 : 12;
    std::optional<std::uint64_t> width, height;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(*count, 4096); ++i) {
        std::uint64_t e = first + i * entry_size;
        auto tag = u16(e), type = u16(e + 2);
        if (!tag || !type) return std::nullopt;
        // Tags 256 and 257 are the width and the height; either may come first.
        if (*tag != 256 && *tag != 257) continue;
        // A single number fits in the entry itself, so the value field is read directly and not as
        // an offset.
        std::uint64_t value_at = e + (big ? 12 : 8);
        std::optional<std::uint64_t> v;
        // A 16-bit value sits at the start of its field in both byte orders, so the read must
        // match the type. Big-endian 640 is stored as 02 80 00 00, which as 32 bits would be
        // 41943040.
        if (*type == 3) v = u16(value_at);
        else if (*type == 4) v = u32(value_at);
        else if (*type == 16 && big) v = u64(value_at);
        if (!v) return std::nullopt;
        (*tag == 256 ? width : height) = *v;
        if (width && height) return sized(*width, *height);
    }
    return std::nullopt;
}

Size webp(Source& src) {
    // The RIFF header takes 12 bytes and the first chunk's header 8, so the chunk's data starts at
    // 20. The first chunk's type decides where the size lies.
    if (src.match(12, sig("VP8 "))) {
        // Lossy: a key frame's start code, then 14-bit width and height.
        if (!src.match(23, sig("\x9D\x01\x2A"))) return std::nullopt;
        auto w = src.le16(26), h = src.le16(28);
        if (!w || !h) return std::nullopt;
        // The top two bits of each field are a scaling hint and not part of the size.
        return sized(*w & 0x3FFF, *h & 0x3FFF);
    }
    if (src.match(12, sig("VP8L"))) {
        auto sig = src.u8(20);
        auto bits = src.le32(21);
        if (!sig || *sig != 0x2F || !bits) return std::nullopt;
        // Both sides are stored less one, width in the low 14 bits and height in the next 14. For
        // 640 by 480 the fields hold 639 and 479, so bits is 479 * 16384 + 639 = 7848575.
        return sized((*bits & 0x3FFF) + 1, ((*bits >> 14) & 0x3FFF) + 1);
    }
    if (src.match(12, sig("VP8X"))) {
        // The extended header gives the canvas, each side less one in 24 bits, after four bytes of
        // flags and reserved space.
        auto w = src.le24(24), h = src.le24(27);
        if (!w || !h) return std::nullopt;
        return sized(std::uint64_t(*w) + 1, std::uint64_t(*h) + 1);
    }
    return std::nullopt;
}

// One box of an ISO base media file: where its content starts and where it ends.
struct Box {
    std::string type;
    std::uint64_t content;
    std::uint64_t end;
};

// `limit` is the end of the enclosing box or of the file, and `at` must not lie beyond it, since
// the size checks subtract the two.
std::optional<Box> box_at(Source& src, std::uint64_t at, std::uint64_t limit) {
    auto size32 = src.be32(at);
    auto type = src.read(at + 4, 4);
    if (!size32 || type.size() != 4) return std::nullopt;
    std::uint64_t size = *size32, header = 8;
    // A 32-bit size of 1 means that a 64-bit size follows the type, making the header 16 bytes; 0
    // means that the box runs to the limit.
    if (size == 1) {
        auto large = src.be64(at + 8);
        if (!large) return std::nullopt;
        size = *large;
        header = 16;
    } else if (size == 0) {
        size = limit - at;
    }
    // A box at least as long as its header always ends after it starts, which keeps the callers'
    // loops moving forward. Comparing with the room left, instead of adding first, keeps a huge
    // 64-bit size from wrapping round.
    if (size < header || size > limit - at) return std::nullopt;
    return Box{std::string(type.begin(), type.end()), at + header, at + size};
}

// The first box of `type` among the boxes from `from` to `limit`.
std::optional<Box> find_box(Source& src, std::uint64_t from, std::uint64_t limit, std::string_view type) {
    // A malformed box ends the search, since the start of the next one is unknown. A `from` at or
    // past the limit finds nothing.
    for (int guard = 0; from < limit && guard < 4096; ++guard) {
        auto box = box_at(src, from, limit);
        if (!box) return std::nullopt;
        if (box->type == type) return box;
        from = box->end;
    }
    return std::nullopt;
}

// Both meta and pitm start with four bytes of version and flags, hence the two offsets of 4.
// Version 0 stores the item number in 16 bits, later versions in 32.
std::optional<std::uint32_t> primary_item(Source& src, const Box& meta) {
    auto pitm = find_box(src, meta.content + 4, meta.end, "pitm");
    if (!pitm) return std::nullopt;
    auto version = src.u8(pitm->content);
    if (!version) return std::nullopt;
    if (*version == 0) return src.be16(pitm->content + 4);
    return src.be32(pitm->content + 4);
}

// The 1-based property indices associated with `item`.
std::vector<std::uint32_t> item_properties(Source& src, const Box& ipma, std::uint32_t item) {
    std::vector<std::uint32_t> out;
    auto version = src.u8(ipma.content);
    // These four bytes include the version as their top byte; only the lowest flag matters here,
    // and it tells whether property indices take two bytes or one.
    auto flags = src.be32(ipma.content);
    auto count = src.be32(ipma.content + 4);
    if (!version || !flags || !count) return out;
    bool wide_index = (*flags & 1) != 0;
    std::uint64_t at = ipma.content + 8;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(*count, 65536) && at < ipma.end; ++i) {
        // Entries have no length of their own, so those of other items must be read through too,
        // with the right widths, to reach the wanted one.
        std::optional<std::uint32_t> id = *version < 1 ? src.be16(at) : src.be32(at);
        at += *version < 1 ? 2 : 4;
        auto n = src.u8(at);
        ++at;
        if (!id || !n) return out;
        for (unsigned k = 0; k < *n; ++k) {
            std::optional<std::uint32_t> value;
            if (wide_index) value = src.be16(at);
            else if (auto b = src.u8(at)) value = *b;
            at += wide_index ? 2 : 1;
            // On a truncated table the indices gathered so far are still returned.
            if (!value) return out;
            // The top bit marks a property as essential and is not part of the index: 0x83 in one
            // byte, or 0x8003 in two, both name property 3.
            if (*id == item) out.push_back(*value & (wide_index ? 0x7FFFu : 0x7Fu));
        }
        if (*id == item) return out;
    }
    return out;
}

// Follows ftyp, meta, iprp and ipco to the list of properties, then picks the extent that belongs
// to the primary item. If any of these boxes is absent there is no size, and read_size goes on to
// its other tests.
Size heif(Source& src) {
    auto ftyp = box_at(src, 0, src.size());
    if (!ftyp || ftyp->type != "ftyp") return std::nullopt;
    // Only the major brand, the first field of ftyp, is compared; the compatible brands after it
    // are not looked at.
    auto brand = src.read(8, 4);
    static constexpr std::string_view kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                                   "mif1", "msf1", "avif", "avis"};
    std::string_view b(reinterpret_cast<const char*>(brand.data()), brand.size());
    if (std::find(std::begin(kBrands), std::end(kBrands), b) == std::end(kBrands)) return std::nullopt;
    auto meta = find_box(src, ftyp->end, src.size(), "meta");
    if (!meta) return std::nullopt;
    auto iprp = find_box(src, meta->content + 4, meta->end, "iprp");  // meta is a full box
    if (!iprp) return std::nullopt;
    auto ipco = find_box(src, iprp->content, iprp->end, "ipco");
    if (!ipco) return std::nullopt;
    // The properties in order (their 1-based index is what associations name), keeping spatial extents.
    std::vector<Size> extents;
    std::uint64_t at = ipco->content;
    for (int guard = 0; at < ipco->end && guard < 4096; ++guard) {
        auto box = box_at(src, at, ipco->end);
        // A malformed property ends the list, but the extents before it remain usable.
        if (!box) break;
        // A property of another kind is stored as an empty entry. Leaving it out would shift the
        // later positions, and associations would name the wrong extent.
        Size s;
        if (box->type == "ispe") {
            auto w = src.be32(box->content + 4), h = src.be32(box->content + 8);
            if (w && h) s = sized(*w, *h);
        }
        extents.push_back(s);
        at = box->end;
    }
    // The primary item's own extent is the picture's size; tiles and thumbnails have their own.
    if (auto primary = primary_item(src, *meta)) {
        if (auto ipma = find_box(src, iprp->content, iprp->end, "ipma")) {
            // Index 0 means no property, and one past the list has nothing to name; both are
            // passed over. The first associated property with an extent wins.
            for (std::uint32_t index : item_properties(src, *ipma, *primary))
                if (index >= 1 && index <= extents.size() && extents[index - 1]) return extents[index - 1];
        }
    }
    // Without a usable link from the primary item, the extent with the largest area is taken, the
    // earlier one on a tie. The products are 64-bit because two 32-bit sides can exceed 32 bits.
    Size best;
    for (const Size& s : extents)
        if (s && (!best || std::uint64_t(s->width) * s->height > std::uint64_t(best->width) * best->height)) best = s;
    return best;
}

// Bits of a JPEG XL codestream, least significant first.
class BitReader {
public:
    BitReader(Bytes bytes) : bytes_(std::move(bytes)) {}
    // Takes the next n bits, the first one read being the lowest of the result. From a byte 6
    // (binary 110), bits(1) gives 0 and then bits(2) gives 3. n must not exceed 32; running out of
    // bytes gives nothing.
    std::optional<std::uint32_t> bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            if (pos_ / 8 >= bytes_.size()) return std::nullopt;
            v |= std::uint32_t((bytes_[pos_ / 8] >> (pos_ % 8)) & 1) << i;
        }
        return v;
    }

private:
    Bytes bytes_;
    std::size_t pos_ = 0;
};

// Expects the bare codestream, beginning with its two signature bytes. The fields are packed
// without padding, so the reads below must keep their order: size form, height, ratio, then the
// width if needed.
Size jxl_codestream(Bytes head) {
    if (head.size() < 2 || head[0] != 0xFF || head[1] != 0x0A) return std::nullopt;
    BitReader r(Bytes(head.begin() + 2, head.end()));
    // Two bits select how many bits follow, and the value is stored less one: selector 0 and then
    // 479 in 9 bits mean 480.
    auto dimension = [&]() -> std::optional<std::uint64_t> {
        static constexpr int kBits[4] = {9, 13, 18, 30};
        auto sel = r.bits(2);
        if (!sel) return std::nullopt;
        auto v = r.bits(kBits[*sel]);
        if (!v) return std::nullopt;
        return std::uint64_t(*v) + 1;
    };
    auto small = r.bits(1);
    if (!small) return std::nullopt;
    std::optional<std::uint64_t> h, w;
    // The small form counts in eights, so 5 bits cover 8 to 256: a stored 31 gives 32 * 8 = 256.
    if (*small) {
        auto v = r.bits(5);
        if (!v) return std::nullopt;
        h = (std::uint64_t(*v) + 1) * 8;
    } else {
        h = dimension();
        if (!h) return std::nullopt;
    }
    auto ratio = r.bits(3);
    if (!ratio) return std::nullopt;
    static constexpr std::uint64_t kRatio[8][2] = {{0, 0}, {1, 1}, {12, 10}, {4, 3}, {3, 2}, {16, 9}, {5, 4}, {2, 1}};
    if (*ratio != 0) {
        // Multiplying before dividing keeps the precision: height 1080 with ratio 5 (16:9) gives
        // 17280 / 9 = 1920. The height is at most 2^30, so the product fits in 64 bits.
        w = *h * kRatio[*ratio][0] / kRatio[*ratio][1];
    } else if (*small) {
        auto v = r.bits(5);
        if (!v) return std::nullopt;
        w = (std::uint64_t(*v) + 1) * 8;
    } else {
        w = dimension();
    }
    if (!w) return std::nullopt;
    return sized(*w, *h);
}

Size jxl_container(Source& src) {
    std::uint64_t at = 0;
    for (int guard = 0; at < src.size() && guard < 4096; ++guard) {
        auto box = box_at(src, at, src.size());
        if (!box) return std::nullopt;
        // 64 bytes are ample: the signature takes 2, and the longest size header 68 bits.
        if (box->type == "jxlc") return jxl_codestream(src.read(box->content, 64));
        // A partial codestream box has a 4-byte sequence number before its data. The first such
        // box in the file is taken to hold the beginning.
        if (box->type == "jxlp") return jxl_codestream(src.read(box->content + 4, 64));
        at = box->end;
    }
    return std::nullopt;
}

Size bmp(Source& src) {
    // The file header takes 14 bytes; the length of the next header tells which layout follows.
    // Length 12 is the old form with unsigned 16-bit sides; from 40 on, the sides are signed
    // 32-bit numbers at the same places.
    auto header = src.le32(14);
    if (!header) return std::nullopt;
    if (*header == 12) {
        auto w = src.le16(18), h = src.le16(20);
        if (!w || !h) return std::nullopt;
        return sized(*w, *h);
    }
    if (*header < 40) return std::nullopt;
    auto w = src.le32(18), h = src.le32(22);
    if (!w || !h) return std::nullopt;
    std::int32_t sw = std::int32_t(*w), sh = std::int32_t(*h);
    // A width must be positive, while a height may be negative. The lowest 32-bit value is
    // refused, as it has no positive counterpart in 32 bits. A height of 0 is left to sized.
    if (sw <= 0 || sh == INT32_MIN) return std::nullopt;
    return sized(std::uint64_t(sw), std::uint64_t(sh < 0 ? -std::int64_t(sh) : sh));  // negative: top-down rows
}

// Takes the largest picture in the directory: a 6-byte header, then 16 bytes an entry, starting
// with width and height. One unreadable entry makes the whole file unreadable.
Size ico(Source& src) {
    auto count = src.le16(4);
    if (!count || *count == 0) return std::nullopt;
    Size best;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto w = src.u8(6 + i * 16), h = src.u8(7 + i * 16);
        if (!w || !h) return std::nullopt;
        // A size byte of 0 means 256 pixels.
        auto s = sized(*w ? *w : 256, *h ? *h : 256);
        if (s && (!best || std::uint64_t(s->width) * s->height > std::uint64_t(best->width) * best->height)) best = s;
    }
    return best;
}

Size exr(Source& src) {
    // Attributes: name NUL, type NUL, 32-bit size, value; the header ends at an empty name.
    std::uint64_t at = 8;
    // Returns the position after the NUL, so that the next field can be read from there. Text
    // without a NUL within 256 bytes is refused, which bounds the work on arbitrary data.
    auto cstring = [&](std::uint64_t from, std::string& out) -> std::optional<std::uint64_t> {
        out.clear();
        for (std::uint64_t p = from; p < from + 256; ++p) {
            auto c = src.u8(p);
            if (!c) return std::nullopt;
            if (*c == 0) return p + 1;
            out += char(*c);
        }
        return std::nullopt;
    };
    std::string name, type;
    while (at < kMaxHeaderScan) {
        auto after_name = cstring(at, name);
        if (!after_name || name.empty()) return std::nullopt;
        auto after_type = cstring(*after_name, type);
        if (!after_type) return std::nullopt;
        auto size = src.le32(*after_type);
        if (!size) return std::nullopt;
        std::uint64_t value = *after_type + 4;
        if (name == "dataWindow" && type == "box2i" && *size == 16) {
            auto x0 = src.le32(value), y0 = src.le32(value + 4), x1 = src.le32(value + 8), y1 = src.le32(value + 12);
            if (!x0 || !y0 || !x1 || !y1) return std::nullopt;
            // The corners are inclusive and may be negative, hence the 1 added and the signed
            // reading: from -10 to 629 is 640 pixels. Widening to 64 bits first keeps the
            // difference from overflowing.
            std::int64_t w = std::int64_t(std::int32_t(*x1)) - std::int32_t(*x0) + 1;
            std::int64_t h = std::int64_t(std::int32_t(*y1)) - std::int32_t(*y0) + 1;
            if (w <= 0 || h <= 0) return std::nullopt;
            return sized(std::uint64_t(w), std::uint64_t(h));
        }
        // Other attributes are skipped by their size without being read. The sum is 64-bit, so a
        // huge size just passes the scan limit and ends the loop.
        at = value + *size;
    }
    return std::nullopt;
}

// Accepts decimal digits only, with no sign or space. Ten digits cannot overflow 64 bits; values
// above 32 bits pass here and are refused by sized.
std::optional<std::uint64_t> parse_uint(std::string_view s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + std::uint64_t(c - '0');
    }
    return v;
}

Size hdr(Source& src) {
    // Header lines up to an empty line, then the resolution line, such as "-Y 480 +X 640".
    Bytes text = src.read(0, 65536);
    // The line and its words are views into `text`, which must stay alive and unchanged while they
    // are used.
    std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
    std::size_t blank = all.find("\n\n");
    if (blank == std::string_view::npos) return std::nullopt;
    std::string_view line = all.substr(blank + 2);
    line = line.substr(0, line.find('\n'));
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    if (words.size() != 4) return std::nullopt;
    // Gives the axis letter, or 0 for anything but a sign followed by X or Y. The sign only tells
    // the scan direction, so it does not affect the size.
    auto axis = [](std::string_view w) -> char {
        if (w.size() != 2 || (w[0] != '-' && w[0] != '+') || (w[1] != 'X' && w[1] != 'Y')) return 0;
        return w[1];
    };
    char first = axis(words[0]), second = axis(words[2]);
    auto a = parse_uint(words[1]), b = parse_uint(words[3]);
    if (!first || !second || first == second || !a || !b) return std::nullopt;
    // The letter decides which number is the height, not the position: "-Y 480 +X 640" and "+X 640
    // -Y 480" both give 640 by 480.
    return first == 'Y' ? sized(*b, *a) : sized(*a, *b);
}

Size pnm(Source& src) {
    // After the magic: white space, comments from '#' to the end of a line, then width and height.
    Bytes text = src.read(2, 4096);
    std::size_t i = 0;
    std::optional<std::uint64_t> numbers[2];
    // Each pass skips the space and comments before one number, so comments may also stand between
    // the two. A skipped comment stops at its line end, which then counts as white space.
    for (auto& number : numbers) {
        while (i < text.size()) {
            if (text[i] == '#') {
                while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
            } else if (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)) {
                ++i;
            } else {
                break;
            }
        }
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == start) return std::nullopt;
        number = parse_uint(std::string_view(reinterpret_cast<const char*>(text.data() + start), i - start));
        if (!number) return std::nullopt;
    }
    return sized(*numbers[0], *numbers[1]);
}

Size ilbm(Source& src) {
    // Chunks after the form type, each padded to an even length; the bitmap header holds the size.
    std::uint64_t at = 12;
    for (int guard = 0; guard < 4096; ++guard) {
        auto id = src.read(at, 4);
        auto len = src.be32(at + 4);
        if (id.size() != 4 || !len) return std::nullopt;
        if (std::memcmp(id.data(), "BMHD", 4) == 0) {
            // The chunk's data starts after its 4-byte name and 4-byte length, with the width
            // first.
            auto w = src.be16(at + 8), h = src.be16(at + 10);
            if (!w || !h) return std::nullopt;
            return sized(*w, *h);
        }
        // The stored length leaves out the padding byte: a chunk of length 5 takes 8 + 5 + 1 = 14
        // bytes.
        at += 8 + *len + (*len & 1);
    }
    return std::nullopt;
}

// With no signature to go by, the header is judged by whether its fields agree: a colour map must
// be present exactly for the colour-mapped image types, and the depth must be a usual one.
Size tga(Source& src) {
    auto map_type = src.u8(1), image_type = src.u8(2), depth = src.u8(16);
    auto w = src.le16(12), h = src.le16(14);
    if (!map_type || !image_type || !depth || !w || !h) return std::nullopt;
    bool mapped = *image_type == 1 || *image_type == 9;
    bool plain = *image_type == 2 || *image_type == 3 || *image_type == 10 || *image_type == 11;
    if (!((*map_type == 1 && mapped) || (*map_type == 0 && plain))) return std::nullopt;
    if (*depth != 8 && *depth != 15 && *depth != 16 && *depth != 24 && *depth != 32) return std::nullopt;
    return sized(*w, *h);
}

// The first signature that fits decides, and its reader's answer is final even when it finds no
// size. The exception is ftyp, where a failure in heif lets the later tests run.
Size read_size(Source& src) {
    Bytes head = src.read(0, kSignatureBytes);
    if (head.size() < kSignatureBytes) return std::nullopt;
    auto u8 = [&](std::size_t i) { return head[i]; };

    if (u8(0) == 0xFF && u8(1) == 0xD8 && u8(2) == 0xFF) return jpeg(src);
    if (starts(head, sig("\x89PNG\r\n\x1a\n"))) return png(src);
    if (starts(head, sig("GIF87a")) || starts(head, sig("GIF89a"))) return gif(src);
    if (starts(head, sig("II*\0"))) return tiff(src, true, false);
    if (starts(head, sig("MM\0*"))) return tiff(src, false, false);
    if (starts(head, sig("II+\0"))) return tiff(src, true, true);
    if (starts(head, sig("MM\0+"))) return tiff(src, false, true);
    if (starts(head, sig("RIFF")) && starts(head, sig("WEBP"), 8)) return webp(src);
    if (starts(head, sig("ftyp"), 4)) {
        if (auto s = heif(src)) return s;
    }
    if (u8(0) == 0xFF && u8(1) == 0x0A) return jxl_codestream(src.read(0, 64));
    if (starts(head, sig("\0\0\0\x0CJXL \r\n\x87\n"))) return jxl_container(src);
    if (starts(head, sig("BM"))) return bmp(src);
    // Photoshop files store the height before the width.
    if (starts(head, sig("8BPS"))) {
        auto h = src.be32(14), w = src.be32(18);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("\0\0\1\0"))) return ico(src);
    if (u8(4) == 0xE0 && u8(5) == 0xA5) {  // Aseprite
        auto w = src.le16(8), h = src.le16(10);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("\x13\xAB\xA1\x5C"))) {  // ASTC
        auto w = src.le24(7), h = src.le24(10);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    // The header also has sides rounded up to whole blocks, at 8 and 10; those read here are the
    // picture's own.
    if (starts(head, sig("PKM "))) {
        auto w = src.be16(12), h = src.be16(14);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("PVR\x03")) || starts(head, sig("\x03RVP"))) {  // PowerVR 3, either byte order
        bool little = u8(0) == 'P';
        auto h = little ? src.le32(24) : src.be32(24), w = little ? src.le32(28) : src.be32(28);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    // The mark lies at 44, beyond the head, so it is read from the source. The first four bytes
    // must also give the header's length, 52, in little-endian order.
    if (src.match(44, sig("PVR!")) && head[0] == 52 && head[1] == 0 && head[2] == 0 && head[3] == 0) {  // PowerVR 2
        auto h = src.le32(4), w = src.le32(8);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("\x76\x2F\x31\x01"))) return exr(src);
    if (starts(head, sig("#?RADIANCE")) || starts(head, sig("#?RGBE"))) return hdr(src);
    // DDS too has the height first.
    if (starts(head, sig("DDS "))) {
        auto h = src.le32(12), w = src.le32(16);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("\xABKTX 20\xBB\r\n\x1A\n"))) {
        auto w = src.le32(20), h = src.le32(24);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("qoif"))) {
        auto w = src.be32(4), h = src.be32(8);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("farbfeld"))) {
        auto w = src.be32(8), h = src.be32(12);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (u8(0) == 'P' && u8(1) >= '1' && u8(1) <= '6') return pnm(src);
    if (starts(head, sig("VTF\0"))) {
        auto w = src.le16(16), h = src.le16(18);
        return w && h ? sized(*w, *h) : std::nullopt;
    }
    if (starts(head, sig("FORM")) && (starts(head, sig("ILBM"), 8) || starts(head, sig("PBM "), 8))) return ilbm(src);
    // Must stay last: its test is only a check of plausible fields, which a file of another format
    // could pass by chance.
    return tga(src);
}

}  // namespace

std::optional<PixelSize> read_picture_size_file(const std::filesystem::path& file) {
    std::error_code ec;
    // The error code form does not throw, so a missing or unreachable file just has no size.
    // Folders and devices are turned away before opening.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    FileSource src(file);
    if (!src.open()) return std::nullopt;
    return read_size(src);
}

}  // namespace typeset
