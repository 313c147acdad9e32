// Hyphenation and optimum-fit line breaking: one stretch of shaped words in, line boxes out.
//
// `hyphenate_items` cuts the words into break items, adding hyphenation points to purely alphabetic
// words; `break_paragraph` chooses the breaks by total fit over the whole stretch and falls back to
// first-fit filling when no feasible set of breaks exists. Both are pure: inputs by reference, new lists
// out, nothing kept between calls. All lengths are in points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace typeset {

// What may happen after a break item.
enum class BreakKind : std::uint8_t {
    Space = 0,     // a line may end here, at the space that follows
    Hyphen = 1,    // a hyphenation point: a line may end here and then gets a hyphen
    Forced = 2,    // the stretch ends here (exactly one, on its last piece)
    Never = 255,   // no break: the word runs on into the next one without a space
};

// One indivisible piece of text, in reading order.
struct BreakItem {
    std::size_t word = 0;   // index of the word the piece belongs to
    std::size_t start = 0;  // glyph range inside that word, end exclusive
    std::size_t end = 0;
    double width = 0;         // sum of the piece's advances
    double glue = 0;          // the interword space that follows; only a word's last piece has one
    double hyphen_width = 0;  // the hyphen added when the line breaks here; non-zero on hyphenation points
    BreakKind kind = BreakKind::Never;
};

struct LineSlot {
    double x = 0;      // left offset of the line inside the text block
    double width = 0;  // the line's measure
};

// The measure of the lines of one stretch: slots for the first lines, then one for all the rest.
struct LineWidths {
    std::vector<LineSlot> lines;
    LineSlot rest;
};

// One output line.
struct LineBox {
    std::size_t start = 0;  // the line's items, end exclusive; boxes are contiguous and cover all items
    std::size_t end = 0;
    double x = 0;        // slot x, plus the indent on line 0
    double width = 0;    // target measure: slot width, minus the indent on line 0
    double natural = 0;  // material width: items and glues without the last glue, plus the hyphen if any
    std::size_t gaps = 0;  // interword spaces inside the line (items with glue, the last not counted)
    bool hyphenated = false;
    bool last = false;  // the last line of the stretch
};

// English hyphenation patterns (Liang's method), compiled into the program and loaded once for the
// whole program; they are only read. A default-constructed Hyphenator has no patterns and finds no
// points. A Hyphenator remembers the points of every word it has hyphenated, so it belongs to one job:
// no two threads use one at once (another thread of the job takes `sharing_patterns`).
class Hyphenator {
public:
    Hyphenator();
    ~Hyphenator();
    Hyphenator(Hyphenator&&) noexcept;
    Hyphenator& operator=(Hyphenator&&) noexcept;

    // Loads the built-in US English patterns. A failure to load our own data is an InvariantError.
    static Hyphenator english();

    // The same patterns, shared without loading them again, with a word memory of its own: for another
    // thread of the same job.
    Hyphenator sharing_patterns() const;

    bool loaded() const;

    // Break positions, in characters from the start of `word`, for a word made only of letters, with
    // at least 2 characters before and 3 after every point. Empty for any other word.
    std::vector<std::size_t> points(std::string_view word) const;

    // The same points without a copy, valid as long as the Hyphenator.
    std::span<const std::size_t> known_points(std::string_view word) const;

private:
    struct Dictionary;
    std::unique_ptr<Dictionary> dict_;
};

// What break items need of one shaped word.
struct BreakWord {
    std::span<const double> advances;  // one per glyph, points
    std::string_view text;             // the word's characters, UTF-8
    bool space_after = false;          // a space follows this word
    // Per glyph, where its cluster starts in `text`; a word may be cut only where this changes. Empty:
    // every glyph is a cluster of its own.
    std::span<const std::uint32_t> clusters = {};
};

// Cuts the words of one stretch into break items. With `hyphenate` on, a purely alphabetic word whose
// glyph count equals its character count gets one `Hyphen` item per point; the last piece of the last
// word is `Forced`.
std::vector<BreakItem> hyphenate_items(std::span<const BreakWord> words, double space_width,
                                       double hyphen_width, bool hyphenate, const Hyphenator& patterns);

// Cuts every piece wider than the narrowest line of `widths` (the first line less `indent`) into
// pieces that fit it, each as many whole clusters as fit, at least one: a word longer than the measure
// is broken at the measure instead of running off the page. The cuts are no breaks for total fit, so a
// stretch that holds such a word is filled first fit, which ends a line at any piece. The last piece of
// a cut keeps its item's kind, glue and hyphen.
std::vector<BreakItem> cut_overlong_items(std::vector<BreakItem> items, std::span<const BreakWord> words,
                                          const LineWidths& widths, double indent);

// Chooses the lines of one stretch by total fit; falls back to first fit when no feasible set of breaks
// reaches the end. An empty item list gives no lines.
std::vector<LineBox> break_paragraph(std::span<const BreakItem> items, const LineWidths& widths,
                                     double indent, double space_width);

// First-fit filling alone: the fallback of `break_paragraph`, also used to compare the two.
std::vector<LineBox> break_first_fit(std::span<const BreakItem> items, const LineWidths& widths,
                                     double indent);

}  // namespace typeset
