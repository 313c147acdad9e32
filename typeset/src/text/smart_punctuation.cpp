// Straight quotes, apostrophes and three full stops become their typographic forms.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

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

bool is_letter(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC); }

bool is_letter_or_digit(char32_t c) {
    if (is_letter(c)) return true;
    auto cat = u_charType(UChar32(c));
    return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

// Decodes the UTF-8 text (valid, as the reader gives it) into scalar values with their byte offsets.
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 0;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 1;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 2;
        else cp = c & 0x07, n = 3;
        ++i;
        for (int k = 0; k < n && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += cp;
    }
    return out;
}

void append(std::string& out, char32_t cp) {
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

// Full lower-case mapping of the letters from `from` on, compared whole with the elision words.
bool elision_follows(const std::u32string& text, std::size_t from) {
    std::u32string word;
    for (std::size_t j = from; j < text.size() && is_letter(text[j]); ++j) {
        UChar src[2];
        int32_t len = 0;
        U16_APPEND_UNSAFE(src, len, UChar32(text[j]));
        UChar lower[8];
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = u_strToLower(lower, 8, src, len, "", &err);
        if (U_FAILURE(err)) return false;
        for (int32_t k = 0; k < n;) {
            UChar32 c;
            U16_NEXT(lower, k, n, c);
            word += char32_t(c);
        }
        if (word.size() > 6) return false;  // longer than any elision word
    }
    for (auto e : kElisions)
        if (word == e) return true;
    return false;
}

char32_t last_char(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    std::u32string c = decode(s.substr(i));
    return c.empty() ? 0 : c[0];
}

}  // namespace

std::string smart_punctuation(std::string_view text, char32_t previous) {
    // Text without quotes or full stops is the common case and is copied as is.
    if (text.find_first_of("\"'.") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::u32string chars = decode(text);
    char32_t p = previous;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (c == '"') {
            append(out, opens_double(p) ? kLeftDouble : kRightDouble);
            p = c;
        } else if (c == '\'') {
            char32_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
            bool right = is_letter_or_digit(p) || closing_punctuation(p) || (next >= '0' && next <= '9') ||
                         elision_follows(chars, i + 1);
            append(out, right ? kRightSingle : kLeftSingle);
            p = c;
        } else if (c == '.' && i + 2 < chars.size() && chars[i + 1] == '.' && chars[i + 2] == '.') {
            append(out, kEllipsis);
            i += 2;
            p = c;
        } else {
            append(out, c);
            p = c;
        }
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
        out.push_back(std::move(converted));
    }
    return out;
}

}  // namespace typeset
