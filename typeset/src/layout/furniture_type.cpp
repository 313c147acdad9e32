// Heading type for the book's furniture.
#include "layout/furniture_type.hh"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace typeset::furniture {
namespace {

// Turns heading text into positioned glyph runs on a page, in plain, upper or small-capital form.
// Measuring and drawing both split the text with case_pieces, shape each piece and add the same
// tracking, so a line chosen by wrap_heading takes up the width it was measured at.
// set_centred_block ties the steps together: it wraps to the text block's width, takes the size
// that comes back, which may be smaller than the one asked for, and sets each line at that size.
constexpr double kSmallCapsScale = 0.78;
constexpr double kSmallCapsTracking = 0.06;
constexpr double kUpperTracking = 0.08;
constexpr double kLinePitch = 1.15;  // between baselines of a wrapped heading, in its size
constexpr double kBlockDepth = 1.4;  // from the block's top to the y below its last line, in its size

// Beyond a to z, the first character with Unicode's lowercase property is U+00AA, so lower code
// points skip the lookup.
bool is_lower(UChar32 c) {
    if (c >= 'a' && c <= 'z') return true;
    return c >= 170 && u_hasBinaryProperty(c, UCHAR_LOWERCASE);
}

// The root locale keeps the result independent of the machine's language: under Turkish rules "i"
// would become a dotted capital. The result can be longer than the input, as "ß" becomes "SS".
std::string upper(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Callers pass the heading's size, not a piece's, so small and full capitals are spaced alike.
double tracking(std::string_view case_name, double size) {
    if (case_name == "smallcaps") return kSmallCapsTracking * size;
    if (case_name == "upper") return kUpperTracking * size;
    return 0;
}

Style heading_style(Role role) { return Style{false, false, role}; }

double piece_size(const CasePiece& piece, double size) { return piece.small ? kSmallCapsScale * size : size; }

// Splits text at runs of white space.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    std::int32_t i = 0;
    const auto n = std::int32_t(text.size());
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        // Malformed UTF-8 gives a negative `c`; its bytes stay in the word.
        U8_NEXT(text.data(), i, n, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word.append(text.substr(std::size_t(start), std::size_t(i - start)));
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

}  // namespace

// With "smallcaps", "Ab c" gives "A" full, "B" small, " " full and "C" small. Empty text gives no
// pieces there, but one empty piece in the other cases.
std::vector<CasePiece> case_pieces(std::string_view text, std::string_view case_name) {
    if (case_name == "upper") return {CasePiece{upper(text), false}};
    if (case_name != "smallcaps") return {CasePiece{std::string(text), false}};
    std::vector<CasePiece> out;
    std::int32_t i = 0;
    const auto n = std::int32_t(text.size());
    std::size_t piece_start = 0;
    bool piece_lower = false;
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        const bool lower = c >= 0 && is_lower(c);
        // The first character has no predecessor, so it must not close a piece.
        if (start > 0 && lower != piece_lower) {
            out.push_back(CasePiece{upper(text.substr(piece_start, std::size_t(start) - piece_start)), piece_lower});
            piece_start = std::size_t(start);
        }
        piece_lower = lower;
    }
    if (piece_start < text.size()) out.push_back(CasePiece{upper(text.substr(piece_start)), piece_lower});
    return out;
}

double heading_width(std::string_view text, std::string_view case_name, double size, Role role, FaceSet& faces) {
    const double track = tracking(case_name, size);
    double width = 0;
    for (const CasePiece& piece : case_pieces(text, case_name)) {
        const ShapedRun shaped = shape(faces, piece.text, heading_style(role), piece_size(piece, size));
        width += shaped.width + track * double(shaped.glyphs.size());
    }
    // Tracking was added after each glyph, but the last one has no neighbour: three glyphs in
    // "upper" at size 10 gain 1.6, not 2.4. The floor covers text without glyphs.
    return std::max(0.0, width - track);
}

WrappedHeading wrap_heading(std::string_view text, std::string_view case_name, double size, Role role,
                            FaceSet& faces, double max_width) {
    WrappedHeading out;
    const std::vector<std::string> words = words_of(text);
    double widest = 0;
    for (const std::string& w : words) widest = std::max(widest, heading_width(w, case_name, size, role, faces));
    // Words are never broken, so one that is too wide shrinks the whole heading: a 250 wide word
    // in a measure of 200 takes size 30 down to 24.
    out.size = max_width < widest && widest > 0 ? max_width / widest * size : size;
    std::string line;
    for (const std::string& w : words) {
        if (line.empty()) {
            line = w;
            continue;
        }
        std::string candidate = line + " " + w;
        if (heading_width(candidate, case_name, out.size, role, faces) > max_width) {
            out.lines.push_back(std::move(line));
            line = w;
        } else {
            line = std::move(candidate);
        }
    }
    if (!line.empty()) out.lines.push_back(std::move(line));
    return out;
}

void set_heading_line(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                      const PageFrame& frame, double left, double baseline, std::string_view align) {
    const double track = tracking(case_name, size);
    std::vector<GlyphRun> runs;
    double width = 0;
    for (const CasePiece& piece : case_pieces(text, case_name)) {
        ShapedRun shaped = shape(frame.faces, piece.text, heading_style(role), piece_size(piece, size));
        GlyphRun run;
        // The advances must grow along with run.width, or the glyphs would drift from the next
        // run's start.
        for (double& a : shaped.advances) a += track;
        run.width = shaped.width + track * double(shaped.glyphs.size());
        run.glyphs = std::move(shaped.glyphs);
        run.advances = std::move(shaped.advances);
        run.clusters = std::move(shaped.clusters);
        run.text = piece.text;
        run.y = baseline;
        run.size = piece_size(piece, size);
        run.style = heading_style(role);
        width += run.width;
        runs.push_back(std::move(run));
    }
    if (runs.empty()) return;
    // Centring ignores the space after the last glyph, though the last run's own width keeps it.
    width = std::max(0.0, width - track);
    double x = align == "left" ? left : left + (frame.text_width - width) / 2;
    for (GlyphRun& run : runs) {
        run.x = x;
        x += run.width;
        page.runs.push_back(std::move(run));
    }
}

double set_centred_block(Page& page, std::string_view text, double size, std::string_view case_name, Role role,
                         const PageFrame& frame, double left, double top) {
    const WrappedHeading wrapped = wrap_heading(text, case_name, size, role, frame.faces, frame.text_width);
    const double s = wrapped.size;
    for (std::size_t i = 0; i < wrapped.lines.size(); ++i)
        set_heading_line(page, wrapped.lines[i], s, case_name, role, frame, left, top + s + double(i) * kLinePitch * s,
                         "center");
    // Empty text still takes one line's depth; without this, size() - 1 would wrap around.
    if (wrapped.lines.empty()) return top + kBlockDepth * s;
    // Three lines at size 20 have baselines 20, 43 and 66 below `top`, and the result is 74 below
    // it.
    return top + double(wrapped.lines.size() - 1) * kLinePitch * s + kBlockDepth * s;
}

}  // namespace typeset::furniture
