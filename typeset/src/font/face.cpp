// Faces: parsing the bytes of a face file and looking faces up by style.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "typeset/font.h"
#include "typeset/result.h"

namespace typeset {

// Owns one reference to each HarfBuzz object. Both start null, so a parse abandoned before the
// font exists still cleans up: HarfBuzz ignores a null destroy.
struct Face::Parsed {
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    ~Parsed() {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
};

hb_face_t* Face::hb_face() const { return parsed_->face; }
hb_font_t* Face::hb_font() const { return parsed_->font; }
unsigned Face::units_per_em() const { return hb_face_get_upem(parsed_->face); }

namespace {

// The font reader's opinion: FreeType must open face 0 and find glyphs in it.
bool font_reader_accepts(const std::vector<std::uint8_t>& bytes) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    // The glyph count is read only after a successful open, since `face` stays null otherwise.
    // FreeType reads `bytes` in place, so the face is closed before returning.
    bool ok = FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) == 0 &&
              face->num_glyphs > 0 && FT_IS_SCALABLE(face);
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

}  // namespace

std::optional<Face> Face::parse(std::vector<std::uint8_t> bytes) {
    // The upper limit keeps the casts to FT_Long, 32 bits wide on some platforms, and to unsigned
    // from changing the size.
    if (bytes.empty() || bytes.size() > 0x7fffffffu) return std::nullopt;
    if (!font_reader_accepts(bytes)) return std::nullopt;

    Face face;
    face.bytes_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    // The blob holds its own reference to the bytes, so the shaper's objects never outlive them.
    auto* keep = new std::shared_ptr<const std::vector<std::uint8_t>>(face.bytes_);
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face.bytes_->data()),
                                     unsigned(face.bytes_->size()), HB_MEMORY_MODE_READONLY, keep,
                                     [](void* p) { delete static_cast<std::shared_ptr<const std::vector<std::uint8_t>>*>(p); });
    auto parsed = std::make_shared<Parsed>();
    parsed->face = hb_face_create(blob, 0);
    // The face took its own reference to the blob, so dropping this one leaves the bytes alive
    // until the face goes.
    hb_blob_destroy(blob);
    // HarfBuzz hands back an empty face rather than null for data it cannot use, so zero glyphs is
    // the failure test.
    if (hb_face_get_glyph_count(parsed->face) == 0) return std::nullopt;
    parsed->font = hb_font_create(parsed->face);
    hb_font_make_immutable(parsed->font);
    face.parsed_ = std::move(parsed);
    return face;
}

// A rejected file leaves the set unchanged; an accepted one replaces the style's earlier face.
bool add_face(FaceSet& faces, const Style& style, std::vector<std::uint8_t> bytes) {
    std::optional<Face> face = Face::parse(std::move(bytes));
    if (!face) return false;
    // Must precede the next line, which moves the face away.
    faces.font_bytes.insert_or_assign(style, face->shared_bytes());
    faces.faces.insert_or_assign(style, std::move(*face));
    return true;
}

// A missing style falls straight back to Style{}, trying no nearer match: bold italic does not
// settle for bold. The reference points into `faces` and must not outlive it.
const Face& face_for(const FaceSet& faces, const Style& style) {
    if (auto it = faces.faces.find(style); it != faces.faces.end()) return it->second;
    if (auto it = faces.faces.find(Style{}); it != faces.faces.end()) return it->second;
    throw InvariantError("at least a roman face");
}

}  // namespace typeset
