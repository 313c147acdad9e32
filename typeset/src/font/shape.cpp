// Shaping: text into glyph ids, advances and clusters, with the body-size cache.
#include <hb.h>

#include <algorithm>
#include <memory>

#include "font/shaping.hh"
#include "typeset/font.h"
#include "typeset/result.h"
#include "typeset/text.h"

namespace typeset {

namespace {

struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

// Books are set in English. Naming the language keeps the process locale, which HarfBuzz would
// otherwise consult, from choosing a face's language system.
hb_language_t shaping_language() { return hb_language_from_string("en", 2); }

// U+034F COMBINING GRAPHEME JOINER: a starter that draws nothing.
constexpr hb_codepoint_t kGraphemeJoiner = 0x034F;

// Shapes what `buffer` holds and appends the glyphs to `run`.
void shape_filled(hb_buffer_t* buffer, const Face& face, double factor, ShapedRun& run) {
    ShaperLoad& load = shaper_load();
    ++load.calls;
    load.most_characters = std::max<std::size_t>(load.most_characters, hb_buffer_get_length(buffer));
    if (load.keep_texts) {
        unsigned length = 0;
        const hb_glyph_info_t* given = hb_buffer_get_glyph_infos(buffer, &length);
        std::u32string& kept = load.texts.emplace_back();
        for (unsigned i = 0; i < length; ++i) kept.push_back(char32_t(given[i].codepoint));
    }
    hb_shape(face.hb_font(), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    // Reserved for the first part only: an exact reserve for every later part would copy the run each
    // time, in the square of the parts.
    if (run.glyphs.empty()) {
        run.glyphs.reserve(count);
        run.advances.reserve(count);
        run.clusters.reserve(count);
    }
    for (unsigned i = 0; i < count; ++i) {
        run.glyphs.push_back(info[i].codepoint > 0xffff ? 0 : std::uint16_t(info[i].codepoint));
        double advance = double(pos[i].x_advance) * factor;
        run.advances.push_back(advance);
        run.clusters.push_back(info[i].cluster);
        run.width += advance;
    }
}

// Shapes bytes [from, end) of `text`, after a grapheme joiner when `joined`, and appends the glyphs to
// `run`. Clusters count from the start of `text`; the joiner belongs to the cluster at `from`.
void shape_segment(hb_buffer_t* buffer, const Face& face, const hb_segment_properties_t& props,
                   std::string_view text, std::size_t from, std::size_t end, bool joined, double factor,
                   ShapedRun& run) {
    hb_buffer_reset(buffer);
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
    if (joined) hb_buffer_add(buffer, kGraphemeJoiner, unsigned(from));
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), unsigned(from), int(end - from));
    hb_buffer_set_segment_properties(buffer, &props);
    shape_filled(buffer, face, factor, run);
}

// Shapes into `buffer`, which is reset first so nothing of an earlier run carries over. Every text is
// shaped in the parts `shaping_cuts` gives, so no part holds a long run of marks (see there): this is
// the only place that hands text to the shaper.
ShapedRun shape_in(hb_buffer_t* buffer, const FaceSet& faces, std::string_view text, const Style& style,
                   double size) {
    const Face& face = face_for(faces, style);
    ShapedRun run;
    if (text.empty()) return run;

    const double factor = size / double(face.units_per_em());
    const std::vector<ShapingCut> cuts = shaping_cuts(text);
    // Direction and script are guessed from the whole text, so every part is shaped alike.
    hb_buffer_reset(buffer);
    if (!cuts.empty()) {  // a long text: room for its characters at once, not by repeated growth
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
        hb_buffer_pre_allocate(buffer, unsigned(characters));
    }
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_set_language(buffer, shaping_language());
    hb_buffer_guess_segment_properties(buffer);
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(buffer, &props);
    if (cuts.empty()) {
        shape_filled(buffer, face, factor, run);
        return run;
    }
    std::size_t from = 0;
    bool joined = false;
    for (const ShapingCut& cut : cuts) {
        shape_segment(buffer, face, props, text, from, cut.at, joined, factor, run);
        from = cut.at;
        joined = cut.joiner_added;
    }
    shape_segment(buffer, face, props, text, from, text.size(), joined, factor, run);
    return run;
}

}  // namespace

ShaperLoad& shaper_load() {
    thread_local ShaperLoad load;
    return load;
}

ShapedRun shape_text(const FaceSet& faces, std::string_view text, const Style& style, double size) {
    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    return shape_in(buffer.get(), faces, text, style, size);
}

const std::shared_ptr<const ShapedRun>& cached_run(FaceSet& faces, std::string_view text, const Style& style) {
    if (auto it = faces.shape_cache.find(ShapeKeyView{style, text}); it != faces.shape_cache.end()) return it->second;
    if (!faces.shape_buffer) faces.shape_buffer.reset(hb_buffer_create(), BufferDeleter{});
    auto run = std::make_shared<const ShapedRun>(shape_in(faces.shape_buffer.get(), faces, text, style, faces.size));
    return faces.shape_cache.emplace(ShapeKey{style, std::string(text)}, std::move(run)).first->second;
}

GlyphSlice::GlyphSlice(ShapedRun run) {
    const std::size_t n = std::min(run.glyphs.size(), run.advances.size());
    if (n > UINT32_MAX) throw InvariantError("glyph slice: more glyphs than a slice can count");
    size_ = std::uint32_t(n);
    if (run.clusters.size() > UINT32_MAX) throw InvariantError("glyph slice: more clusters than a slice can count");
    clusters_ = std::uint32_t(run.clusters.size());
    run_ = std::make_shared<const ShapedRun>(std::move(run));
}

GlyphSlice::GlyphSlice(std::shared_ptr<const ShapedRun> run, std::size_t first, std::size_t end) {
    if (!run || first > end || end > run->glyphs.size() || run->advances.size() != run->glyphs.size() ||
        run->clusters.size() != run->glyphs.size() || end > UINT32_MAX)
        throw InvariantError("glyph slice: glyph range outside its shaped run");
    first_ = std::uint32_t(first);
    size_ = clusters_ = std::uint32_t(end - first);
    base_ = first < run->clusters.size() ? run->clusters[first] : 0;
    run_ = std::move(run);
}

std::span<const std::uint16_t> GlyphSlice::glyphs() const {
    if (!run_) return {};
    return std::span<const std::uint16_t>(run_->glyphs).subspan(first_, size_);
}

std::span<const double> GlyphSlice::advances() const {
    if (!run_) return {};
    return std::span<const double>(run_->advances).subspan(first_, size_);
}

// Clusters before the first glyph's (right-to-left text) count as its own.
std::uint32_t GlyphSlice::cluster(std::size_t i) const {
    const std::uint32_t c = run_->clusters[first_ + i];
    return c > base_ ? c - base_ : 0;
}

std::span<const std::uint32_t> GlyphSlice::run_clusters() const {
    if (!run_) return {};
    return std::span<const std::uint32_t>(run_->clusters).subspan(first_, clusters_);
}

ShapedRun GlyphSlice::copy() const {
    ShapedRun out;
    out.glyphs.assign(glyphs().begin(), glyphs().end());
    out.advances.assign(advances().begin(), advances().end());
    out.clusters.reserve(clusters_);
    for (std::size_t i = 0; i < clusters_; ++i) out.clusters.push_back(cluster(i));  // extra ones kept too
    for (double a : out.advances) out.width += a;
    return out;
}

double space_width(const FaceSet& faces) { return shape_text(faces, " ", Style{}, faces.size).width; }

std::array<std::shared_ptr<const ShapedRun>, 4> cached_hyphens(FaceSet& faces) {
    return {cached_run(faces, "-", Style{false, false, Role::Body}), cached_run(faces, "-", Style{false, true, Role::Body}),
            cached_run(faces, "-", Style{true, false, Role::Body}), cached_run(faces, "-", Style{true, true, Role::Body})};
}

}  // namespace typeset
