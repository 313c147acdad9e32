// Heading tools: case pieces, measuring, wrapping and setting heading lines and ornaments.
#include "layout/heading.hh"

#include <hb.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/fit_search.hh"

namespace typeset {
namespace {

constexpr double kSmallCapsTracking = 0.06;
constexpr double kUpperTracking = 0.08;
// A centred block's last line takes this many fitted sizes of room, its descenders included.
constexpr double kBlockFoot = 1.4;
// An ornament keeps this much space below it.
constexpr double kOrnamentSpaceEm = 2.6;

// Decodes one code point; a broken sequence reads as U+FFFD and moves on by at least one byte.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
    UChar32 c = 0;
    int32_t at = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? 0xFFFD : c;
}

bool is_lower(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 170 && u_hasBinaryProperty(c, UCHAR_LOWERCASE));
}

bool is_space(UChar32 c) { return u_isUWhiteSpace(c); }

// Full Unicode upper-casing: one character may become several ("ß" becomes "SS").
std::string upper(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0, start = 0;
    bool in_word = false;
    while (i < text.size()) {
        const std::size_t at = i;
        const bool space = is_space(next_code_point(text, i));
        if (space && in_word) words.emplace_back(text.substr(start, at - start));
        if (!space && !in_word) start = at;
        in_word = !space;
    }
    if (in_word) words.emplace_back(text.substr(start));
    return words;
}

// Words [from, end) with one space between each two.
std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t end) {
    std::string line;
    for (std::size_t i = from; i < end; ++i) {
        if (i > from) line += ' ';
        line += words[i];
    }
    return line;
}

// The ends of greedy lines over `count` words: a line takes the next word while the line with it,
// shaped whole, is no wider than `room`, and a first word stands on its line whatever its width. What
// a line takes when shaped whole (`width_of(from, end)`, words [from, end)) differs from the sum of its
// words measured alone (`estimate(from, end)`) only by what the shaper does across the spaces, so the
// sum, corrected at each space by what one shaped line shows, says where to break and shaping decides.
// Each line is shaped a few times however many words it holds: growing it word by word and shaping it
// each time would cost the square of its length.
template <typename Estimate, typename WidthOf>
std::vector<std::size_t> greedy_line_ends(std::size_t count, double room, Estimate&& estimate, WidthOf&& width_of) {
    constexpr int kCorrections = 2;
    std::vector<std::size_t> ends;
    std::vector<std::pair<std::size_t, double>> shaped;  // this line's ends already shaped, with their widths
    for (std::size_t from = 0; from < count; from = ends.back()) {
        shaped.clear();
        auto exact = [&](std::size_t end) {
            for (const auto& [e, w] : shaped)
                if (e == end) return w;
            return shaped.emplace_back(end, width_of(from, end)).second;
        };
        double per_space = 0;
        auto guess_end = [&] {
            std::size_t end = from + 1;
            while (end < count && !(estimate(from, end + 1) + per_space * double(end - from) > room)) ++end;
            return end;
        };
        std::size_t guess = guess_end();
        for (int round = 0; round < kCorrections && guess > from + 1; ++round) {
            per_space = (exact(guess) - estimate(from, guess)) / double(guess - from - 1);
            const std::size_t next = guess_end();
            if (next == guess) break;
            guess = next;
        }
        ends.push_back(last_fitting(from + 1, count, guess, [&](std::size_t end) { return !(exact(end) > room); }));
    }
    return ends;
}

std::vector<ShapedSpan> shape_heading(std::string_view text, std::string_view case_name, double size, Role role,
                                      const FaceSet& faces) {
    return shape_spans(case_pieces(text, case_name), size, Style{false, false, role},
                       heading_tracking(case_name, size), faces);
}

double spans_width(const std::vector<ShapedSpan>& spans, double tracking) {
    double width = 0;
    for (const ShapedSpan& s : spans) width += s.run.width;
    return std::max(0.0, width - tracking);
}

// How far a line's ink reaches left of where it starts and right of where its width ends: a letter
// such as W or V may stand out past its advance.
struct Overhang {
    double left = 0, right = 0;
};

Overhang overhang(const std::vector<ShapedSpan>& spans, double width, Role role, const FaceSet& faces) {
    const Face& face = face_for(faces, Style{false, false, role});
    const double unit = 1.0 / double(face.units_per_em());
    Overhang o;
    double pen = 0;
    for (const ShapedSpan& s : spans) {
        const auto& glyphs = s.run.glyphs;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            hb_glyph_extents_t e{};
            if (hb_font_get_glyph_extents(face.hb_font(), glyphs[i], &e) && e.width != 0) {
                const double x0 = pen + e.x_bearing * unit * s.size, x1 = x0 + e.width * unit * s.size;
                o.left = std::max(o.left, -std::min(x0, x1));
                o.right = std::max(o.right, std::max(x0, x1) - width);
            }
            pen += s.run.advances[i];
        }
    }
    return o;
}

// A heading line's width and its ink past its ends, from one shaping.
struct HeadingMeasure {
    double width = 0;
    Overhang ink;

    // From the ink's left end to its right, wherever it passes the advances.
    double extent() const { return width + ink.left + ink.right; }
};

HeadingMeasure measure_heading(std::string_view text, std::string_view case_name, double size, Role role,
                               const FaceSet& faces) {
    const std::vector<ShapedSpan> spans = shape_heading(text, case_name, size, role, faces);
    const double width = spans_width(spans, heading_tracking(case_name, size));
    return HeadingMeasure{width, overhang(spans, width, role, faces)};
}

}  // namespace

double heading_extent(std::string_view text, std::string_view case_name, double size, Role role,
                      const FaceSet& faces) {
    return measure_heading(text, case_name, size, role, faces).extent();
}

std::vector<CaseSpan> case_pieces(std::string_view text, std::string_view case_name) {
    if (case_name == "upper") return {CaseSpan{upper(text), false}};
    if (case_name != "smallcaps") return {CaseSpan{std::string(text), false}};
    std::vector<CaseSpan> pieces;
    std::size_t i = 0, start = 0;
    bool small = false;
    while (i < text.size()) {
        const std::size_t at = i;
        const bool lower = is_lower(next_code_point(text, i));
        if (at > 0 && lower != small) {
            pieces.push_back(CaseSpan{upper(text.substr(start, at - start)), small});
            start = at;
        }
        small = lower;
    }
    if (start < text.size()) pieces.push_back(CaseSpan{upper(text.substr(start)), small});
    return pieces;
}

double heading_tracking(std::string_view case_name, double size) {
    if (case_name == "smallcaps") return kSmallCapsTracking * size;
    if (case_name == "upper") return kUpperTracking * size;
    return 0;
}

double heading_width(std::string_view text, std::string_view case_name, double size, Role role,
                     const FaceSet& faces) {
    return spans_width(shape_heading(text, case_name, size, role, faces), heading_tracking(case_name, size));
}

WrappedHeading wrap_heading(std::string_view text, std::string_view case_name, double size, Role role,
                            const FaceSet& faces, double max_width) {
    WrappedHeading out;
    const std::vector<std::string> words = split_words(text);
    // Words and lines are measured by their ink where it reaches past their advances, so that no
    // line's ink leaves the measure.
    std::vector<HeadingMeasure> measures;
    measures.reserve(words.size());
    double widest = 0;
    for (const std::string& w : words) {
        const HeadingMeasure& m = measures.emplace_back(measure_heading(w, case_name, size, role, faces));
        widest = std::max(widest, m.extent());
    }
    // A text block narrower than nothing sets no heading rather than one of negative size.
    out.size = max_width < widest && widest > 0 ? std::max(0.0, max_width / widest * size) : size;
    // Widths and ink scale with the size, so the words measured at the given size guess the lines at
    // the fitted one: each word with the tracking after its last glyph and a space, less those after
    // the line's last word, and the ink past the line's ends.
    const double scale = size > 0 ? out.size / size : 0;
    const double tracking = heading_tracking(case_name, size) * scale;
    const double space = heading_width(" ", case_name, size, role, faces) * scale + tracking;
    std::vector<double> before(words.size() + 1, 0.0);
    for (std::size_t i = 0; i < words.size(); ++i)
        before[i + 1] = before[i] + measures[i].width * scale + tracking + space;
    auto estimate = [&](std::size_t from, std::size_t end) {
        const double ink = (measures[from].ink.left + measures[end - 1].ink.right) * scale;
        return before[end] - before[from] - tracking - space + ink;
    };
    const std::vector<std::size_t> ends = greedy_line_ends(words.size(), max_width, estimate,
                                                           [&](std::size_t from, std::size_t end) {
        return heading_extent(joined(words, from, end), case_name, out.size, role, faces);
    });
    std::size_t from = 0;
    for (std::size_t end : ends) {
        out.lines.push_back(joined(words, from, end));
        from = end;
    }
    return out;
}

std::vector<std::string> wrap_words(const FaceSet& faces, std::string_view text, const Style& style, double size,
                                    double room) {
    if (shape(faces, text, style, size).width <= room) return {std::string(text)};
    const std::vector<std::string> words = split_words(text);
    if (words.empty()) return {std::string()};
    const double space = shape(faces, " ", style, size).width;
    std::vector<double> before(words.size() + 1, 0.0);
    for (std::size_t i = 0; i < words.size(); ++i)
        before[i + 1] = before[i] + shape(faces, words[i], style, size).width + space;
    auto estimate = [&](std::size_t from, std::size_t end) { return before[end] - before[from] - space; };
    const std::vector<std::size_t> ends = greedy_line_ends(words.size(), room, estimate,
                                                           [&](std::size_t from, std::size_t end) {
        return shape(faces, joined(words, from, end), style, size).width;
    });
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end : ends) {
        lines.push_back(joined(words, from, end));
        from = end;
    }
    return lines;
}

std::vector<std::string> subheading_lines(const FaceSet& faces, std::string_view text, double body,
                                          double text_width) {
    if (text.empty()) return {};
    return wrap_words(faces, text, Style{false, true, Role::Body}, kSubheadingSizeEm * body, text_width);
}

double set_heading_line(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                        const FaceSet& faces, double left, double text_width, double baseline,
                        std::string_view align) {
    const double tracking = heading_tracking(case_name, size);
    std::vector<ShapedSpan> spans = shape_heading(text, case_name, size, role, faces);
    const double width = spans_width(spans, tracking);
    // "right" and every other alignment centre the heading. Ink that stands out past the line's ends
    // is kept inside the measure: a flush-left line starts that much further in, a centred one moves
    // clear of the edge it would cross.
    const Overhang o = overhang(spans, width, role, faces);
    double x = align == "left" ? left + o.left : left + (text_width - width) / 2;
    if (align != "left") x = std::max(left + o.left, std::min(x, left + text_width - width - o.right));
    // Capitals and small capitals read as the words as written, not as pieces of upper case.
    const std::size_t first = page.runs.size();
    const bool recased = spans.size() > 1 || (spans.size() == 1 && spans.front().text != text);
    for (ShapedSpan& s : spans) {
        if (s.text.empty()) continue;
        GlyphRun run;
        run.width = s.run.width;
        run.shaped = GlyphSlice(std::move(s.run));
        run.text = std::move(s.text);
        run.x = x;
        run.y = baseline;
        run.size = s.size;
        run.style = Style{false, false, role};
        x += run.width;
        page.runs.push_back(std::move(run));
    }
    if (recased && page.runs.size() > first)
        page.actual_texts.push_back(ActualText{first, page.runs.size() - first, std::string(text)});
    return width;
}

Ink glyph_ink(const FaceSet& faces, const Style& style, double size, std::span<const std::uint16_t> glyphs) {
    const Face& face = face_for(faces, style);
    const double scale = size / double(face.units_per_em());
    Ink ink;
    for (std::uint16_t glyph : glyphs) {
        hb_glyph_extents_t e{};
        if (!hb_font_get_glyph_extents(face.hb_font(), glyph, &e)) continue;
        ink.above = std::max(ink.above, e.y_bearing * scale);
        ink.below = std::max(ink.below, -(e.y_bearing + e.height) * scale);
    }
    return ink;
}

Ink heading_line_ink(std::string_view text, std::string_view case_name, double size, Role role, const FaceSet& faces) {
    Ink ink;
    for (const ShapedSpan& s : shape_heading(text, case_name, size, role, faces)) {
        const Ink piece = glyph_ink(faces, Style{false, false, role}, s.size, s.run.glyphs);
        ink.above = std::max(ink.above, piece.above);
        ink.below = std::max(ink.below, piece.below);
    }
    return ink;
}

double set_centred_block(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                         const FaceSet& faces, double left, double text_width, double top) {
    const WrappedHeading wrapped = wrap_heading(text, case_name, size, role, faces, text_width);
    const double step = kHeadingLineSpacing * wrapped.size;
    double baseline = top + wrapped.size;
    for (const std::string& line : wrapped.lines) {
        set_heading_line(page, line, wrapped.size, case_name, role, faces, left, text_width, baseline, "center");
        baseline += step;
    }
    const double more = wrapped.lines.empty() ? 0 : double(wrapped.lines.size() - 1) * step;
    return top + more + kBlockFoot * wrapped.size;
}

namespace {

struct OrnamentChoice {
    const std::string* key = nullptr;
    double factor = 0;
};

// A custom drawing wins; otherwise a built-in name with its width factor; otherwise none.
std::optional<OrnamentChoice> choose_ornament(const std::string& name, const CustomOrnament& custom) {
    if (!custom.file.empty()) return OrnamentChoice{&custom.file, custom.width_em};
    if (auto factor = builtin_width_factor(name)) return OrnamentChoice{&name, *factor};
    return std::nullopt;
}

}  // namespace

double ornament_width(double scale, double factor, double body, double room) {
    const double width = scale * factor * body;
    return std::isfinite(room) ? std::min(width, std::max(room, 0.0)) : width;
}

double place_ornament(Page& page, const std::string& name, const CustomOrnament& custom, double scale,
                      const OrnamentSet& ornaments, double body, double left, double text_width, double y) {
    auto choice = choose_ornament(name, custom);
    if (!choice) return y;
    auto drawing = find_drawing(ornaments, *choice->key);
    if (!drawing) return y;
    const double width = ornament_width(scale, choice->factor, body, text_width);
    OrnamentPlacement placed;
    placed.segments = *drawing->segments;
    placed.scale = width / drawing->width;
    placed.x = left + (text_width - width) / 2;
    placed.y = y;
    page.ornaments.push_back(std::move(placed));
    return y + drawing->height * (width / drawing->width) + kOrnamentSpaceEm * body;
}

double chapter_ornament_height(const PrintStyle& style, double body, double text_width, const OrnamentSet& ornaments) {
    auto choice = choose_ornament(style.look.chapter.ornament, style.custom_ornaments.chapter);
    if (!choice) return 0;
    auto drawing = find_drawing(ornaments, *choice->key);
    if (!drawing) return 0;
    const double width =
        ornament_width(kChapterOrnamentScale * style.chapter_ornament_scale, choice->factor, body, text_width);
    return drawing->height * width / drawing->width;
}

double item_lift(const FlowItem& item, double cap_ratio, double body) {
    if (item.initial_lift) return *item.initial_lift;
    return item.initial_size ? cap_ratio * (*item.initial_size - body) : 0;
}

ChapterHeadMetrics chapter_head_metrics(const std::vector<FlowItem>& items, const FaceSet& faces, double body,
                                        bool has_subheading, const PrintStyle& style) {
    const ChapterStyle& chapter = style.look.chapter;
    ChapterHeadMetrics m;
    m.subheading_gap = has_subheading ? descender_ratio(faces) * body * kSubheadingSizeEm : 0;
    if (!items.empty()) m.initial_lift = item_lift(items.front(), cap_height_ratio(faces), body);
    if (chapter.drop_cap != "raised") m.drop_rise = m.initial_lift;
    return m;
}

}  // namespace typeset
