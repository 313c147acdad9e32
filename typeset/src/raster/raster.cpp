// One laid-out page drawn into pixels: pictures, glyph runs, rules, frames and ornaments in that
// order, at single-precision page coordinates times the pixel scale.
#include <algorithm>
#include <bit>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <limits>

#include "raster/glyphs.hh"

namespace typeset {
namespace {

// round() with halves away from zero, saturated to the unsigned 32-bit range; NaN gives 0.
std::uint32_t saturate_u32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(v);
}

std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

bool drawable_size(std::uint64_t w, std::uint64_t h) {
    return w >= 1 && h >= 1 && w < 536870912 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide && w * h <= kMaxSurfacePixels;
}

// A cairo surface over a pixmap's bytes; the pixmap keeps the memory.
struct Surface {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    explicit Surface(Pixmap& p) {
        surface = cairo_image_surface_create_for_data(p.bytes.data(), CAIRO_FORMAT_ARGB32, int(p.width),
                                                      int(p.height), int(p.width) * 4);
        cr = cairo_create(surface);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

std::optional<Pixmap> new_pixmap(std::uint64_t w, std::uint64_t h) {
    if (!drawable_size(w, h)) return std::nullopt;
    Pixmap p;
    p.width = std::uint32_t(w);
    p.height = std::uint32_t(h);
    p.bytes.assign(w * h * 4, 0);
    return p;
}

// The rasteriser refuses a rectangle with a number that is not finite or whose far edge overflows.
bool fill_rect(cairo_t* cr, float x, float y, float w, float h) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
    if (!std::isfinite(x + w) || !std::isfinite(y + h) || w < 0 || h < 0) return false;
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    return true;
}

void add_path(cairo_t* cr, const PixelPath& path) {
    const float* p = path.points.data();
    double cx = 0, cy = 0, sx = 0, sy = 0;
    for (PixelPath::Verb verb : path.verbs) {
        switch (verb) {
            case PixelPath::Verb::Move:
                cx = sx = p[0];
                cy = sy = p[1];
                cairo_move_to(cr, cx, cy);
                p += 2;
                break;
            case PixelPath::Verb::Line:
                cx = p[0];
                cy = p[1];
                cairo_line_to(cr, cx, cy);
                p += 2;
                break;
            case PixelPath::Verb::Quad: {
                // The 2D rasteriser takes cubics: the same curve with its control points raised.
                const double qx = p[0], qy = p[1], x = p[2], y = p[3];
                cairo_curve_to(cr, cx + 2.0 / 3.0 * (qx - cx), cy + 2.0 / 3.0 * (qy - cy), x + 2.0 / 3.0 * (qx - x),
                               y + 2.0 / 3.0 * (qy - y), x, y);
                cx = x;
                cy = y;
                p += 4;
                break;
            }
            case PixelPath::Verb::Cubic:
                cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                cx = p[4];
                cy = p[5];
                p += 6;
                break;
            case PixelPath::Verb::Close:
                cairo_close_path(cr);
                cx = sx;
                cy = sy;
                break;
        }
    }
}

void fill_path(cairo_t* cr, const PixelPath& path, double dx, double dy) {
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    add_path(cr, path);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The decoded picture scaled to tw × th pixels by bilinear filtering, edge pixels extended.
std::shared_ptr<const Pixmap> scale_picture(const DecodedPicture& picture, std::uint32_t tw, std::uint32_t th) {
    const std::uint64_t dw = picture.width, dh = picture.height;
    if (!drawable_size(dw, dh) || picture.pixels.size() < dw * dh * 4) return nullptr;
    auto target = new_pixmap(tw, th);
    if (!target) return nullptr;

    // The decoded bytes are RGBA; the image surface wants native 32-bit ARGB words.
    std::vector<std::uint32_t> source(dw * dh);
    const std::uint8_t* in = picture.pixels.data();
    for (std::size_t i = 0; i < source.size(); ++i, in += 4)
        source[i] = std::uint32_t(in[3]) << 24 | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
    cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(source.data()),
                                                               CAIRO_FORMAT_ARGB32, int(dw), int(dh), int(dw) * 4);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    const float sx = float(tw) / float(dw), sy = float(th) / float(dh);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / double(sx), 1.0 / double(sy));
    cairo_pattern_set_matrix(pattern, &m);
    {
        Surface out(*target);
        cairo_set_source(out.cr, pattern);
        if (!fill_rect(out.cr, 0, 0, float(tw), float(th))) throw InvariantError("a rect the size of the pixmap");
    }
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(src);
    return std::make_shared<const Pixmap>(std::move(*target));
}

void draw_pictures(cairo_t* cr, const Page& page, float s, std::uint32_t pw, std::uint32_t ph,
                   const DecodedPictures& pictures, RasterCache& cache) {
    if (pictures.empty()) return;
    for (const PicturePlacement& place : page.pictures) {
        auto found = pictures.find(place.name);
        if (found == pictures.end()) continue;
        const float sw = s * float(place.width), sh = s * float(place.height);
        if (!(sw > 0 && sh > 0)) continue;
        const DecodedPicture& picture = found->second;
        if (picture.width == 0 || picture.height == 0) continue;
        const std::uint32_t tw = std::max<std::uint32_t>(saturate_u32(std::ceil(double(sw))), 1);
        const std::uint32_t th = std::max<std::uint32_t>(saturate_u32(std::ceil(double(sh))), 1);

        ScaledPictureKey key{place.name, tw, th};
        auto hit = cache.entries->scaled_pictures.find(key);
        if (hit == cache.entries->scaled_pictures.end()) {
            auto scaled = scale_picture(picture, tw, th);
            if (!scaled) continue;  // an unusable picture is tried again where it recurs
            hit = cache.entries->scaled_pictures.emplace(std::move(key), std::move(scaled)).first;
        }
        const Pixmap& scaled = *hit->second;
        const std::int32_t x = saturate_i32(std::round(s * float(place.x)));
        const std::int32_t y = saturate_i32(std::round(s * float(place.y)));
        // Clipped to the page first, so far-off positions never reach the rasteriser's fixed point.
        if (std::int64_t(x) >= std::int64_t(pw) || std::int64_t(y) >= std::int64_t(ph) ||
            std::int64_t(x) + scaled.width <= 0 || std::int64_t(y) + scaled.height <= 0)
            continue;
        cairo_surface_t* src = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(scaled.bytes.data()), CAIRO_FORMAT_ARGB32, int(scaled.width),
            int(scaled.height), int(scaled.width) * 4);
        cairo_save(cr);
        cairo_set_source_surface(cr, src, x, y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, x, y, scaled.width, scaled.height);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(src);
    }
}

// The nearest quarter pixel below or at v: the whole pixel and the quarter (0 to 3).
std::pair<float, std::uint8_t> quarter(float v) {
    float whole = std::floor(v);
    float q = std::round(4.0f * (v - whole));
    if (q >= 4.0f) {
        whole += 1.0f;
        q = 0.0f;
    }
    return {whole, std::uint8_t(q)};
}

void draw_runs(cairo_t* cr, Pixmap& pixmap, const Page& page, float s, const FaceSet& faces, RasterCache& cache) {
    for (const GlyphRun& run : page.runs) {
        const Face& face = face_for(faces, run.style);
        const float upem = float(face.units_per_em());
        const float px = s * float(run.size);
        const float k = px / upem;
        float X = s * float(run.x);
        const float Y = s * float(run.y);
        const auto [fy, qy] = quarter(Y);
        const bool mask_route = px <= kLargestMaskGlyph;  // NaN takes the outline route
        const auto glyphs = run.shaped.glyphs();
        const auto advances = run.shaped.advances();
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const std::uint16_t g = glyphs[i];
            if (mask_route) {
                const auto [fx, qx] = quarter(X);
                if (auto mask = glyph_mask(cache, face, run.style, g, px, qx, qy))
                    blend_glyph_mask(pixmap, *mask, saturate_i32(fx), saturate_i32(fy));
            } else if (auto path = glyph_outline(cache, face, run.style, g, k)) {
                fill_path(cr, *path, X, Y);
            }
            X = X + s * float(advances[i]);
        }
    }
}

void draw_rules(cairo_t* cr, const Page& page, float s) {
    for (const FilledRect& r : page.rects)
        fill_rect(cr, s * float(r.x), s * float(r.y), std::fmax(s * float(r.width), 0.5f),
                  std::fmax(s * float(r.height), 1.0f));
}

// Bars lie inside the box, so the frame's outer edge is the box edge; never thinner than a pixel.
void draw_frames(cairo_t* cr, const Page& page, float s) {
    for (const OutlineRect& f : page.outlines) {
        const float t = std::fmax(s * float(f.lineWidth), 1.0f);
        const float X = s * float(f.x), Y = s * float(f.y), W = s * float(f.width), H = s * float(f.height);
        const float bar = std::fmax(t, 0.5f);
        fill_rect(cr, X, Y, std::fmax(W, 0.5f), bar);
        fill_rect(cr, X, Y + H - t, std::fmax(W, 0.5f), bar);
        fill_rect(cr, X, Y, bar, std::fmax(H, 0.5f));
        fill_rect(cr, X + W - t, Y, bar, std::fmax(H, 0.5f));
    }
}

// The outline at `k` pixels per drawing unit, its origin at (x, y).
std::optional<PixelPath> drawing_path(const Outline& outline, float k, float x, float y) {
    PixelPath path;
    auto point = [&](const PathPoint& p) {
        path.points.push_back(float(k * p.x) + x);
        path.points.push_back(float(k * p.y) + y);
    };
    for (const PathSegment& seg : outline) {
        switch (seg.kind) {
            case PathSegment::Kind::MoveTo:
                path.verbs.push_back(PixelPath::Verb::Move);
                point(seg.to);
                break;
            case PathSegment::Kind::LineTo:
                path.verbs.push_back(PixelPath::Verb::Line);
                point(seg.to);
                break;
            case PathSegment::Kind::CubicTo:
                path.verbs.push_back(PixelPath::Verb::Cubic);
                point(seg.c1);
                point(seg.c2);
                point(seg.to);
                break;
            case PathSegment::Kind::Close: path.verbs.push_back(PixelPath::Verb::Close); break;
        }
    }
    return finish_path(std::move(path));
}

// The drawing's coverage at `k` pixels per unit around its origin, with a pixel of room on each side.
PreparedDrawing rasterise_drawing(const Outline& outline, float k) {
    auto path = drawing_path(outline, k, 0, 0);
    if (!path) return {};
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t i = 0; i + 1 < path->points.size(); i += 2) {
        x0 = std::fmin(x0, path->points[i]), x1 = std::fmax(x1, path->points[i]);
        y0 = std::fmin(y0, path->points[i + 1]), y1 = std::fmax(y1, path->points[i + 1]);
    }
    const double left = std::floor(double(x0)) - 1, top = std::floor(double(y0)) - 1;
    const double w = std::ceil(double(x1)) + 1 - left, h = std::ceil(double(y1)) + 1 - top;
    if (!(w * h <= double(kMaxDrawingMaskPixels)) || w > double(kMaxSurfaceSide) || h > double(kMaxSurfaceSide))
        return PreparedDrawing{nullptr, true};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, int(w), int(h));
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw std::bad_alloc();
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fill_path(cr, *path, -left, -top);
    cairo_surface_flush(surface);
    auto mask = std::make_shared<GlyphMask>();
    mask->left = std::int32_t(left);
    mask->top = std::int32_t(top);
    mask->width = std::uint32_t(w);
    mask->height = std::uint32_t(h);
    mask->coverage.resize(std::size_t(mask->width) * mask->height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t r = 0; r < mask->height; ++r)
        std::memcpy(mask->coverage.data() + std::size_t(r) * mask->width, data + std::ptrdiff_t(r) * stride,
                    mask->width);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return PreparedDrawing{std::move(mask), false};
}

// The drawing at one size, made by whichever thread of the request asks first.
const PreparedDrawing& prepared_drawing(RasterCache& cache, const Outline& outline, float k) {
    DrawingMasks& masks = *cache.entries->drawings;
    DrawingMasks::Slot* slot;
    {
        std::lock_guard lock(masks.mutex);
        auto& entry = masks.slots[DrawingMaskKey{outline.shared().get(), std::bit_cast<std::uint32_t>(k)}];
        if (!entry) {
            entry = std::make_unique<DrawingMasks::Slot>();
            entry->outline = outline.shared();
        }
        slot = entry.get();
    }
    std::lock_guard lock(slot->mutex);
    if (!slot->made) {
        slot->prepared = rasterise_drawing(outline, k);
        slot->made = true;
    }
    return slot->prepared;
}

// Each drawing is laid from its mask at the whole pixel nearest its origin; one too large for a mask is
// filled where it stands.
void draw_ornaments(cairo_t* cr, Pixmap& pixmap, const Page& page, float s, RasterCache& cache) {
    cairo_surface_t* target = cairo_get_target(cr);
    for (const OrnamentPlacement& o : page.ornaments) {
        if (o.segments.empty()) continue;
        const float k = s * float(o.scale);
        const float x = s * float(o.x), y = s * float(o.y);
        if (!std::isfinite(k) || !std::isfinite(x) || !std::isfinite(y)) continue;
        const PreparedDrawing& prepared = prepared_drawing(cache, o.segments, k);
        if (prepared.mask) {
            cairo_surface_flush(target);
            blend_glyph_mask(pixmap, *prepared.mask, saturate_i32(std::round(x)), saturate_i32(std::round(y)));
            cairo_surface_mark_dirty(target);
        } else if (prepared.fill_in_place) {
            if (auto path = drawing_path(o.segments, k, x, y)) fill_path(cr, *path, 0, 0);
        }
    }
}

}  // namespace

RasterCache::RasterCache() : entries(std::make_unique<Entries>()) {}
RasterCache::~RasterCache() = default;
RasterCache::RasterCache(RasterCache&&) noexcept = default;
RasterCache& RasterCache::operator=(RasterCache&&) noexcept = default;

RasterCache RasterCache::sibling() const {
    RasterCache cache;
    cache.entries->drawings = entries->drawings;
    return cache;
}

Result<Pixmap> draw_page(const Page& page, const FaceSet& faces, double width, double height, double ppi,
                         const DecodedPictures& pictures, RasterCache& cache) {
    const float s = float(ppi / 72.0);
    const std::uint32_t pw = saturate_u32(std::round(double(s) * width));
    const std::uint32_t ph = saturate_u32(std::round(double(s) * height));
    auto pixmap = new_pixmap(std::max<std::uint32_t>(pw, 1), std::max<std::uint32_t>(ph, 1));
    if (!pixmap) return Error{"a page of " + std::to_string(pw) + "x" + std::to_string(ph) + " cannot be drawn"};
    std::memset(pixmap->bytes.data(), 0xFF, pixmap->bytes.size());  // opaque white

    Surface surface(*pixmap);
    cairo_t* cr = surface.cr;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    draw_pictures(cr, page, s, pixmap->width, pixmap->height, pictures, cache);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_surface_flush(surface.surface);
    draw_runs(cr, *pixmap, page, s, faces, cache);
    cairo_surface_mark_dirty(surface.surface);
    draw_rules(cr, page, s);
    draw_frames(cr, page, s);
    draw_ornaments(cr, *pixmap, page, s, cache);
    cairo_surface_flush(surface.surface);
    return std::move(*pixmap);
}

Result<std::vector<std::uint8_t>> rasterize_page(const Page& page, const FaceSet& faces, double width,
                                                 double height, double ppi, const DecodedPictures& pictures,
                                                 RasterCache& cache) {
    auto pixmap = draw_page(page, faces, width, height, ppi, pictures, cache);
    if (!pixmap) return Error{pixmap.error()};
    return encode_png(*pixmap);
}

}  // namespace typeset
