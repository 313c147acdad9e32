// Straight quotes, apostrophes and three full stops become their typographic forms.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>

#include "typeset/text.h"

namespace typeset {
namespace {

constexpr char32_t kLeftDouble = 0x201C;
constexpr char32_t kRightDouble = 0x201D;
constexpr char32_t kLeftSingle = 0x2018;
constexpr char32_t kRightSingle = 0x2019;
constexpr char32_t kEllipsis = 0x2026;

// A single quote before one of these words stands for left-out letters ('tis, 'n', 'round).
constexpr std::array<std::u32string_view, 14> kElisions{
    U"n", U"em", U"im", U"er", U"tis", U"til", U"twas", U"till", U"bout", U"twere", U"round", U"cause", U"neath", U"gainst"};

bool opens_double(char32_t p) {
    switch (p) {
        case 0x0000: case 0x0009: case 0x000A: case 0x0020: case 0x0028: case 0x002D: case 0x005B:
        case 0x007B: case 0x00A0: case 0x2013: case 0x2014: case 0x2018: case 0x201C:
            return true;
        default:
            return false;
    }
}

bool closing_punctuation(char32_t p) {
    return p == '!' || p == ',' || p == '.' || p == ':' || p == ';' || p == '?';
}

bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII is answered here: most prose never reaches the character database.
bool is_letter(char32_t c) { return c < 0x80 ? ascii_letter(c) : u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC); }

bool is_letter_or_digit(char32_t c) {
    if (c < 0x80) return ascii_letter(c) || (c >= '0' && c <= '9');
    if (is_letter(c)) return true;
    auto cat = u_charType(UChar32(c));
    return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

// The scalar value at byte `i` of valid UTF-8 text, and its length in bytes.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t n;
    if (c < 0x80) return length = 1, c;
    if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    length = std::min(n, s.size() - i);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Whether the letters from byte `from` on, in full lower case, make one of the elision words.
bool elision_follows(std::string_view text, std::size_t from) {
    std::u32string word;
    std::size_t n = 0;
    for (std::size_t j = from; j < text.size(); j += n) {
        char32_t c = decode_at(text, j, n);
        if (!is_letter(c)) break;
        if (c < 0x80) {
            word += c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
            if (word.size() > 6) return false;
            continue;
        }
        UChar src[2];
        int32_t len = 0;
        U16_APPEND_UNSAFE(src, len, UChar32(c));
        UChar lower[8];
        UErrorCode err = U_ZERO_ERROR;
        int32_t m = u_strToLower(lower, 8, src, len, "", &err);
        if (U_FAILURE(err)) return false;
        for (int32_t k = 0; k < m;) {
            UChar32 l;
            U16_NEXT(lower, k, m, l);
            word += char32_t(l);
        }
        if (word.size() > 6) return false;  // longer than any elision word
    }
    for (auto e : kElisions)
        if (word == e) return true;
    return false;
}

// The first quote or full stop at or after byte `from`, or the text's size. A plain loop: the
// library's find_first_of searches the set once per character.
std::size_t next_quote_or_stop(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'' || c == '.') return i;
    }
    return text.size();
}

char32_t last_char(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    std::size_t n = 0;
    return decode_at(s, i, n);
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}


std::string smart_punctuation(std::string_view text, char32_t previous) {
    // Text without quotes or full stops is the common case and is copied as is.
    if (next_quote_or_stop(text, 0) == text.size()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    char32_t p = previous;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += n) {
        // Ordinary characters up to the next quote or full stop are copied in one piece.
        std::size_t stop = next_quote_or_stop(text, i);
        if (stop > i) {
            out.append(text, i, stop - i);
            p = last_char(text.substr(i, stop - i));
            n = stop - i;
            continue;
        }
        char32_t c = decode_at(text, i, n);
        if (c == '"') {
            append_utf8(out, opens_double(p) ? kLeftDouble : kRightDouble);
        } else if (c == '\'') {
            bool digit_follows = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
            bool right = is_letter_or_digit(p) || closing_punctuation(p) || digit_follows || elision_follows(text, i + 1);
            append_utf8(out, right ? kRightSingle : kLeftSingle);
        } else if (c == '.' && text.compare(i, 3, "...") == 0) {
            append_utf8(out, kEllipsis);
            n = 3;
        } else {
            out.append(text, i, n);
        }
        p = c;
    }
    return out;
}

std::vector<Run> smarten_runs(const std::vector<Run>& runs) {
    std::vector<Run> out;
    out.reserve(runs.size());
    char32_t carried = 0;
    for (const Run& run : runs) {
        Run converted = run;
        if (!(run.href && *run.href == run.text)) converted.text = smart_punctuation(run.text, carried);
        if (!converted.text.empty()) carried = last_char(converted.text);
        // A line break starts the text again: what stood before it decides nothing after it, so a
        // quote that begins the new line opens.
        if (run.line_break) carried = 0;
        out.push_back(std::move(converted));
    }
    return out;
}

}  // namespace typeset
