// A face held by the PDF writer and the objects that embed it as a subset CIDFont.
#pragma once

#include <hb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pdf/pdf_out.hh"
#include "typeset/pdf.h"

namespace typeset {

struct PdfFont {
    std::vector<std::uint8_t> bytes;  // the writer's own copy
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    unsigned upem = 1000;
    unsigned glyph_count = 0;
    bool cff = false;  // PostScript outlines (CFF) rather than TrueType ones
    std::string postscript_name;

    PdfFont() = default;
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;
    ~PdfFont();
};

namespace pdf {

// Makes a font of a face file, or nothing when the bytes are not a face the writer can embed: TrueType
// outlines, or CFF outlines addressed by glyph index.
std::shared_ptr<const PdfFont> load_font(std::span<const std::uint8_t> bytes);

// What one document uses of one font: the glyphs drawn, the code that draws each and, per glyph, the
// text it stands for in the ToUnicode map (empty: none). Widths are in thousandths of the em.
//
// A TrueType font keeps its glyph ids in the subset, but the content draws glyphs by small codes given
// in order of first use and mapped back through a CIDToGIDMap: a book's few hundred glyphs then fit
// in codes below 256, which compress far better than ids spread over the whole font. CFF fonts are
// drawn by glyph id.
struct FontUse {
    const PdfFont* font = nullptr;
    std::vector<bool> used;                // by glyph id
    std::vector<std::uint16_t> code;       // by glyph id
    std::vector<std::uint16_t> glyph_of_code{0};  // TrueType only: code to glyph id; code 0 is .notdef
    std::vector<std::string> unicode;      // by glyph id
    std::vector<std::uint32_t> votes;      // by glyph id, for choosing `unicode`
    std::vector<float> widths;             // by glyph id, as written in the W array
    int object = 0;                        // the Type0 font's object number
};

// Marks the glyph as drawn and gives it its code.
void use_glyph(FontUse& use, std::uint16_t g);

// The code that draws the glyph.
inline std::uint16_t code_of(const FontUse& use, std::uint16_t g) {
    if (g < use.code.size()) return use.code[g];
    return use.font->cff ? g : 0;
}

// Fills `widths` for every glyph id of the face.
void measure_widths(FontUse& use);

// Writes the subset font program, descriptor, CIDFont, ToUnicode map and the Type0 font under
// `use.object`.
void write_font(PdfFile& file, Deflater& deflater, const FontUse& use);

}  // namespace pdf
}  // namespace typeset
