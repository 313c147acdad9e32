#include "pdf/pdf_text.hh"

#include <algorithm>
#include <cmath>

#include "pdf/pdf_out.hh"

namespace typeset::pdf {

namespace {

// Texts longer than this stand for a whole cluster run rather than one glyph, so they stay out of the
// ToUnicode map and travel as ActualText where they occur.
constexpr std::size_t kMaxMappedText = 32;
// Glyph positions are written in whole thousandths of the em, and the reader's pen never strays more
// than half a thousandth of the em (0.0055 pt at 11 pt) from the layout's position.
constexpr double kAdjustUnits = 1.0;
constexpr int kAdjustDecimals = 0;
constexpr double kDriftTolerance = 0.5;

double round_to(double v, double units) { return round_half_away(v * units) / units; }

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

bool mapped(const FontUse& use, std::uint16_t g, std::string_view text) {
    return g < use.unicode.size() && !text.empty() && same_text(use.unicode[g], text);
}

void put_actual_text(std::string& c, std::string_view text) {
    c.append("/Span<</ActualText");
    if (text.empty()) {
        c.append("()");
    } else {
        c.append("<FEFF");
        put_utf16_hex(c, utf8_to_utf16(text));
        c.push_back('>');
    }
    c.append(">>BDC\n");
}

}  // namespace

int FontTable::index_of(const PdfFont* font) {
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (uses[i].font == font) return static_cast<int>(i);
    }
    FontUse use;
    use.font = font;
    use.used.assign(font->glyph_count, false);
    use.code.assign(font->glyph_count, 0);
    use.unicode.assign(font->glyph_count, std::string());
    use.votes.assign(font->glyph_count, 0);
    uses.push_back(std::move(use));
    return static_cast<int>(uses.size() - 1);
}

// A majority vote in one pass: a glyph standing for one text more often than for all others together
// keeps that text.
void note_glyph(FontUse& use, std::uint16_t g, std::string_view text) {
    if (g >= use.used.size()) return;
    use_glyph(use, g);
    if (text.empty() || text.size() > kMaxMappedText) return;
    std::string& choice = use.unicode[g];
    std::uint32_t& count = use.votes[g];
    if (count == 0) {
        choice.assign(text);
        count = 1;
    } else if (same_text(choice, text)) {
        ++count;
    } else {
        --count;
    }
}

void settle_texts(FontUse& use) {
    for (std::size_t g = 0; g < use.votes.size(); ++g) {
        if (use.votes[g] == 0) use.unicode[g].clear();
    }
}

void TextWriter::run(const GlyphRun& run, int font_index, const FontUse& use) {
    const std::size_t n = glyph_count(run);
    const auto glyphs = run.shaped.glyphs();
    const auto advances = run.shaped.advances();
    const GlyphTexts texts(run);
    if (n == 0 || !finite(run.x, run.y) || !std::isfinite(run.size) || run.size <= 0) return;
    const double size = round_to(run.size, 1000);
    if (size <= 0) return;
    if (!begun_) {
        c_.append("BT\n");
        begun_ = true;
    }
    set_font(font_index, size);
    move_to(run.x, run.y, size);

    double target = run.x;
    std::size_t span_end = 0;
    bool in_span = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (in_span && i == span_end) {
            close_array();
            c_.append("EMC\n");
            in_span = false;
        }
        const std::uint16_t g = glyphs[i];
        if (!in_span && !in_actual_ && !mapped(use, g, texts[i])) {
            span_end = begin_unmapped_span(glyphs, texts, i, use);
            in_span = true;
        }
        adjust_pen(target);
        glyph(code_of(use, g));
        const double width = (g < use.widths.size() ? use.widths[g] : 0.0f) * size_ / 1000.0;
        pen_ += width;
        ideal_ = target + width;
        const double advance = advances[i];
        target += std::isfinite(advance) ? advance : 0.0;
    }
    if (in_span) {
        close_array();
        c_.append("EMC\n");
    }
}

void TextWriter::set_font(int font_index, double size) {
    if (font_index == font_ && size == size_) return;
    close_array();
    c_.append("/F");
    put_int(c_, font_index);
    c_.push_back(' ');
    put_num(c_, size);
    c_.append(" Tf\n");
    font_ = font_index;
    size_ = size;
}

void TextWriter::move_to(double run_x, double run_y, double size) {
    const double x = round_to(run_x, 1000);
    const double y = round_to(page_height_ - run_y, 1000);
    // A run that continues the baseline to the right joins the open TJ array through one gap number.
    const bool continues = positioned_ && y == line_y_ && run_x >= pen_ - 0.5 * size && run_x - pen_ < 100 * size;
    if (continues) return;
    close_array();
    // Lines are reached by moves from the previous line's start: a regular line step is "T*".
    const double dx = round_to(x - line_x_, 1000);
    const double dy = round_to(y - line_y_, 1000);
    if (dx == 0 && leading_ > 0 && dy == -leading_) {
        c_.append("T*\n");
    } else {
        put_num(c_, dx);
        c_.push_back(' ');
        put_num(c_, dy);
        if (dx == 0 && dy < 0) {
            c_.append(" TD\n");
            leading_ = -dy;
        } else {
            c_.append(" Td\n");
        }
    }
    line_x_ = x;
    line_y_ = y;
    pen_ = x;
    ideal_ = x;
    positioned_ = true;
}

std::size_t TextWriter::begin_unmapped_span(std::span<const std::uint16_t> glyphs, const GlyphTexts& texts,
                                            std::size_t from, const FontUse& use) {
    std::string actual;
    std::size_t end = from;
    while (end < glyphs.size() && !mapped(use, glyphs[end], texts[end])) {
        actual.append(texts[end]);
        ++end;
    }
    close_array();
    put_actual_text(c_, actual);
    return end;
}

void TextWriter::adjust_pen(double target) {
    // Equal gaps are written as equal numbers, which keeps the stream compressible; the number is
    // corrected only when rounding has let the pen drift more than the tolerance.
    double adjust = round_to((target - ideal_) * 1000.0 / size_, kAdjustUnits);
    if (std::fabs(pen_ + adjust * size_ / 1000.0 - target) * 1000.0 / size_ > kDriftTolerance) {
        adjust = round_to((target - pen_) * 1000.0 / size_, kAdjustUnits);
    }
    if (adjust == 0) return;
    open_array();
    close_string();
    put_num(c_, -adjust, kAdjustDecimals);
    pen_ += adjust * size_ / 1000.0;
}

void TextWriter::begin_actual(std::string_view text) {
    if (in_actual_) end_actual();
    close_array();
    // Marked content nests inside the text object, so the object begins first.
    if (!begun_) {
        c_.append("BT\n");
        begun_ = true;
    }
    put_actual_text(c_, text);
    in_actual_ = true;
}

void TextWriter::end_actual() {
    if (!in_actual_) return;
    close_array();
    c_.append("EMC\n");
    in_actual_ = false;
}

void TextWriter::finish() {
    end_actual();
    close_array();
    if (begun_) c_.append("ET\n");
}

void TextWriter::open_array() {
    if (!array_open_) {
        c_.push_back('[');
        array_open_ = true;
    }
}

void TextWriter::close_string() {
    if (string_open_) {
        c_.push_back(')');
        string_open_ = false;
    }
}

void TextWriter::close_array() {
    close_string();
    if (array_open_) {
        c_.append("]TJ\n");
        array_open_ = false;
    }
}

// Two bytes of the glyph's code inside a literal string.
void TextWriter::glyph(std::uint16_t g) {
    open_array();
    char buf[5];
    std::size_t n = 0;
    if (!string_open_) {
        buf[n++] = '(';
        string_open_ = true;
    }
    for (char b : {static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)}) {
        if (b == '(' || b == ')' || b == '\\') {
            buf[n++] = '\\';
            buf[n++] = b;
        } else if (b == '\r') {
            buf[n++] = '\\';
            buf[n++] = 'r';
        } else {
            buf[n++] = b;
        }
    }
    c_.append(buf, n);
}

}  // namespace typeset::pdf
