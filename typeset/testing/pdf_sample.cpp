/*
 * Builds sample input for PDF output: synthetic PNG and JPEG images, shaped glyph runs, and two
 * laid-out pages that place them. The encoders signal failure with an empty vector, so a caller
 * has to check the size. The pages refer to their pictures by name and never call the encoders.
 * Text goes through glyph_run, whose measured width also positions the link on the first page.
 */
#include "pdf_sample.hh"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>

namespace typeset::pdf_sample {

std::vector<std::uint8_t> png_with_alpha(unsigned width, unsigned height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Dividing by width - 1 makes the last column reach exactly 255, and a single column
            // divides by 1 instead of 0. With width 3 the middle pixel gets red 127 and alpha 128.
            p[0] = static_cast<std::uint8_t>(255 * x / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>(255 * y / (height > 1 ? height - 1 : 1));
            p[2] = 160;
            p[3] = static_cast<std::uint8_t>(255 - 255 * x / (width > 1 ? width - 1 : 1));
        }
    }
    return encode_png(rgba, width, height);
}

std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, unsigned width, unsigned height) {
    return encode_png(rgba, width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8);
}

// The data must already be laid out as the colour type and depth demand, since SPNG_FMT_PNG passes
// it on without conversion.
std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& data, unsigned width, unsigned height,
                                     std::uint8_t colour_type, std::uint8_t depth, bool interlaced,
                                     const std::vector<std::uint8_t>& palette) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = depth;
    ihdr.color_type = colour_type;
    ihdr.interlace_method = interlaced ? 1 : 0;
    spng_set_ihdr(ctx, &ihdr);
    if (!palette.empty()) {
        spng_plte plte{};
        // The palette is a flat list of RGB triples, at most 256 of them, the capacity of
        // spng_plte. Leftover bytes are ignored: 7 bytes give 2 entries.
        plte.n_entries = static_cast<std::uint32_t>(palette.size() / 3);
        for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
            plte.entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
        }
        spng_set_plte(ctx, &plte);
    }
    std::vector<std::uint8_t> out;
    if (spng_encode_image(ctx, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        std::size_t length = 0;
        int error = 0;
        // Ownership of the encoded buffer passes to this function, so it is copied and then
        // released with free; spng_ctx_free no longer covers it.
        if (auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &length, &error))) {
            out.assign(buf, buf + length);
            std::free(buf);
        }
    }
    spng_ctx_free(ctx);
    return out;
}

std::vector<std::uint8_t> jpeg(unsigned width, unsigned height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // The mask wraps each ramp into a byte, giving repeating stripes: x = 37 yields 259,
            // stored as 3.
            p[0] = static_cast<unsigned char>((x * 7) & 255);
            p[1] = static_cast<unsigned char>((y * 5) & 255);
            p[2] = static_cast<unsigned char>(((x + y) * 3) & 255);
        }
    }
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long length = 0;
    std::vector<std::uint8_t> out;
    // Pitch 0 means tightly packed rows. As buf starts null, TurboJPEG allocates it, which is why
    // tjFree and not free releases it.
    if (tj && tjCompress2(tj, rgb.data(), static_cast<int>(width), 0, static_cast<int>(height), TJPF_RGB, &buf,
                          &length, TJSAMP_420, 85, 0) == 0) {
        out.assign(buf, buf + length);
    }
    tjFree(buf);
    if (tj) tjDestroy(tj);
    return out;
}

GlyphRun glyph_run(const FaceSet& faces, const std::string& text, const Style& style, double size, double x,
                   double y) {
    ShapedRun shaped = shape_text(faces, text, style, size);
    GlyphRun run;
    // The width has to be read before the next line moves the shaped run away.
    run.width = shaped.width;
    run.shaped = GlyphSlice(std::move(shaped));
    run.text = text;
    run.x = x;
    run.y = y;
    run.size = size;
    run.style = style;
    return run;
}

namespace {

constexpr double kLeft = 54;
constexpr double kMeasure = 288;

// A four-pointed star in a 100-unit box.
std::vector<PathSegment> star() {
    return {PathSegment::move_to({50, 0}),    PathSegment::cubic_to({55, 40}, {60, 45}, {100, 50}),
            PathSegment::cubic_to({60, 55}, {55, 60}, {50, 100}), PathSegment::cubic_to({45, 60}, {40, 55}, {0, 50}),
            PathSegment::cubic_to({40, 45}, {45, 40}, {50, 0}),   PathSegment::close()};
}

}  // namespace

std::vector<Page> sample_pages(const FaceSet& faces) {
    const Style roman{};
    const Style italic{false, true, Role::Body};
    // Both pages exist from the start, so the references taken below stay valid.
    std::vector<Page> pages(2);

    Page& first = pages[0];
    first.pictures.push_back({kPngName, kLeft, 60, 120, 80});
    first.pictures.push_back({kJpegName, kLeft + 150, 60, 120, 80});
    first.runs.push_back(glyph_run(faces, "Chapter One", italic, 20, kLeft, 190));
    const char* lines[] = {"It is a truth universally acknowledged, that a single",
                           "man in possession of a good fortune must be in want",
                           "of a wife. However little known the feelings or views"};
    double y = 220;
    for (const char* line : lines) {
        first.runs.push_back(glyph_run(faces, line, roman, 11, kLeft, y));
        y += 14;
    }
    GlyphRun lead = glyph_run(faces, "Visit", roman, 11, kLeft, y);
    GlyphRun link = glyph_run(faces, kLinkText, italic, 11, kLeft + lead.width + 3, y);
    // The link's box starts 0.8 of the type size above the run's y and is 1.1 sizes high: at y =
    // 262 it spans 253.2 to 265.3. It needs the run's x and width, so it is built before the run
    // is moved.
    first.links.push_back({kLinkHref, link.x, y - 0.8 * 11, link.width, 1.1 * 11});
    first.runs.push_back(std::move(lead));
    first.runs.push_back(std::move(link));
    first.rects.push_back({kLeft, y + 12, kMeasure, 0.6});
    // The height is written as bottom minus top: with y = 262 the frame runs from 50 to 292, 242
    // high.
    first.outlines.push_back({kLeft - 10, 50, kMeasure + 20, y + 30 - 50, 1.5});

    Page& second = pages[1];
    // Scaled by 0.24, the 100-unit star is 24 wide; stepping back 12 from the middle of the
    // measure centres it, from 186 to 210.
    second.ornaments.push_back({star(), kLeft + kMeasure / 2 - 12, 60, 0.24});
    y = 120;
    for (const char* line : {"The second page carries an ornament above its text,",
                             "and a line in italic to close the sample."}) {
        // The first letter picks the style, so rewording these lines can change which one is
        // italic.
        second.runs.push_back(glyph_run(faces, line, line[0] == 'a' ? italic : roman, 11, kLeft, y));
        y += 14;
    }
    return pages;
}

}  // namespace typeset::pdf_sample
