// Text on a PDF page: which glyphs and texts a document draws with each font, and the text operators
// that draw glyph runs with their glyph advances and the text each glyph stands for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_font.hh"
#include "typeset/page.h"

namespace typeset::pdf {

// The text each glyph of a run stands for: from its cluster to the next glyph's cluster, never
// backwards. Made once per run and inline: it is asked twice for every glyph of the book.
class GlyphTexts {
public:
    explicit GlyphTexts(const GlyphRun& run)
        : text_(run.text), clusters_(run.shaped.run_clusters()), base_(run.shaped.cluster_base()) {}

    std::string_view operator[](std::size_t i) const {
        const std::size_t length = text_.size();
        const std::size_t start = i < clusters_.size() ? std::min<std::size_t>(cluster(i), length) : 0;
        std::size_t end = i + 1 < clusters_.size() ? std::min<std::size_t>(cluster(i + 1), length) : length;
        if (end < start) end = start;
        return text_.substr(start, end - start);
    }

private:
    std::uint32_t cluster(std::size_t i) const { return clusters_[i] > base_ ? clusters_[i] - base_ : 0; }

    std::string_view text_;
    std::span<const std::uint32_t> clusters_;
    std::uint32_t base_;
};

// Whether two glyph texts are equal; most are one letter, which needs no library call.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return a[0] == b[0];
    return a == b;
}

// The glyphs drawn.
inline std::size_t glyph_count(const GlyphRun& run) { return run.shaped.size(); }

// The fonts one document draws with, in order of first use.
struct FontTable {
    std::vector<FontUse> uses;
    int index_of(const PdfFont* font);
};

// Notes a glyph drawn with the text it stands for. The text a glyph stands for most often goes into
// the ToUnicode map, and every other occurrence is marked with ActualText.
void note_glyph(FontUse& use, std::uint16_t g, std::string_view text);

// Settles each glyph's ToUnicode text once every glyph has been noted.
void settle_texts(FontUse& use);

// Writes the text operators of one page, keeping runs of one baseline in one TJ array where it can.
class TextWriter {
public:
    TextWriter(std::string& out, double page_height) : c_(out), page_height_(page_height) {}
    void run(const GlyphRun& run, int font_index, const FontUse& use);
    // Marks the runs written until `end_actual` as reading `text`; inside, no glyph is marked on its own.
    void begin_actual(std::string_view text);
    void end_actual();
    void finish();

private:
    // Selects the font and size when they change.
    void set_font(int font_index, double size);
    // Moves to the run's start, unless it continues the open line to the right.
    void move_to(double run_x, double run_y, double size);
    // Opens an ActualText span for the glyphs from `from` on that the ToUnicode map cannot give;
    // returns the index after the span.
    std::size_t begin_unmapped_span(std::span<const std::uint16_t> glyphs, const GlyphTexts& texts, std::size_t from,
                                    const FontUse& use);
    // Writes the gap that brings the pen to `target`, if any.
    void adjust_pen(double target);
    void open_array();
    void close_string();
    void close_array();
    void glyph(std::uint16_t code);

    std::string& c_;
    double page_height_;
    bool begun_ = false;
    bool positioned_ = false;
    bool array_open_ = false;
    bool string_open_ = false;
    bool in_actual_ = false;
    int font_ = -1;
    double size_ = 0;
    double pen_ = 0;       // where the reader's text position is, in points
    double ideal_ = 0;     // where it would be had every earlier number been exact
    double line_x_ = 0;    // start of the current text line, as written
    double line_y_ = 0;    // baseline of the current text line, as written
    double leading_ = -1;  // the text leading last set; none yet
};

}  // namespace typeset::pdf
