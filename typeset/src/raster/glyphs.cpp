// Glyphs for the page image: coverage masks from FreeType for text up to the mask limit, outlines as
// pixel paths above it, and the integer blend that lays a mask on the page.
#include "raster/glyphs.hh"

#include <bit>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace typeset {

// ---------------------------------------------------------------------------------------------
// GlyphPathBuilder

void GlyphPathBuilder::ensure_contour() {
    // Starts a contour at the remembered start point when a drawing call arrives without a move,
    // as happens right after close(). Every drawing call runs this first, so no Line, Quad or
    // Cubic verb stands in the path without a Move before it.
    if (started_) return;
    path.verbs.push_back(PixelPath::Verb::Move);
    path.points.insert(path.points.end(), {start_x_, start_y_});
    started_ = true;
}

void GlyphPathBuilder::move_to(float x, float y) {
    // The start is kept already mapped to pixels. ensure_contour() writes it back as it stands,
    // and mapping it a second time would misplace the contour.
    start_x_ = map_x(x);
    start_y_ = map_y(y);
    path.verbs.push_back(PixelPath::Verb::Move);
    path.points.insert(path.points.end(), {start_x_, start_y_});
    started_ = true;
}

void GlyphPathBuilder::line_to(float x, float y) {
    ensure_contour();
    path.verbs.push_back(PixelPath::Verb::Line);
    path.points.insert(path.points.end(), {map_x(x), map_y(y)});
}

void GlyphPathBuilder::quad_to(float x1, float y1, float x, float y) {
    ensure_contour();
    path.verbs.push_back(PixelPath::Verb::Quad);
    path.points.insert(path.points.end(), {map_x(x1), map_y(y1), map_x(x), map_y(y)});
}

void GlyphPathBuilder::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    ensure_contour();
    path.verbs.push_back(PixelPath::Verb::Cubic);
    path.points.insert(path.points.end(), {map_x(x1), map_y(y1), map_x(x2), map_y(y2), map_x(x), map_y(y)});
}

void GlyphPathBuilder::close() {
    // A close on an empty path or straight after another close adds no verb. The contour still
    // counts as ended, so the next drawing call opens a new one at the same start.
    if (!path.verbs.empty() && path.verbs.back() != PixelPath::Verb::Close) path.verbs.push_back(PixelPath::Verb::Close);
    started_ = false;
}

std::optional<PixelPath> finish_path(PixelPath path) {
    // One verb alone can enclose no area, so such a path counts as empty.
    if (path.verbs.size() <= 1) return std::nullopt;
    // One infinite or NaN coordinate, for instance from a scale that overflows, rejects the whole
    // path, so the code that fills paths may rely on finite points.
    for (float v : path.points)
        if (!std::isfinite(v)) return std::nullopt;
    return path;
}

std::optional<PixelPath> GlyphPathBuilder::finish() && { return finish_path(std::move(path)); }

// ---------------------------------------------------------------------------------------------
// Cache keys

namespace {
// Folds one more value into a running hash. The shifts of h make the result depend on the order of
// the values, so equal fields in different places do not cancel.
std::size_t mix(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
}  // namespace

std::size_t RasterKeyHash::operator()(const GlyphMaskKey& k) const noexcept {
    std::size_t h = StyleHash{}(k.style);
    h = mix(h, k.glyph);
    h = mix(h, k.size_bits);
    // The two quarter shifts are packed into separate bytes: qx 1 with qy 2 gives 258, while qx 2
    // with qy 1 gives 513.
    return mix(h, std::size_t(k.qx) << 8 | k.qy);
}

std::size_t RasterKeyHash::operator()(const GlyphOutlineKey& k) const noexcept {
    return mix(mix(StyleHash{}(k.style), k.glyph), k.scale_bits);
}

std::size_t RasterKeyHash::operator()(const DrawingMaskKey& k) const noexcept {
    // Hashes the address of the outline, not its content. This works because each drawing slot
    // holds a share of its outline, so the address cannot pass to another one while the key
    // exists.
    return mix(std::hash<const void*>{}(k.outline), k.scale_bits);
}

std::size_t RasterKeyHash::operator()(const ScaledPictureKey& k) const noexcept {
    return mix(mix(std::hash<std::string>{}(k.name), k.width), k.height);
}

// ---------------------------------------------------------------------------------------------
// The glyph rasteriser

struct GlyphSource {
    struct Entry {
        FT_Face face = nullptr;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // FreeType reads from them
        // Bit pattern of the pixel size last set on the face. The separate flag is needed because
        // a size of 0.0 also has all bits zero.
        std::uint32_t size_bits = 0;
        bool sized = false;
    };

    FT_Library library = nullptr;
    std::unordered_map<const void*, Entry> faces;  // by the face's bytes, shared by fallbacks

    GlyphSource() {
        if (FT_Init_FreeType(&library) != 0) throw InvariantError("the glyph rasteriser could not start");
    }
    ~GlyphSource() {
        // Faces belong to the library and must go before it. The font bytes outlive both, since
        // the map is destroyed only after this body has run.
        for (auto& [key, entry] : faces) FT_Done_Face(entry.face);
        FT_Done_FreeType(library);
    }
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // Nothing when FreeType cannot open bytes that the font reader accepted.
    Entry* entry(const Face& face) {
        // Fonts are told apart by the address of their bytes. The entry shares ownership of them,
        // so the address stays taken for as long as the key is in the map.
        const void* key = face.shared_bytes().get();
        if (auto it = faces.find(key); it != faces.end()) return it->second.face ? &it->second : nullptr;
        Entry e;
        e.bytes = face.shared_bytes();
        if (FT_New_Memory_Face(library, e.bytes->data(), FT_Long(e.bytes->size()), 0, &e.face) != 0)
            e.face = nullptr;
        // A face that failed to open is stored too, as null, so the same bytes are not parsed
        // again for every glyph. Later insertions do not move map elements, so the returned
        // pointer stays good.
        auto [it, inserted] = faces.emplace(key, std::move(e));
        return it->second.face ? &it->second : nullptr;
    }
};

namespace {

GlyphSource& source(RasterCache& cache) {
    if (!cache.entries->glyph_source) cache.entries->glyph_source = std::make_shared<GlyphSource>();
    return *cache.entries->glyph_source;
}

// Coverage of glyph g at pixel size px, its origin moved right by qx and down by qy quarter pixels.
std::shared_ptr<const GlyphMask> render_mask(GlyphSource::Entry& e, std::uint16_t g, float px, int qx, int qy) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(px);
    // The size belongs to the face and persists between glyphs, so it is set only when it differs
    // from the last one.
    if (!e.sized || e.size_bits != bits) {
        // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: px 12.5 becomes
        // 800. Tiny sizes are raised to 1, because FreeType reads a zero height as a request to
        // copy the other dimension.
        const FT_F26Dot6 size = std::max<FT_F26Dot6>(1, FT_F26Dot6(std::lround(double(px) * 64.0)));
        if (FT_Set_Char_Size(e.face, 0, size, 72, 72) != 0) return nullptr;
        e.size_bits = bits;
        e.sized = true;
    }
    // Embedded bitmaps are refused because the quarter-pixel shift is applied to the outline
    // before it is rendered. One quarter is 16 of FreeType's 1/64 pixel units.
    if (FT_Load_Glyph(e.face, g, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return nullptr;
    FT_GlyphSlot slot = e.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return nullptr;
    // FreeType's y grows upward: a shift down is a negative y.
    FT_Outline_Translate(&slot->outline, qx * 16, -qy * 16);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return nullptr;
    auto mask = std::make_shared<GlyphMask>();
    mask->left = slot->bitmap_left;
    // FreeType counts the top row upward from the baseline, the mask counts downward: a bitmap_top
    // of 9 becomes -9.
    mask->top = -slot->bitmap_top;
    mask->width = bm.width;
    mask->height = bm.rows;
    mask->coverage.resize(std::size_t(bm.width) * bm.rows);
    for (unsigned r = 0; r < bm.rows; ++r) {
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + std::ptrdiff_t(r) * bm.pitch
                                                 : bm.buffer + std::ptrdiff_t(bm.rows - 1 - r) * -bm.pitch;
        // Rows are copied one by one because the pitch may include padding, while the mask's rows
        // lie tightly one after another.
        if (bm.width) std::memcpy(mask->coverage.data() + std::size_t(r) * bm.width, row, bm.width);
    }
    return mask;
}

struct Decompose {
    GlyphPathBuilder& b;
    bool any = false;
};

int ft_move(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decompose*>(user);
    // FreeType reports no end of contour, so each move closes the contour before it. The last one
    // is closed in glyph_outline() after the decomposition.
    if (d->any) d->b.close();
    d->any = true;
    d->b.move_to(float(to->x), float(to->y));
    return 0;
}
int ft_line(const FT_Vector* to, void* user) {
    static_cast<Decompose*>(user)->b.line_to(float(to->x), float(to->y));
    return 0;
}
int ft_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<Decompose*>(user)->b.quad_to(float(c->x), float(c->y), float(to->x), float(to->y));
    return 0;
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Decompose*>(user)->b.curve_to(float(c1->x), float(c1->y), float(c2->x), float(c2->y), float(to->x),
                                              float(to->y));
    return 0;
}

}  // namespace

std::shared_ptr<const GlyphMask> glyph_mask(RasterCache& cache, const Face& face, const Style& style,
                                            std::uint16_t glyph, float px, std::uint8_t qx, std::uint8_t qy) {
    const GlyphMaskKey key{style, glyph, std::bit_cast<std::uint32_t>(px), qx, qy};
    if (auto it = cache.entries->glyph_masks.find(key); it != cache.entries->glyph_masks.end()) return it->second;
    std::shared_ptr<const GlyphMask> mask;
    if (GlyphSource::Entry* e = source(cache).entry(face)) mask = render_mask(*e, glyph, px, qx, qy);
    // A null result is remembered as well, so a space or a glyph that cannot be rendered costs one
    // attempt per key.
    cache.entries->glyph_masks.emplace(key, mask);
    return mask;
}

std::shared_ptr<const PixelPath> glyph_outline(RasterCache& cache, const Face& face, const Style& style,
                                               std::uint16_t glyph, float scale) {
    const GlyphOutlineKey key{glyph, style, std::bit_cast<std::uint32_t>(scale)};
    if (auto it = cache.entries->glyph_outlines.find(key); it != cache.entries->glyph_outlines.end()) return it->second;
    std::shared_ptr<const PixelPath> result;
    GlyphSource::Entry* e = source(cache).entry(face);
    // Loaded in font units, unhinted and unscaled; the builder applies the scale. The outline
    // therefore does not depend on the size last set for masks.
    if (e && FT_Load_Glyph(e->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        e->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        GlyphPathBuilder builder(scale);
        Decompose d{builder};
        FT_Outline_Funcs funcs{ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
        if (FT_Outline_Decompose(&e->face->glyph->outline, &funcs, &d) == 0) {
            if (d.any) builder.close();
            if (auto path = std::move(builder).finish()) result = std::make_shared<const PixelPath>(std::move(*path));
        }
        // A size set before stays valid: loading unscaled does not change it.
    }
    cache.entries->glyph_outlines.emplace(key, result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Blending

int pixmap_alpha_index() { return std::endian::native == std::endian::little ? 3 : 0; }

void blend_glyph_mask(Pixmap& pixmap, const GlyphMask& mask, std::int32_t ox, std::int32_t oy) {
    if (mask.width == 0 || mask.height == 0) return;
    const int ai = pixmap_alpha_index();
    // Widened to 64 bits because the origin may be saturated to the ends of the 32-bit range,
    // where adding the mask's offset would overflow.
    const std::int64_t x0 = std::int64_t(ox) + mask.left;
    const std::int64_t y0 = std::int64_t(oy) + mask.top;
    const std::size_t stride = std::size_t(pixmap.width) * 4;
    for (std::uint32_t r = 0; r < mask.height; ++r) {
        const std::int64_t py = y0 + r;
        if (py < 0 || py >= std::int64_t(pixmap.height)) continue;
        const std::uint8_t* cov_row = mask.coverage.data() + std::size_t(r) * mask.width;
        std::uint8_t* row = pixmap.bytes.data() + std::size_t(py) * stride;
        // Only the columns that fall inside the pixmap.
        const std::int64_t c_begin = std::max<std::int64_t>(0, -x0);
        // With a pixmap 100 wide and x0 at 95, columns 0 to 4 are drawn. A mask wholly outside
        // gives an end at or below the begin, and the loop does not run.
        const std::int64_t c_end = std::min<std::int64_t>(mask.width, std::int64_t(pixmap.width) - x0);
        for (std::int64_t c = c_begin; c < c_end; ++c) {
            const unsigned cov = cov_row[c];
            if (cov == 0) continue;
            std::uint8_t* p = row + std::size_t(x0 + c) * 4;
            const unsigned inv = 255 - cov;
            // The ink is black, so coverage adds to alpha while the colour channels only fade.
            // Coverage 128 over opaque white leaves 127 in each colour and 128 + 127 = 255 in
            // alpha.
            const unsigned a = std::min(255u, cov + (p[ai] * inv + 127) / 255);
            std::uint8_t out[4];
            bool valid = true;
            for (int i = 0; i < 4; ++i) {
                if (i == ai) continue;
                out[i] = std::uint8_t((p[i] * inv + 127) / 255);
                // In premultiplied pixels no colour may exceed alpha. A pixel that would break
                // this is left as it was.
                if (out[i] > a) valid = false;
            }
            if (!valid) continue;
            out[ai] = std::uint8_t(a);
            std::memcpy(p, out, 4);
        }
    }
}

}  // namespace typeset
