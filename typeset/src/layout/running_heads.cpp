// Running heads and folios.
#include "layout/running_heads.hh"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "layout/fit_search.hh"
#include "layout/frames.hh"

namespace typeset {
namespace {

// The running head's baseline stands this far above the top margin, in body sizes; the folio at
// the foot this far below the bottom margin, in its own size.
constexpr double kHeadRaiseEm = 1.5;
constexpr double kFootDropEm = 1.6;
// A folio keeps this much of its own size clear around it, of frame lines and chapter art.
constexpr double kFolioClearEm = 0.6;

constexpr Style kFurnitureStyle{false, false, Role::Body};

template <typename T>
const T* head_as(const Section& s) {
    return std::get_if<T>(&s.head.value);
}

// Matter pages of these kinds stand alone without a number.
bool unnumbered_matter(const SectionHead::Matter& m) {
    static constexpr std::array<std::string_view, 4> kKinds{"epigraph", "copyright", "dedication", "blank"};
    return m.kind && std::find(kKinds.begin(), kKinds.end(), *m.kind) != kKinds.end();
}

bool full_page_art(const PrintStyle& style) {
    return style.chapter_art.placement == "fullPage" && !style.chapter_art.file.empty();
}

struct Carries {
    bool head = false;
    bool folio = false;
};

Carries what_page_carries(const Section& s, const PagePlace& place) {
    if (head_as<SectionHead::Chapter>(s)) {
        if (!place.first) return {true, true};
        return {false, s.style.drop_folio && !full_page_art(s.style)};
    }
    if (head_as<SectionHead::Plain>(s)) return {true, true};
    if (head_as<SectionHead::Part>(s)) return {false, true};
    if (const auto* m = head_as<SectionHead::Matter>(s)) return {false, place.body_started && !unnumbered_matter(*m)};
    return {};  // title pages and picture pages
}

std::string_view running_head_text(const PrintStyle& style, const Document& document, const PagePlace& place) {
    const std::string& mode = style.running_head;
    if (mode == "none") return {};
    if (!place.right_hand) return mode == "title-chapter" ? document.title : document.author;
    if (mode == "author-chapter" || mode == "title-chapter") return place.chapter_text;
    return document.title;
}

GlyphRun furniture_run(ShapedRun shaped, std::string_view text, double x, double baseline, double size) {
    return glyph_run(std::move(shaped), text, x, baseline, size, kFurnitureStyle);
}

// A running head as set, with its glyphs; no text when the page has none.
struct FittedHead {
    std::string text;
    ShapedRun shaped;
};

// A running head wider than the text block is cut after a whole word and ends in an ellipsis; a
// first word that alone is too wide leaves the page without a running head.
FittedHead fitted_head(const FaceSet& faces, std::string_view text, double size, double width) {
    ShapedRun whole = shape(faces, text, kFurnitureStyle, size);
    if (whole.width <= width) return {std::string(text), std::move(whole)};
    // The cuts, each after a space with the commas, colons, semicolons and spaces before it let go,
    // from the longest to the shortest; the text is left out when a cut keeps nothing.
    std::vector<std::size_t> cuts;
    std::string_view words = text;
    for (std::size_t space; (space = words.find_last_of(' ')) != std::string_view::npos;) {
        words = words.substr(0, space);
        while (!words.empty() && std::string_view(" ,;:").find(words.back()) != std::string_view::npos)
            words.remove_suffix(1);
        if (words.empty()) break;
        cuts.push_back(words.size());
    }
    if (cuts.empty()) return {};
    std::reverse(cuts.begin(), cuts.end());
    auto head = [&](std::size_t i) { return std::string(text.substr(0, cuts[i])) + "\u2026"; };
    auto fits = [&](std::size_t i) { return shape(faces, head(i), kFurnitureStyle, size).width <= width; };
    if (!fits(0)) return {};
    // The whole text's glyphs before each cut, with an ellipsis, guess the longest cut that fits; the
    // cut shaped with its ellipsis decides. Trying every cut from the longest down, each shaped
    // whole, would cost the square of the text's length.
    std::vector<double> before(cuts.size() + 1, 0.0);
    for (std::size_t g = 0; g < whole.advances.size() && g < whole.clusters.size(); ++g)
        before[std::size_t(std::upper_bound(cuts.begin(), cuts.end(), whole.clusters[g]) - cuts.begin())] +=
            whole.advances[g];
    const double ellipsis = shape(faces, "\u2026", kFurnitureStyle, size).width;
    std::size_t guess = 0;
    for (double sum = before[0]; guess + 1 < cuts.size() && sum + before[guess + 1] + ellipsis <= width;)
        sum += before[++guess];
    std::string cut = head(last_fitting(0, cuts.size() - 1, guess, fits));
    ShapedRun shaped = shape(faces, cut, kFurnitureStyle, size);
    return {std::move(cut), std::move(shaped)};
}

}  // namespace

double bleed_top(const PageGeometry& g) { return (g.height - g.trim_height) / 2; }

double safe_edge(const PageGeometry& g) {
    return safe_edge(g.height, g.trim_height);
}

FolioClear folio_clear(const FolioSpot& spot, const PageFrame& f) {
    const double size = kFurnitureSizeEm * f.body;
    const double clear = kFolioClearEm * size;
    return FolioClear{spot.x - clear, spot.baseline - f.cap_ratio * size - clear, spot.x + spot.number.width + clear,
                      spot.baseline + descender_ratio(f.faces) * size + clear};
}

std::optional<FolioSpot> folio_spot(const PrintStyle& style, const PagePlace& place, const PageFrame& f,
                                    bool opener) {
    if (style.folio == "none") return std::nullopt;
    const PageGeometry& g = f.geometry;
    const double size = kFurnitureSizeEm * f.body;
    FolioSpot spot;
    spot.number = shape(f.faces, std::to_string(place.folio), kFurnitureStyle, size);
    const double width = spot.number.width;
    const double outer = place.right_hand ? g.inside + f.text_width - width : g.outside;
    // The foot line keeps the number's descenders clear of the printer's safe area.
    const double foot = std::min(g.height - g.bottom + kFootDropEm * size,
                                 g.height - bleed_top(g) - safe_edge(g) - descender_ratio(f.faces) * size);
    if (style.folio == "top-outside") {
        spot.x = outer;
        spot.baseline = g.top - kHeadRaiseEm * f.body;
        if (opener && style.chapter_art.placement != "fullPage") {
            if (auto art = chapter_art_box(style.chapter_art, place.left, f)) {
                const FolioClear c = folio_clear(spot, f);
                // Dropped to the foot, the number stands centred, clear of a frame's corners.
                if (art->x < c.x1 && art->x + art->width > c.x0 && art->y < c.y1 && art->y + art->height > c.y0) {
                    spot.x = place.left + (f.text_width - width) / 2;
                    spot.baseline = foot;
                }
            }
        }
    } else if (style.folio == "bottom-outside") {
        spot.x = outer;
        spot.baseline = foot;
    } else {
        spot.x = place.left + (f.text_width - width) / 2;
        spot.baseline = foot;
    }
    // At the outer edge of an opener, a frame's corner would be cut for the number: it goes to the
    // centred foot, where the frame is cut along a straight run of line.
    if (opener && near_frame_corner(style, place, folio_clear(spot, f), f)) {
        spot.x = place.left + (f.text_width - width) / 2;
        spot.baseline = foot;
    }
    return spot;
}

void set_running_head_and_folio(Page& page, const Section& s, const PagePlace& place, const PageFrame& f) {
    const Carries carries = what_page_carries(s, place);
    const PrintStyle& style = s.style;
    const double size = kFurnitureSizeEm * f.body;
    if (carries.head) {
        FittedHead head = fitted_head(f.faces, running_head_text(style, f.document, place), size, f.text_width);
        if (!head.text.empty()) {
            ShapedRun& shaped = head.shaped;
            const std::string& text = head.text;
            double x = 0;
            if (style.folio == "top-outside") x = place.left + (f.text_width - shaped.width) / 2;  // folio takes the edge
            else if (place.right_hand) x = place.left + f.text_width - shaped.width;
            else x = place.left;
            const double baseline = f.geometry.top - kHeadRaiseEm * f.body;
            page.runs.push_back(furniture_run(std::move(shaped), text, x, baseline, size));
        }
    }
    if (carries.folio) {
        const bool opener = place.first && head_as<SectionHead::Chapter>(s);
        if (auto spot = folio_spot(style, place, f, opener)) {
            const std::string text = std::to_string(place.folio);
            page.runs.push_back(furniture_run(std::move(spot->number), text, spot->x, spot->baseline, size));
        }
    }
}

}  // namespace typeset
