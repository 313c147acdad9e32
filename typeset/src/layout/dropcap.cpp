// Drop capitals: the initial taken from a chapter's first paragraph, its size in the Initial face,
// and its place in front of the first line.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

#include "layout/first_lines.hh"
#include "layout/heading.hh"
#include "typeset/text.h"

namespace typeset {
namespace {

// A drop cap spans at least two lines.
constexpr unsigned kMinimumLines = 2;
constexpr double kSunkenGapEm = 0.1;

struct CodePoint {
    UChar32 c = 0;
    std::size_t start = 0;
    std::size_t end = 0;
};

// The first code point at or after `from`; a broken sequence reads as U+FFFD.
CodePoint code_point_at(const std::string& text, std::size_t from) {
    int32_t at = static_cast<int32_t>(from);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
    return CodePoint{c < 0 ? 0xFFFD : c, from, static_cast<std::size_t>(at)};
}

// Byte offset of the first character that is not white space; the text's length when none is.
std::size_t first_visible(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const CodePoint cp = code_point_at(text, i);
        if (!u_isUWhiteSpace(cp.c)) return i;
        i = cp.end;
    }
    return text.size();
}

bool makes_initial(UChar32 c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xAA && u_hasBinaryProperty(c, UCHAR_ALPHABETIC));
}

// Marks that open dialogue in any of the conventions a novel uses: straight or curly, single or
// double, low-9 and guillemets either way round. The initial takes them with its letter, as the ebook
// does, so a chapter that opens on speech keeps its initial.
bool is_quotation_mark(UChar32 c) {
    switch (c) {
    case '"': case '\'': case 0x201C: case 0x201D: case 0x2018: case 0x2019:
    case 0x201E: case 0x201A: case 0xAB: case 0xBB: case 0x2039: case 0x203A:
        return true;
    default:
        return false;
    }
}

// The first `count` code points of `text`.
std::string first_code_points(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < count && end < text.size(); ++i) end = code_point_at(text, end).end;
    return text.substr(0, end);
}

}  // namespace

std::optional<DropCap> make_drop_cap(const RunList& runs, const PrintStyle& style, const FaceSet& faces) {
    const ChapterStyle& chapter = style.look.chapter;
    if (chapter.drop_cap == "none") return std::nullopt;
    auto visible = std::find_if(runs.begin(), runs.end(),
                                [](const Run& r) { return first_visible(r.text) < r.text.size(); });
    if (visible == runs.end()) return std::nullopt;
    const std::size_t start = first_visible(visible->text);
    CodePoint first = code_point_at(visible->text, start);
    std::size_t marks = 0;
    while (is_quotation_mark(first.c) && first.end < visible->text.size()) {
        first = code_point_at(visible->text, first.end);
        ++marks;
    }
    if (!makes_initial(first.c)) return std::nullopt;

    // A link that shows its own address is never smartened.
    const bool link_text = visible->href && *visible->href == visible->text;
    const bool smart = style.look.smart_punctuation && !link_text;
    DropCap cap;
    cap.initial = visible->text.substr(start, first.end - start);
    // Typed straight marks become the ones the paragraph would show; they are read with the letters
    // after them ("'Tis" elides), and each stays one character.
    if (smart && marks > 0)
        cap.initial = first_code_points(smart_punctuation(std::string_view(visible->text).substr(start), 0), marks + 1);
    const double body = body_size(faces);
    const unsigned n = unsigned(std::min<std::uint64_t>(std::max<std::uint64_t>(chapter.drop_cap_lines, kMinimumLines),
                                                        std::numeric_limits<unsigned>::max()));
    const Style face{false, false, Role::Initial};
    // The initial's top, as a share of its size: its letter's, the capitals of its own face. Quotation
    // marks it carries hang above the cap line as they would, so every initial of a book has one size.
    // The first line's top is the body's capitals.
    const double body_cap = cap_height_ratio(faces) * body;
    double top = cap_height_ratio(faces, Role::Initial);
    if (!(top > 0)) top = cap_height_ratio(faces);
    const double pitch = style.leading * body;
    if (chapter.drop_cap == "sunken") {
        // The initial reaches from the first line's cap height to the n-th baseline.
        cap.rise = double(n - 1) * pitch;
        cap.size = (body_cap + cap.rise) / top;
        cap.gap = kSunkenGapEm * body;
        cap.lines = n;
    } else {
        cap.size = double(n) * body;
        cap.lines = chapter.drop_cap == "raised" ? 1 : n;
    }
    cap.lift = top * cap.size - body_cap;
    cap.shaped = shape_text(faces, cap.initial, face, cap.size);

    Run rest = *visible;
    rest.text.erase(0, first.end);
    // The rest of the word is smartened after its initial, so "I'm" keeps an apostrophe and does not
    // open a quotation; the paragraph's own pass leaves typographic marks as they are.
    if (smart) rest.text = smart_punctuation(rest.text, char32_t(first.c));
    if (!rest.text.empty()) cap.runs.push_back(std::move(rest));
    cap.runs.insert(cap.runs.end(), visible + 1, runs.end());
    cap.word = !cap.runs.empty() && !cap.runs.front().text.empty() && first_visible(cap.runs.front().text) > 0;
    // An initial that stands on its line and is a word of its own keeps the space after it; a sunken
    // one stands apart in its own column.
    if (cap.word && chapter.drop_cap != "sunken") cap.gap = std::max(cap.gap, space_width(faces));
    return cap;
}

void attach_drop_cap(const DropCap& cap, FlowItem& line) {
    Fragment initial;
    // An initial that is a word of its own reads with the space after it, which the gap beside it
    // does not show; one that begins its word reads straight on into the rest of it.
    initial.text = cap.initial;
    if (cap.word) initial.text += ' ';
    initial.shaped = GlyphSlice(cap.shaped);
    initial.width = cap.shaped.width;
    initial.gap = cap.gap;
    initial.size = cap.size;
    initial.shift = cap.rise;
    initial.style = Style{false, false, Role::Initial};
    line.runs.insert(line.runs.begin(), std::move(initial));
    // The line now begins with the initial at the text block's edge.
    const double offset = cap.offset();
    line.x -= offset;
    line.width += offset;
    line.natural_width += offset;
    line.initial_size = cap.size;
    line.initial_lift = cap.lift;
}

}  // namespace typeset
