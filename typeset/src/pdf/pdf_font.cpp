/*
 * Turns a font file into the PDF objects that embed it as a subset composite font. load_font
 * accepts or refuses the face; use_glyph then hands out codes and measure_widths fills in the
 * advances; write_font emits everything from the finished FontUse. That struct is the shared
 * state: its per-glyph vectors and glyph_of_code must agree, and a glyph marked after write_font
 * has run is missing from the embedded subset. The cff flag set at load time splits the path:
 * TrueType glyphs are drawn by small codes through a map, CFF glyphs by their own ids.
 */
#include "pdf/pdf_font.hh"

#include <hb-ot.h>
#include <hb-subset.h>

#include <algorithm>
#include <cmath>

namespace typeset {

PdfFont::~PdfFont() {
    // The face and the blob read straight from `bytes`, so both references are dropped here,
    // before the vector member itself is freed. The face is still null when load_font refuses a
    // file early, which HarfBuzz accepts.
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

namespace pdf {

namespace {

// Tables a reader needs to draw a subset through a CIDFont, besides the outlines.
constexpr hb_tag_t kRequiredTables[] = {HB_TAG('h', 'e', 'a', 'd'), HB_TAG('h', 'h', 'e', 'a'),
                                        HB_TAG('h', 'm', 't', 'x'), HB_TAG('m', 'a', 'x', 'p')};
constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f');
constexpr hb_tag_t kLoca = HB_TAG('l', 'o', 'c', 'a');
constexpr hb_tag_t kCff = HB_TAG('C', 'F', 'F', ' ');

// Layout tables are of no use to a reader: the glyphs arrive already shaped. Dropping them also keeps
// the subsetter from pulling in every glyph a substitution could reach.
constexpr hb_tag_t kDroppedTables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x'),
    HB_TAG('D', 'S', 'I', 'G'), HB_TAG('S', 'T', 'A', 'T'), HB_TAG('m', 'e', 't', 'a'),
    HB_TAG('h', 'd', 'm', 'x'), HB_TAG('V', 'D', 'M', 'X'), HB_TAG('L', 'T', 'S', 'H'),
    HB_TAG('P', 'C', 'L', 'T'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x')};

// HarfBuzz returns an empty blob, not null, for a table the face lacks, so presence is judged by
// length and a zero-length table counts as missing.
bool has_table(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    const bool present = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return present;
}

// A CID-keyed CFF (its top DICT has the ROS operator) numbers its glyphs through its charset, so a
// reader would not find the shaper's glyph ids in it. Anything unreadable counts as CID-keyed.
bool cff_is_cid_keyed(hb_face_t* face) {
    hb_blob_t* blob = hb_face_reference_table(face, kCff);
    unsigned length = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob, &length));
    // Stays true unless both the name INDEX and the top DICT INDEX can be parsed, so load_font
    // refuses a truncated table.
    bool cid_keyed = true;
    // Parses the INDEX at `at`: a two-byte count, an offset size, count + 1 offsets, then the
    // data. Returns the position just past it, or 0 when it does not fit in the table; 0 cannot be
    // a real end because the count alone takes two bytes. `first_end` is the exclusive end of the
    // first object.
    auto index_end = [&](std::size_t at, std::size_t& data_start, std::size_t& first_end) -> std::size_t {
        if (at + 2 > length) return 0;
        const std::size_t count = (std::size_t(d[at]) << 8) | d[at + 1];
        if (count == 0) {
            data_start = first_end = at + 2;
            return at + 2;
        }
        if (at + 3 > length) return 0;
        const unsigned off_size = d[at + 2];
        // Checks the whole offset array against the table length before `offset` reads from it.
        if (off_size < 1 || off_size > 4 || at + 3 + (count + 1) * off_size > length) return 0;
        auto offset = [&](std::size_t i) {
            std::size_t v = 0;
            for (unsigned k = 0; k < off_size; ++k) v = (v << 8) | d[at + 3 + i * off_size + k];
            return v;
        };
        // Offsets count from 1, so data_start is the byte before the data. With at = 4, count = 1
        // and off_size = 1 the offsets sit at 7 and 8, data_start is 8 and the first object begins
        // at 9.
        data_start = at + 3 + (count + 1) * off_size - 1;
        first_end = data_start + offset(1);
        const std::size_t end = data_start + offset(count);
        return end <= length ? end : 0;
    };
    if (length >= 4) {
        std::size_t data = 0, first = 0;
        // d[2] is the CFF header size, which is where the name INDEX begins; the top DICT INDEX
        // follows directly after it.
        const std::size_t names_end = index_end(d[2], data, first);
        std::size_t top = 0, top_end = 0;
        if (names_end && index_end(names_end, top, top_end) && top_end <= length) {
            cid_keyed = false;
            // Walk the operands and operators of the first top DICT looking for 12 30.
            for (std::size_t i = top + 1; i < top_end;) {
                // Operands must be skipped by their exact lengths, or operand bytes that happen to
                // be 12 and 30 would pass for the ROS operator.
                const unsigned char b = d[i];
                if (b == 12) {
                    if (i + 1 < top_end && d[i + 1] == 30) cid_keyed = true;
                    i += 2;
                } else if (b <= 21) {
                    i += 1;
                } else if (b == 28) {
                    i += 3;
                } else if (b == 29) {
                    i += 5;
                } else if (b == 30) {
                    // A real number is packed in nibbles and ends at the first 0xF in either half
                    // of a byte. For 30, E2, A2, 5F (-2.25) the scan stops at 5F and the step
                    // after it moves on to the next item.
                    ++i;
                    while (i < top_end && (d[i] & 0x0F) != 0x0F && (d[i] >> 4) != 0x0F) ++i;
                    ++i;
                } else if (b >= 247 && b <= 254) {
                    i += 2;
                } else {
                    i += 1;
                }
            }
        }
    }
    hb_blob_destroy(blob);
    return cid_keyed;
}

// Reduces the name to letters, digits, '-', '_' and '.', at most 56 of them, so it needs no
// escaping in a PDF name. HarfBuzz sets `size` to the bytes it wrote, 0 when the face has no such
// name; the result is then "Font", never empty.
std::string postscript_name(hb_face_t* face) {
    char buf[128];
    unsigned size = sizeof buf;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf);
    std::string name;
    for (unsigned i = 0; i < size && name.size() < 56; ++i) {
        const char c = buf[i];
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        if (keep) name.push_back(c);
    }
    return name.empty() ? "Font" : name;
}

// Signed 16-bit value at `offset` of a table, 0 when the table is shorter.
int table_i16(hb_face_t* face, hb_tag_t tag, unsigned offset) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    int v = 0;
    if (offset + 2 <= length) {
        // The bytes are big-endian and are joined unsigned before the cast restores the sign: FF
        // F3 gives -13.
        v = static_cast<std::int16_t>((static_cast<unsigned char>(data[offset]) << 8) |
                                      static_cast<unsigned char>(data[offset + 1]));
    }
    hb_blob_destroy(blob);
    return v;
}

// The subset tag names the glyph set, so two documents with the same text get the same tag.
std::string subset_tag(const std::vector<hb_codepoint_t>& gids, const std::string& name) {
    // The hash depends on the order of `gids`, so the same set must arrive in the same order;
    // write_font passes it ascending.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (char c : name) mix(static_cast<unsigned char>(c));
    for (hb_codepoint_t g : gids) mix(g);
    std::string tag;
    // PDF wants six capital letters. These are base-26 digits, lowest first: a hash of 27 would
    // give BBAAAA.
    for (int i = 0; i < 6; ++i) {
        tag.push_back(static_cast<char>('A' + h % 26));
        h /= 26;
    }
    return tag;
}

// The subset font program, glyph ids kept, or the whole face when the subsetter gives up.
std::string subset_program(const PdfFont& font, const std::vector<hb_codepoint_t>& gids) {
    std::string program;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input) {
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        for (hb_codepoint_t g : gids) hb_set_add(glyphs, g);
        hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t t : kDroppedTables) hb_set_add(drop, t);
        // Unused glyphs leave empty slots instead of closing the gaps, so the ids in `gids` stay
        // valid in the new program. The CIDToGIDMap and the CFF codes both depend on that.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        if (hb_face_t* subset = hb_subset_or_fail(font.face, input)) {
            hb_blob_t* blob = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* data = hb_blob_get_data(blob, &length);
            // The data belongs to the blob, so it is copied before the references are released.
            program.assign(data, length);
            hb_blob_destroy(blob);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    // The full file can stand in because its glyph ids are the same as the subset's; the maps and
    // widths written elsewhere need no change, and the cost is size.
    if (program.empty()) program.assign(font.bytes.begin(), font.bytes.end());
    return program;
}

// Four digits, to match the two-byte code space; bits above the sixteenth are dropped. 40 gives
// <0028>.
void put_glyph_hex(std::string& out, unsigned g) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out.push_back('<');
    out.push_back(hex[(g >> 12) & 15]);
    out.push_back(hex[(g >> 8) & 15]);
    out.push_back(hex[(g >> 4) & 15]);
    out.push_back(hex[g & 15]);
    out.push_back('>');
}

// Maps codes, not glyph ids, back to text, and leaves out glyphs that are not drawn or have no
// text. One code may stand for several characters: code 5 with the text "fi" gives
// <0005><00660069>.
std::string to_unicode_cmap(const FontUse& use) {
    std::string cmap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<unsigned> mapped;  // glyph ids, in code order
    for (unsigned g = 0; g < use.unicode.size(); ++g) {
        if (use.used[g] && !use.unicode[g].empty()) mapped.push_back(g);
    }
    // TrueType codes follow first use, so glyph order is not code order: glyph 40 may hold code 1
    // and glyph 7 code 2.
    std::sort(mapped.begin(), mapped.end(), [&](unsigned a, unsigned b) { return use.code[a] < use.code[b]; });
    // A bfchar block holds at most 100 entries.
    for (std::size_t start = 0; start < mapped.size(); start += 100) {
        // 250 entries make blocks of 100, 100 and 50; with no entries no block is written.
        const std::size_t end = std::min(mapped.size(), start + 100);
        put_int(cmap, static_cast<long long>(end - start));
        cmap.append(" beginbfchar\n");
        for (std::size_t i = start; i < end; ++i) {
            put_glyph_hex(cmap, use.code[mapped[i]]);
            cmap.push_back('<');
            put_utf16_hex(cmap, utf8_to_utf16(use.unicode[mapped[i]]));
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return cmap;
}

}  // namespace

std::shared_ptr<const PdfFont> load_font(std::span<const std::uint8_t> bytes) {
    auto font = std::make_shared<PdfFont>();
    font->bytes.assign(bytes.begin(), bytes.end());
    // The read-only mode makes the blob point into `bytes` without a copy, so the vector must not
    // be resized or changed from here on. Callers get the font as const.
    font->blob = hb_blob_create(reinterpret_cast<const char*>(font->bytes.data()),
                                static_cast<unsigned>(font->bytes.size()), HB_MEMORY_MODE_READONLY,
                                nullptr, nullptr);
    // Zero faces means HarfBuzz recognizes no font in the bytes. This and the later early returns
    // leave the cleanup to the destructor.
    if (hb_face_count(font->blob) == 0) return nullptr;
    font->face = hb_face_create(font->blob, 0);
    font->glyph_count = hb_face_get_glyph_count(font->face);
    font->upem = hb_face_get_upem(font->face);
    // 16 to 16384 is the range OpenType allows for units per em, and the width and descriptor
    // scaling divide by this value.
    if (font->glyph_count == 0 || font->upem < 16 || font->upem > 16384) return nullptr;
    for (hb_tag_t t : kRequiredTables) {
        if (!has_table(font->face, t)) return nullptr;
    }
    // loca holds the positions of the outlines in glyf, so one without the other is no use. A face
    // with both kinds of outlines is treated as TrueType.
    if (!(has_table(font->face, kGlyf) && has_table(font->face, kLoca))) {
        if (!has_table(font->face, kCff) || cff_is_cid_keyed(font->face)) return nullptr;
        font->cff = true;
    }
    font->postscript_name = postscript_name(font->face);
    return font;
}

void use_glyph(FontUse& use, std::uint16_t g) {
    // Repeated calls change nothing, so a glyph keeps the code it got first; ids beyond the face
    // are ignored.
    if (g >= use.used.size() || use.used[g]) return;
    use.used[g] = true;
    if (use.font->cff) {
        use.code[g] = g;
    } else {
        // The code is the map's length before the push, which keeps `code` and `glyph_of_code`
        // inverse to each other. Starting from {0}, drawing 40, 7 and 40 gives codes 1, 2 and 1
        // and leaves {0, 40, 7}.
        use.code[g] = static_cast<std::uint16_t>(use.glyph_of_code.size());
        use.glyph_of_code.push_back(g);
    }
}

void measure_widths(FontUse& use) {
    const PdfFont& font = *use.font;
    hb_font_t* hb = hb_font_create(font.face);
    use.widths.assign(font.glyph_count, 0.0f);
    // A new hb_font is scaled to the face's units per em, so advances come in font units. With
    // 2048 units per em, an advance of 1139 becomes 556.152 and is stored as 556.15.
    const double per_unit = 1000.0 / font.upem;
    for (unsigned g = 0; g < font.glyph_count; ++g) {
        // Rounded to what the W array writes, so positions are computed from the written value.
        const double w = hb_font_get_glyph_h_advance(hb, g) * per_unit;
        use.widths[g] = static_cast<float>(std::round(w * 100.0) / 100.0);
    }
    hb_font_destroy(hb);
}

namespace {

// The subset font program: OpenType for CFF outlines, TrueType otherwise.
int write_program(PdfFile& file, Deflater& deflater, const PdfFont& font, const std::vector<hb_codepoint_t>& gids) {
    const int obj = file.reserve();
    const std::string program = subset_program(font, gids);
    // Length1 is the size of the program before compression, so it is taken from `program` and not
    // from the packed data.
    file.packed_stream(obj, font.cff ? "/Subtype/OpenType" : "/Length1 " + std::to_string(program.size()), program,
                       deflater);
    return obj;
}

int write_descriptor(PdfFile& file, const PdfFont& font, const std::string& base, int program_obj) {
    const double per_unit = 1000.0 / font.upem;
    hb_font_t* hb = hb_font_create(font.face);
    hb_position_t ascender = 0, descender = 0, cap_height = 0;
    hb_ot_metrics_get_position_with_fallback(hb, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position_with_fallback(hb, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    hb_ot_metrics_get_position_with_fallback(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height);
    hb_font_destroy(hb);
    const hb_tag_t head = HB_TAG('h', 'e', 'a', 'd');
    const hb_tag_t post = HB_TAG('p', 'o', 's', 't');
    // The angle in `post` is a 16.16 fixed-point number: a signed whole part, then an unsigned
    // fraction, hence the cast back to unsigned. FFF3 8000 is -13 + 0.5 = -12.5.
    const double italic_angle = table_i16(font.face, post, 4) +
                                static_cast<std::uint16_t>(table_i16(font.face, post, 6)) / 65536.0;

    const int obj = file.reserve();
    std::string& out = file.begin(obj);
    out.append("<</Type/FontDescriptor/FontName");
    put_name(out, base);
    // Symbolic: the glyphs are addressed by id, not through a standard Latin encoding.
    out.append(italic_angle != 0 ? "/Flags 68" : "/Flags 4");
    out.append("/FontBBox[");
    // These offsets in `head` hold xMin, yMin, xMax and yMax, already in the order FontBBox wants.
    for (unsigned offset : {36u, 38u, 40u, 42u}) {
        put_num(out, table_i16(font.face, head, offset) * per_unit, 0);
        out.push_back(offset == 42 ? ']' : ' ');
    }
    out.append("/ItalicAngle ");
    put_num(out, italic_angle, 2);
    out.append("/Ascent ");
    put_num(out, ascender * per_unit, 0);
    out.append("/Descent ");
    put_num(out, descender * per_unit, 0);
    out.append("/CapHeight ");
    put_num(out, cap_height * per_unit, 0);
    out.append(font.cff ? "/StemV 80/FontFile3 " : "/StemV 80/FontFile2 ");
    put_int(out, program_obj);
    out.append(" 0 R>>");
    file.end();
    return obj;
}

// A TrueType subset's codes to its glyph ids, two bytes each.
int write_cid_to_gid_map(PdfFile& file, Deflater& deflater, const FontUse& use) {
    const int obj = file.reserve();
    std::string map;
    // High byte first, so the entry for code c starts at byte 2c. The map {0, 40, 7} becomes 0000
    // 0028 0007.
    for (std::uint16_t g : use.glyph_of_code) {
        map.push_back(static_cast<char>(g >> 8));
        map.push_back(static_cast<char>(g & 0xFF));
    }
    file.packed_stream(obj, "", map, deflater);
    return obj;
}

// The widths of the glyphs drawn, by code, in runs of consecutive codes.
void put_widths(std::string& out, const FontUse& use, const std::vector<hb_codepoint_t>& gids) {
    std::vector<std::pair<unsigned, unsigned>> codes;  // (code, glyph id), ascending codes
    // Both branches yield ascending codes, which the run search below needs. TrueType codes have
    // no gaps, so they form a single run; CFF codes are glyph ids and usually break into several.
    if (use.font->cff) {
        for (hb_codepoint_t g : gids) codes.emplace_back(g, g);
    } else {
        for (std::size_t c = 0; c < use.glyph_of_code.size(); ++c) codes.emplace_back(c, use.glyph_of_code[c]);
    }
    out.append("/DW 0/W[");
    // Each run is written as its first code and a bracketed list of widths: codes 3, 4, 5 and 9
    // give 3[a b c]9[d].
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i + 1;
        while (j < codes.size() && codes[j].first == codes[j - 1].first + 1) ++j;
        put_int(out, codes[i].first);
        out.push_back('[');
        for (std::size_t k = i; k < j; ++k) {
            if (k > i) out.push_back(' ');
            const unsigned g = codes[k].second;
            put_num(out, g < use.widths.size() ? use.widths[g] : 0.0f, 2);
        }
        out.push_back(']');
        i = j;
    }
    out.append("]");
}

// The descendant CIDFont, with the widths of the glyphs drawn.
int write_cid_font(PdfFile& file, Deflater& deflater, const FontUse& use, const std::vector<hb_codepoint_t>& gids,
                   const std::string& base, int descriptor_obj) {
    const bool cff = use.font->cff;
    // Has to be written before begin, because PdfFile throws when a stream is written while
    // another object is open.
    const int map_obj = cff ? 0 : write_cid_to_gid_map(file, deflater, use);
    const int obj = file.reserve();
    std::string& cid = file.begin(obj);
    cid.append(cff ? "<</Type/Font/Subtype/CIDFontType0/BaseFont" : "<</Type/Font/Subtype/CIDFontType2/BaseFont");
    put_name(cid, base);
    cid.append("/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ");
    put_int(cid, descriptor_obj);
    cid.append(" 0 R");
    if (!cff) {
        cid.append("/CIDToGIDMap ");
        put_int(cid, map_obj);
        cid.append(" 0 R");
    }
    put_widths(cid, use, gids);
    cid.append(">>");
    file.end();
    return obj;
}

// Fills in the object number the caller reserved earlier in `use.object`. Identity-H reads
// two-byte codes and uses them unchanged as CIDs, so the widths and the CIDToGIDMap are indexed by
// the same codes as the content.
void write_type0(PdfFile& file, const FontUse& use, const std::string& base, int cid_obj, int cmap_obj) {
    std::string& type0 = file.begin(use.object);
    type0.append("<</Type/Font/Subtype/Type0/BaseFont");
    put_name(type0, base);
    type0.append("/Encoding/Identity-H/DescendantFonts[");
    put_int(type0, cid_obj);
    type0.append(" 0 R]/ToUnicode ");
    put_int(type0, cmap_obj);
    type0.append(" 0 R>>");
    file.end();
}

}  // namespace

void write_font(PdfFile& file, Deflater& deflater, const FontUse& use) {
    const PdfFont& font = *use.font;
    // Glyph 0 goes in first and the loop starts at 1, so .notdef is in the subset even when it is
    // not drawn, and is not listed twice. The ascending order matters to subset_tag and to the CFF
    // branch of put_widths.
    std::vector<hb_codepoint_t> gids{0};
    for (unsigned g = 1; g < use.used.size(); ++g) {
        if (use.used[g]) gids.push_back(g);
    }
    const std::string base = subset_tag(gids, font.postscript_name) + "+" + font.postscript_name;

    // Referenced objects come first: the descriptor needs the program's number, the CIDFont the
    // descriptor's, and the Type0 font those of the CIDFont and the ToUnicode map.
    const int program_obj = write_program(file, deflater, font, gids);
    const int descriptor_obj = write_descriptor(file, font, base, program_obj);
    const int cid_obj = write_cid_font(file, deflater, use, gids, base, descriptor_obj);
    const int cmap_obj = file.reserve();
    file.packed_stream(cmap_obj, "", to_unicode_cmap(use), deflater);
    write_type0(file, use, base, cid_obj, cmap_obj);
}

}  // namespace pdf
}  // namespace typeset
