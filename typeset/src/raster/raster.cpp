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
    // Written as a negation so that NaN, for which every comparison is false, lands here with zero
    // and the negatives. The cast below truncates, so callers round or take the ceiling first.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(v);
}

std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // As a float this bound is 2147483648, one past the largest int32. The comparison must include
    // equality, since casting that value would be undefined.
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

bool drawable_size(std::uint64_t w, std::uint64_t h) {
    // A width below 536870912 keeps the row length, width times 4, within a signed 32-bit int, as
    // cairo requires. The sides are tested before the product, so w * h is formed only from
    // bounded values.
    return w >= 1 && h >= 1 && w < 536870912 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide && w * h <= kMaxSurfacePixels;
}

// A cairo surface over a pixmap's bytes; the pixmap keeps the memory.
struct Surface {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    explicit Surface(Pixmap& p) {
        // Rows are width * 4 bytes with no padding, the same layout blend_glyph_mask() uses on
        // these bytes. The pixmap's buffer must not be reallocated while a Surface stands over it.
        surface = cairo_image_surface_create_for_data(p.bytes.data(), CAIRO_FORMAT_ARGB32, int(p.width),
                                                      int(p.height), int(p.width) * 4);
        cr = cairo_create(surface);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    }
    ~Surface() {
        // The context goes first, then the surface. Neither frees the pixels, which stay with the
        // pixmap.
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
    // All zero bytes are transparent black in premultiplied ARGB. The limits checked above keep
    // this size and the int conversions in Surface within range.
    p.bytes.assign(w * h * 4, 0);
    return p;
}

// The rasteriser refuses a rectangle with a number that is not finite or whose far edge overflows.
bool fill_rect(cairo_t* cr, float x, float y, float w, float h) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
    // Two finite numbers can still add up to infinity, so the far edges are tested too. A refused
    // rectangle draws nothing and leaves the context without a pending path.
    if (!std::isfinite(x + w) || !std::isfinite(y + h) || w < 0 || h < 0) return false;
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    return true;
}

void add_path(cairo_t* cr, const PixelPath& path) {
    // A cursor through the flat coordinate list: Move and Line take 2 numbers, Quad 4, Cubic 6 and
    // Close none. Verbs and points must agree, as nothing here checks the end of the list.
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
                // Each control point lies two thirds of the way from an end of the curve to the
                // quadratic's control. From 0 through 3 to 6, the cubic's controls are 2 and 4.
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
                // After a close the current point is the contour's start again, and a Quad that
                // followed would compute its first control from there.
                cx = sx;
                cy = sy;
                break;
        }
    }
}

void fill_path(cairo_t* cr, const PixelPath& path, double dx, double dy) {
    cairo_save(cr);
    // Moving the context instead of the points lets one cached outline serve at any position. The
    // restore undoes the shift for whatever is drawn next.
    cairo_translate(cr, dx, dy);
    add_path(cr, path);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The decoded picture scaled to tw × th pixels by bilinear filtering, edge pixels extended.
std::shared_ptr<const Pixmap> scale_picture(const DecodedPicture& picture, std::uint32_t tw, std::uint32_t th) {
    const std::uint64_t dw = picture.width, dh = picture.height;
    // Checks that the pixel buffer really holds the stated width and height before the loop below
    // reads four bytes for each pixel.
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
    // A pattern matrix maps target positions back to source positions, hence the inverse: halving
    // a picture from 200 to 100 pixels needs a factor of 2.
    cairo_matrix_init_scale(&m, 1.0 / double(sx), 1.0 / double(sy));
    cairo_pattern_set_matrix(pattern, &m);
    {
        // The inner scope ends the surface over the target before the target's pixels are moved
        // into the shared result.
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
        // Phrased so that a NaN size is skipped along with zero and negative ones.
        if (!(sw > 0 && sh > 0)) continue;
        const DecodedPicture& picture = found->second;
        if (picture.width == 0 || picture.height == 0) continue;
        // Rounded up, so 10.2 pixels become 11 and a thin picture still gets at least one pixel.
        const std::uint32_t tw = std::max<std::uint32_t>(saturate_u32(std::ceil(double(sw))), 1);
        const std::uint32_t th = std::max<std::uint32_t>(saturate_u32(std::ceil(double(sh))), 1);

        // Keyed by the whole-pixel size, so placements of the same picture whose sizes round up
        // alike share one scaled copy.
        ScaledPictureKey key{place.name, tw, th};
        auto hit = cache.entries->scaled_pictures.find(key);
        if (hit == cache.entries->scaled_pictures.end()) {
            auto scaled = scale_picture(picture, tw, th);
            if (!scaled) continue;  // an unusable picture is tried again where it recurs
            hit = cache.entries->scaled_pictures.emplace(std::move(key), std::move(scaled)).first;
        }
        const Pixmap& scaled = *hit->second;
        // Pictures sit on whole pixels. A far-off position saturates to an end of the int32 range,
        // which is why the test below adds the width and height in 64 bits.
        const std::int32_t x = saturate_i32(std::round(s * float(place.x)));
        const std::int32_t y = saturate_i32(std::round(s * float(place.y)));
        // Clipped to the page first, so far-off positions never reach the rasteriser's fixed point.
        if (std::int64_t(x) >= std::int64_t(pw) || std::int64_t(y) >= std::int64_t(ph) ||
            std::int64_t(x) + scaled.width <= 0 || std::int64_t(y) + scaled.height <= 0)
            continue;
        // The cached pixmap is only read as a source here; the cast is needed because cairo's
        // constructor takes a non-const pointer.
        cairo_surface_t* src = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(scaled.bytes.data()), CAIRO_FORMAT_ARGB32, int(scaled.width),
            int(scaled.height), int(scaled.width) * 4);
        cairo_save(cr);
        cairo_set_source_surface(cr, src, x, y);
        // The picture already has its final size and a whole-pixel position, so each source pixel
        // lands on one page pixel and further smoothing would gain nothing.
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
    // The nearest quarter may be the next whole pixel: 10.3 gives 10 and 1, while 2.9 gives 4
    // quarters, carried over to 3 and 0. The result therefore stays within 0 to 3.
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
        // Pixels per font unit, used by the outline route: 24 pixels at 1000 units per em give
        // 0.024.
        const float k = px / upem;
        float X = s * float(run.x);
        const float Y = s * float(run.y);
        // The baseline is the same for the whole run, so its quarter is found once. With four
        // steps in each direction, a glyph at one size needs at most 16 masks.
        const auto [fy, qy] = quarter(Y);
        const bool mask_route = px <= kLargestMaskGlyph;  // NaN takes the outline route
        const auto glyphs = run.shaped.glyphs();
        const auto advances = run.shaped.advances();
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const std::uint16_t g = glyphs[i];
            if (mask_route) {
                const auto [fx, qx] = quarter(X);
                // The whole pixel places the mask and the quarter selects it. An X of 10.3 draws
                // the mask shifted by one quarter at pixel 10, so the ink starts from 10.25.
                if (auto mask = glyph_mask(cache, face, run.style, g, px, qx, qy))
                    blend_glyph_mask(pixmap, *mask, saturate_i32(fx), saturate_i32(fy));
            } else if (auto path = glyph_outline(cache, face, run.style, g, k)) {
                // Large glyphs keep their exact fractional position, as their outline is filled
                // afresh each time and no mask has to be shared between positions.
                fill_path(cr, *path, X, Y);
            }
            // The pen advances from the unrounded X, so the quarter-pixel rounding of one glyph
            // does not add up along the run. Glyphs without ink, such as spaces, advance it too.
            X = X + s * float(advances[i]);
        }
    }
}

void draw_rules(cairo_t* cr, const Page& page, float s) {
    // Thin rules are widened to half a pixel and heightened to a full one so that they stay
    // visible. fmax also replaces a NaN or negative extent with that minimum, while a position
    // that is not finite makes fill_rect() skip the rule.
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
        // The far bars are measured back from the outer edge: with Y 10, H 50 and a thickness of
        // 2, the bottom bar covers 58 to 60.
        fill_rect(cr, X, Y + H - t, std::fmax(W, 0.5f), bar);
        fill_rect(cr, X, Y, bar, std::fmax(H, 0.5f));
        fill_rect(cr, X + W - t, Y, bar, std::fmax(H, 0.5f));
    }
}

// The outline at `k` pixels per drawing unit, its origin at (x, y).
std::optional<PixelPath> drawing_path(const Outline& outline, float k, float x, float y) {
    PixelPath path;
    // Scales first and offsets afterwards. Masks are built with a zero offset so they can be
    // reused anywhere; drawings filled in place pass their page position.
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
    // Takes the same exit as glyph outlines, so a drawing with nothing to fill or with a
    // coordinate that is not finite yields no path.
    return finish_path(std::move(path));
}

// Coverage of a filled outline by signed area: every edge adds, to the cells of each row it crosses,
// the area it covers to its right, and a running sum along the row gives each pixel's winding-weighted
// coverage, clamped to full. Its cost follows the edges' length in pixels and the mask's size, however
// many subpaths overlap: the 2D rasteriser's scan lines grew with the number of edges they cross, and
// a drawing of thousands of overlapping paths cost several times what other renderers take.
class AreaMask {
public:
    // The two extra cells take what an edge on the right border of the last row writes past its
    // end: at x equal to the width, row[i0 + 1] is one cell beyond the mask's total size plus one.
    AreaMask(std::uint32_t width, std::uint32_t height)
        : width_(width), height_(height), area_(std::size_t(width) * height + 2, 0.0f) {}

    // A straight edge; the points lie inside the mask.
    void line(float x0, float y0, float x1, float y1) {
        // A horizontal edge spans no height and adds no area; returning here also avoids a
        // division by zero in the slope.
        if (y0 == y1) return;
        // Edges are walked downward and the sign records their original direction. A box with its
        // left edge going down and its right edge going up adds +1 and then -1, so the running sum
        // is 1 between them.
        float dir = 1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dir = -1;
        }
        const float dxdy = (x1 - x0) / (y1 - y0);
        float x = x0;
        const auto last_row = std::min<std::int64_t>(height_, std::int64_t(std::ceil(y1)));
        for (std::int64_t y = std::max<std::int64_t>(0, std::int64_t(y0)); y < last_row; ++y) {
            // The part of the edge's height inside this row. An edge from y 1.25 to 3.5 gives 0.75
            // in row 1, 1 in row 2 and 0.5 in row 3.
            const float dy = std::min(float(y + 1), y1) - std::max(float(y), y0);
            const float xnext = x + dxdy * dy;
            const float d = dy * dir;
            float* row = area_.data() + std::size_t(y) * width_;
            const float left = std::min(x, xnext), right = std::max(x, xnext);
            const float left_floor = std::floor(left);
            const auto i0 = std::int64_t(left_floor);
            const float right_ceil = std::ceil(right);
            const auto i1 = std::int64_t(right_ceil);
            // Within this row the edge stays in one column. Its mean position splits the height
            // between that cell and the next: from x 2.25 to 2.75 over a full row, cells 2 and 3
            // get 0.5 each, so pixel 2 is half covered and those to its right fully.
            if (i1 <= i0 + 1) {
                const float mid = 0.5f * (x + xnext) - left_floor;
                row[i0] += d - d * mid;
                row[i0 + 1] += d * mid;
            } else {
                // The edge crosses several columns, and s is the height it gains per column. The
                // first and last cells receive the small triangles a0 and am, and the cells
                // between receive the rest, so that the row's total is always d.
                const float s = 1.0f / (right - left);
                const float f0 = left - left_floor;
                const float a0 = 0.5f * s * (1 - f0) * (1 - f0);
                const float f1 = right - right_ceil + 1;
                const float am = 0.5f * s * f1 * f1;
                row[i0] += d * a0;
                if (i1 == i0 + 2) {
                    // From x 0.5 to 1.5 over a full row, a0 and am are both 0.125 and the middle
                    // cell gets 0.75. The running sum is then 0.125, 0.875 and 1.
                    row[i0 + 1] += d * (1 - a0 - am);
                } else {
                    // From x 0.5 to 3.5 over a full row, s is 1/3 and the five cells receive about
                    // 0.042, 0.292, 0.333, 0.292 and 0.042. Here a1 and a2 are the coverage
                    // reached after the second cell and before the last two.
                    const float a1 = s * (1.5f - f0);
                    row[i0 + 1] += d * (a1 - a0);
                    for (std::int64_t i = i0 + 2; i < i1 - 1; ++i) row[i] += d * s;
                    const float a2 = a1 + float(i1 - i0 - 3) * s;
                    row[i1 - 1] += d * (1 - a2 - am);
                }
                row[i1] += d * am;
            }
            x = xnext;
        }
    }

    // A cubic curve as straight pieces within a tenth of a pixel, the rasteriser's own tolerance.
    void cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
        constexpr float kTolerance = 0.1f;
        const float ddx = std::max(std::fabs(x0 - 2 * x1 + x2), std::fabs(x1 - 2 * x2 + x3));
        const float ddy = std::max(std::fabs(y0 - 2 * y1 + y2), std::fabs(y1 - 2 * y2 + y3));
        const float dd = std::hypot(ddx, ddy);
        // The number of pieces grows with the square root of the bend: a dd of 12 gives the root
        // of 90, rounded up to 10. A straight cubic has a dd of 0 and still needs one piece; the
        // upper limit bounds the work for huge curves.
        const int n = std::clamp(int(std::ceil(std::sqrt(0.75f * dd / kTolerance))), 1, 1000);
        float px = x0, py = y0;
        for (int i = 1; i <= n; ++i) {
            const float t = float(i) / float(n), u = 1 - t;
            const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
            // The last piece ends on the exact end point, not on a computed one, so the next edge
            // joins without a gap that would leak coverage along a row.
            const float qx = i == n ? x3 : a * x0 + b * x1 + c * x2 + e * x3;
            const float qy = i == n ? y3 : a * y0 + b * y1 + c * y2 + e * y3;
            line(px, py, qx, qy);
            px = qx, py = qy;
        }
    }

    // Coverage bytes, row by row; each row's areas sum to nothing, so its running sum starts at 0.
    void coverage(std::vector<std::uint8_t>& out) const {
        out.resize(std::size_t(width_) * height_);
        for (std::uint32_t y = 0; y < height_; ++y) {
            float sum = 0;
            const float* row = area_.data() + std::size_t(y) * width_;
            std::uint8_t* dst = out.data() + std::size_t(y) * width_;
            for (std::uint32_t x = 0; x < width_; ++x) {
                // Starting each row anew keeps rounding errors from one row out of the next.
                sum += row[x];
                // The absolute value makes the drawing's direction irrelevant. Two overlapping
                // shapes sum to 2 and are clamped to 1, while an inner contour of the opposite
                // direction brings the sum back to 0 and leaves a hole. Half coverage becomes 128.
                dst[x] = std::uint8_t(std::lround(std::min(std::fabs(sum), 1.0f) * 255.0f));
            }
        }
    }

private:
    std::uint32_t width_, height_;
    std::vector<float> area_;
};

// The drawing's coverage at `k` pixels per unit around its origin, with a pixel of room on each side.
PreparedDrawing rasterise_drawing(const Outline& outline, float k) {
    auto path = drawing_path(outline, k, 0, 0);
    if (!path) return {};
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // Control points are included in the bounds. A curve never leaves the hull of its points, so
    // the box may be larger than needed but not too small.
    for (std::size_t i = 0; i + 1 < path->points.size(); i += 2) {
        x0 = std::fmin(x0, path->points[i]), x1 = std::fmax(x1, path->points[i]);
        y0 = std::fmin(y0, path->points[i + 1]), y1 = std::fmax(y1, path->points[i + 1]);
    }
    // For x from 0.3 to 4.2, left is -1 and the right side is 6, which makes a mask 7 pixels wide.
    // The spare column keeps the cells written to the right of an edge inside its own row.
    const double left = std::floor(double(x0)) - 1, top = std::floor(double(y0)) - 1;
    const double w = std::ceil(double(x1)) + 1 - left, h = std::ceil(double(y1)) + 1 - top;
    // The negated test also turns away a product that is NaN. The size is judged in double before
    // anything is narrowed or allocated, and a drawing over the limit is marked for filling in
    // place.
    if (!(w * h <= double(kMaxDrawingMaskPixels)) || w > double(kMaxSurfaceSide) || h > double(kMaxSurfaceSide))
        return PreparedDrawing{nullptr, true};
    auto mask = std::make_shared<GlyphMask>();
    mask->left = std::int32_t(left);
    mask->top = std::int32_t(top);
    mask->width = std::uint32_t(w);
    mask->height = std::uint32_t(h);
    AreaMask area(mask->width, mask->height);
    // Points relative to the mask; every subpath is closed, as a fill closes it.
    const float dx = float(-left), dy = float(-top);
    const float* p = path->points.data();
    float cx = 0, cy = 0, sx = 0, sy = 0;
    bool open = false;
    // Adds the edge back to the start only if something was drawn since the last close. Without
    // that edge a row's areas would not cancel, and coverage would smear to the right border.
    auto close = [&] {
        if (open) area.line(cx, cy, sx, sy);
        cx = sx, cy = sy;
        open = false;
    };
    for (PixelPath::Verb verb : path->verbs) {
        switch (verb) {
            case PixelPath::Verb::Move:
                close();
                sx = cx = p[0] + dx, sy = cy = p[1] + dy;
                p += 2;
                break;
            case PixelPath::Verb::Line:
                area.line(cx, cy, p[0] + dx, p[1] + dy);
                cx = p[0] + dx, cy = p[1] + dy, open = true;
                p += 2;
                break;
            case PixelPath::Verb::Quad: {
                // As the 2D rasteriser draws a quadratic: the cubic with the same curve.
                const float qx = p[0] + dx, qy = p[1] + dy, x = p[2] + dx, y = p[3] + dy;
                area.cubic(cx, cy, cx + 2.0f / 3.0f * (qx - cx), cy + 2.0f / 3.0f * (qy - cy),
                           x + 2.0f / 3.0f * (qx - x), y + 2.0f / 3.0f * (qy - y), x, y);
                cx = x, cy = y, open = true;
                p += 4;
                break;
            }
            case PixelPath::Verb::Cubic:
                area.cubic(cx, cy, p[0] + dx, p[1] + dy, p[2] + dx, p[3] + dy, p[4] + dx, p[5] + dy);
                cx = p[4] + dx, cy = p[5] + dy, open = true;
                p += 6;
                break;
            case PixelPath::Verb::Close: close(); break;
        }
    }
    // The last subpath may end without a Close verb or a following Move, so it is closed here
    // before the areas are summed.
    close();
    area.coverage(mask->coverage);
    return PreparedDrawing{std::move(mask), false};
}

// The drawing at one size, made by whichever thread of the request asks first.
const PreparedDrawing& prepared_drawing(RasterCache& cache, const Outline& outline, float k) {
    DrawingMasks& masks = *cache.entries->drawings;
    DrawingMasks::Slot* slot;
    {
        // The map's lock is held only to find or create the slot, so threads working on other
        // drawings are not kept waiting by a rasterisation.
        std::lock_guard lock(masks.mutex);
        auto& entry = masks.slots[DrawingMaskKey{outline.shared().get(), std::bit_cast<std::uint32_t>(k)}];
        if (!entry) {
            entry = std::make_unique<DrawingMasks::Slot>();
            // Holding the outline keeps its address, which is the key, from being reused by a
            // different drawing.
            entry->outline = outline.shared();
        }
        slot = entry.get();
    }
    // Threads asking for the same drawing wait here and then find it made. The flag is set after
    // the work, so if rasterising throws, the next caller tries again. Once made, the result is
    // not changed here, which lets the reference be read after the lock is released.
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
        // Checked before the lookup, so no slot is created for a scale that is not finite.
        if (!std::isfinite(k) || !std::isfinite(x) || !std::isfinite(y)) continue;
        const PreparedDrawing& prepared = prepared_drawing(cache, o.segments, k);
        if (prepared.mask) {
            // The blend writes to the pixmap behind cairo's back. The flush completes cairo's
            // pending drawing first, and marking the surface dirty afterwards tells it that the
            // pixels have changed.
            cairo_surface_flush(target);
            blend_glyph_mask(pixmap, *prepared.mask, saturate_i32(std::round(x)), saturate_i32(std::round(y)));
            cairo_surface_mark_dirty(target);
        } else if (prepared.fill_in_place) {
            // The position is already in the path, hence the zero shift. It keeps its fraction,
            // unlike a mask, which is laid on whole pixels.
            if (auto path = drawing_path(o.segments, k, x, y)) fill_path(cr, *path, 0, 0);
        }
    }
}

}  // namespace

RasterCache::RasterCache() : entries(std::make_unique<Entries>()) {}
RasterCache::~RasterCache() = default;
// A moved-from cache no longer has its entries, so it may only be destroyed or assigned to.
RasterCache::RasterCache(RasterCache&&) noexcept = default;
RasterCache& RasterCache::operator=(RasterCache&&) noexcept = default;

RasterCache RasterCache::sibling() const {
    RasterCache cache;
    // Only the drawing masks are shared, and access to them is locked. Glyph masks, scaled
    // pictures and FreeType faces start empty in the new cache: they have no lock, and a face
    // carries its current size and glyph from call to call, so two threads must not use the same
    // one.
    cache.entries->drawings = entries->drawings;
    return cache;
}

Result<Pixmap> draw_page(const Page& page, const FaceSet& faces, double width, double height, double ppi,
                         const DecodedPictures& pictures, RasterCache& cache) {
    // Page measures are in points, 72 to the inch: 144 ppi gives a scale of 2, and a width of
    // 595.28 becomes 1191 pixels.
    const float s = float(ppi / 72.0);
    const std::uint32_t pw = saturate_u32(std::round(double(s) * width));
    const std::uint32_t ph = saturate_u32(std::round(double(s) * height));
    // A page that rounds to nothing still gets one pixel on each side. Sizes beyond the surface
    // limits come back empty and are reported as an error.
    auto pixmap = new_pixmap(std::max<std::uint32_t>(pw, 1), std::max<std::uint32_t>(ph, 1));
    if (!pixmap) return Error{"a page of " + std::to_string(pw) + "x" + std::to_string(ph) + " cannot be drawn"};
    std::memset(pixmap->bytes.data(), 0xFF, pixmap->bytes.size());  // opaque white

    Surface surface(*pixmap);
    cairo_t* cr = surface.cr;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    draw_pictures(cr, page, s, pixmap->width, pixmap->height, pictures, cache);
    // Black for all that cairo fills from here on: large glyphs, rules, frames and oversized
    // drawings. Set after the pictures, which bring their own sources.
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // Small glyphs are blended straight into the pixmap, so cairo's work on the pictures must have
    // reached it first.
    cairo_surface_flush(surface.surface);
    draw_runs(cr, *pixmap, page, s, faces, cache);
    cairo_surface_mark_dirty(surface.surface);
    draw_rules(cr, page, s);
    draw_frames(cr, page, s);
    draw_ornaments(cr, *pixmap, page, s, cache);
    // The last fills must be in the pixmap before it is moved out, because the surface is
    // destroyed only after the return value has been built.
    cairo_surface_flush(surface.surface);
    return std::move(*pixmap);
}

Result<std::vector<std::uint8_t>> rasterize_page(const Page& page, const FaceSet& faces, double width,
                                                 double height, double ppi, const DecodedPictures& pictures,
                                                 RasterCache& cache) {
    auto pixmap = draw_page(page, faces, width, height, ppi, pictures, cache);
    // A page that cannot be drawn passes its error on, and the encoder is not started.
    if (!pixmap) return Error{pixmap.error()};
    return encode_png(*pixmap);
}

}  // namespace typeset
