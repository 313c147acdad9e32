/*
 * Reads JSON on demand: the caller asks for the value it expects and the cursor `pos_` moves
 * forward over the text. A container is walked in a fixed order: an open call, `next_key` and
 * `colon` or `next_element` before each value, then `close`. `first_` keeps one flag per open
 * container, so its size is also the depth. Refusals are thrown as a `Failure`, with a line and
 * column set at once or later by `place`. Strings come back as views into the text, or into a
 * scratch buffer if they held escapes. `read_tree` stores a whole value instead, and `skip_value`
 * only checks one.
 */
#include "json/reader.hh"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "json/quote.hh"
#include "typeset/text.h"  // append_utf8, valid_utf8

namespace typeset::json {

namespace {

// The message names what was being read when the text ran out, so one missing byte can be reported
// in different ways: after a comma in an object it is a value, before the comma it is the object.
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr unsigned kReplacementCharacter = 0xFFFD;

// Takes an int so that the negative result `peek` gives at the end of the text can be passed in
// and is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is not a hex digit. Callers shift in 0 for it and remember the failure,
// since shifting in -1 would set all the higher bits.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages

std::string Failure::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// For refusals made without a reader at hand, such as a value of the right type but out of range;
// `Reader::place` can add the position afterwards.
void fail(std::string message) { throw Failure{std::move(message), 0, 0}; }

std::string invalid_type(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}
std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// The wording depends on how many names there are: none, one, two joined by "or", or a list such
// as "expected one of `a`, `b`, `c`". Names appear in the order given.
std::string unknown_variant(std::string_view found, const std::vector<std::string_view>& expected) {
    std::string m = "unknown variant `" + std::string(found) + "`, ";
    if (expected.empty()) return m + "there are no variants";
    if (expected.size() == 1) return m + "expected `" + std::string(expected[0]) + "`";
    if (expected.size() == 2)
        return m + "expected `" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`";
    m += "expected one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i) m += ", ";
        m += "`" + std::string(expected[i]) + "`";
    }
    return m;
}

std::string elements_in_sequence(std::size_t count) {
    return count == 1 ? "1 element in sequence" : std::to_string(count) + " elements in sequence";
}

std::string found_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }
std::string found_unsigned(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string found_signed(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }

std::string found_float(double v) {
    // The shortest digits that read back the same, written out without an exponent, and always with a
    // decimal point.
    char buf[64];
    // Scientific form gives one digit, perhaps a point and more digits, then an exponent, so the
    // digits and the place of the point can be taken apart and put together again below.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci = ec == std::errc() ? std::string(buf, end) : std::string("0e0");
    std::string s;
    std::size_t i = 0;
    if (sci[0] == '-') {
        s += '-';
        i = 1;
    }
    // Only the digits are gathered, without sign or point: 1234.5 arrives as 1.2345e+03 and leaves
    // "12345" here.
    std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t k = i; k < e; ++k)
        if (sci[k] != '.') digits += sci[k];
    int exponent = std::atoi(sci.c_str() + e + 1);
    // For 1.2345e+03 the exponent is 3, so four digits stand before the point and the last branch
    // writes 1234.5.
    int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        // The number is below 1, so zeros fill the gap after the point: 1.25e-03 has point -2 and
        // digits "125", which gives 0.00125.
        s += "0." + std::string(std::size_t(-point), '0') + digits;
    } else if (std::size_t(point) >= digits.size()) {
        // A whole number is padded up to its point: 1e+20 has point 21 and one digit, so 20 zeros
        // follow it, then ".0" to show it is a float.
        s += digits + std::string(std::size_t(point) - digits.size(), '0') + ".0";
    } else {
        s += digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
    }
    return "floating point `" + s + "`";
}

std::string found_string(std::string_view v) {
    std::string s = "string ";
    append_quoted(s, v, Quoting::Message);
    return s;
}

std::string Number::found() const {
    switch (kind) {
        case Unsigned: return found_unsigned(u);
        case Signed: return found_signed(i);
        case Float: break;
    }
    return found_float(f);
}

// Scalars are shown with their value, containers by kind alone, so a message does not grow with
// the size of the array or object it refuses.
std::string Node::found() const {
    switch (kind) {
        case Null: return "null";
        case Bool: return found_bool(b);
        case Unsigned:
        case Signed:
        case Float: return number.found();
        case String: return found_string(str);
        case Seq: return "sequence";
        case Map: return "map";
    }
    return "null";
}

// ---------------------------------------------------------------------------------------------
// Positions

namespace {
// Counts lines from the start of the text each time, which costs nothing while reading succeeds
// because it runs only when a failure is being placed. `index` is the number of bytes before the
// position and must not exceed the text's size.
Failure failure_at(std::string_view text, std::size_t index, std::string message) {
    std::size_t start_of_line = 0;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == '\n') {
            ++lines;
            start_of_line = i + 1;
        }
    }
    return Failure{std::move(message), lines, index - start_of_line};
}
}  // namespace

// Reports the last byte already read: with `pos_` just past it, the count of bytes before `pos_`
// is that byte's column from 1.
void Reader::refuse_here(std::string message) const { throw failure_at(text_, pos_, std::move(message)); }

// Reports the byte at `pos_`, which has been looked at but not read, hence the extra 1. At the end
// of the text there is no such byte, so the position is held to the text's size.
void Reader::refuse_ahead(std::string message) const {
    throw failure_at(text_, std::min(text_.size(), pos_ + 1), std::move(message));
}

// A failure that already has a line is left alone, so a position set deeper in the reading is not
// replaced by the place where the cursor stands now.
void Reader::place(Failure& f) const {
    if (f.line == 0) f = failure_at(text_, pos_, std::move(f.message));
}

// Returns the next byte that is not blank without reading it, or -1 at the end. Going through
// unsigned char keeps a byte such as 0xFF from being mistaken for that -1.
int Reader::skip_blanks() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

// Reads the opening bracket and pushes a flag of 1, meaning that no element has been met yet.
// `close` pops it, so each successful call here needs one there.
void Reader::enter() {
    // Tested before the bracket is read, so the refusal points at it. This also bounds the
    // recursion of `read_tree` and `skip_value`, which both enter containers through here.
    if (first_.size() >= kMaxDepth) refuse_ahead("recursion limit exceeded");
    ++pos_;
    first_.push_back(1);
}

// ---------------------------------------------------------------------------------------------
// Scalars

void Reader::parse_ident(std::string_view rest) {
    // The caller has read the first letter and passes the others, as "rue" for `true`. Each byte
    // is read before it is compared, so the refusal points at the one that differs.
    for (char expected : rest) {
        if (pos_ >= text_.size()) refuse_here(kEofValue);
        if (text_[pos_++] != expected) refuse_here("expected ident");
    }
}

// Any minus sign has been read by the caller and is passed as `positive`. A plain integer stays
// exact if it fits 64 bits; a fraction, an exponent or a larger size makes it a float.
Number Reader::parse_integer(bool positive) {
    std::size_t start = pos_;
    if (pos_ >= text_.size()) refuse_here(kEofValue);
    char c = text_[pos_++];
    std::uint64_t significand = 0;
    if (c == '0') {
        // JSON allows no leading zeros: "0" and "0.5" pass, "01" is refused at the 1.
        if (is_digit(peek())) refuse_ahead(kInvalidNumber);
    } else if (c >= '1' && c <= '9') {
        significand = std::uint64_t(c - '0');
        while (is_digit(peek())) {
            std::uint64_t digit = std::uint64_t(text_[pos_] - '0');
            // Tests before multiplying, as unsigned overflow would wrap silently. With
            // 1844674407370955161 so far, a 5 still fits (it gives UINT64_MAX) but a 6 does not.
            // The digit is left unread, and the tail converts again from `start`.
            if (significand > (UINT64_MAX - digit) / 10) return parse_float_tail(positive, start);
            significand = significand * 10 + digit;
            ++pos_;
        }
    } else {
        refuse_here(kInvalidNumber);
    }
    int next = peek();
    if (next == '.' || next == 'e' || next == 'E') return parse_float_tail(positive, start);
    Number n;
    if (positive) {
        n.kind = Number::Unsigned;
        n.u = significand;
    } else if (significand <= (std::uint64_t(1) << 63)) {
        // The magnitude 2^63 fits only as a negative number, and negating it as an int64 would
        // overflow, so it is mapped to INT64_MIN directly. "-0" comes out as the signed integer 0.
        n.kind = Number::Signed;
        n.i = significand == (std::uint64_t(1) << 63) ? INT64_MIN : -std::int64_t(significand);
    } else {
        n.kind = Number::Float;
        // From 2^63 + 1 to UINT64_MAX the magnitude fits 64 bits but its negative does not, so it
        // becomes the nearest double.
        n.f = -double(significand);
    }
    return n;
}

// Reads the rest of a number that is not a plain integer (integer digits from `start` may remain),
// then converts the whole of it.
Number Reader::parse_float_tail(bool positive, std::size_t start) {
    while (is_digit(peek())) ++pos_;
    if (peek() == '.') {
        ++pos_;
        // A point needs at least one digit after it, so "1." and "1.e5" are refused.
        if (!is_digit(peek())) refuse_ahead(peek() < 0 ? kEofValue : kInvalidNumber);
        while (is_digit(peek())) ++pos_;
    }
    long long exponent = 0;
    bool negative_exponent = false;
    if (peek() == 'e' || peek() == 'E') {
        ++pos_;
        if (peek() == '+' || peek() == '-') negative_exponent = text_[pos_++] == '-';
        if (pos_ >= text_.size()) refuse_here(kEofValue);
        if (!is_digit(text_[pos_++])) refuse_here(kInvalidNumber);
        exponent = text_[pos_ - 1] - '0';
        while (is_digit(peek())) {
            int digit = text_[pos_++] - '0';
            // The same test as for the significand, against INT32_MAX: after 214748364 a 7 is
            // taken and an 8 is not. The bound also keeps the sum of place and exponent below from
            // overflowing.
            if (exponent > (INT32_MAX - digit) / 10) {
                // An exponent beyond 32 bits: a zero or a shrinking number is zero, a growing one is
                // refused at the digit that overflows.
                std::string_view mantissa = text_.substr(start, pos_ - start);
                // The mantissa is zero if no digit from 1 to 9 comes before the "e". In
                // "0.0e99999999999" the first such digit is in the exponent, so the number is zero
                // whatever its exponent.
                bool zero = mantissa.find_first_of("123456789") >= mantissa.find_first_of("eE");
                if (!zero && !negative_exponent) refuse_here("number out of range");
                while (is_digit(peek())) ++pos_;
                Number n;
                n.kind = Number::Float;
                // The minus sign is kept even on zero, as it is for other floats.
                n.f = positive ? 0.0 : -0.0;
                return n;
            }
            exponent = exponent * 10 + digit;
        }
    }
    // Starts after any minus sign, which is applied to the result at the end.
    std::string_view digits = text_.substr(start, pos_ - start);
    double value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is refused. The magnitude is the place of the first
        // significant digit plus the exponent.
        long long place = 0;
        // Before the point, digits count from the first that is not 0: "12.5" has place 2. If
        // there is none, each zero after the point takes one away: "0.001" has place -2.
        std::size_t i = 0;
        bool seen = false;
        for (; i < digits.size() && is_digit(digits[i]); ++i) {
            if (digits[i] != '0') seen = true;
            if (seen) ++place;
        }
        if (!seen && i < digits.size() && digits[i] == '.') {
            for (++i; i < digits.size() && digits[i] == '0'; ++i) --place;
            seen = i < digits.size() && is_digit(digits[i]);
        }
        // For "1e400" this is 1 + 400, above zero, so it is refused as too large. For "0.001e-400"
        // it is -2 - 400, so it becomes zero.
        long long magnitude = place + (negative_exponent ? -exponent : exponent);
        if (seen && magnitude > 0) refuse_here("number out of range");
        value = 0;
    } else if (ec != std::errc() || std::isinf(value)) {
        refuse_here("number out of range");
    }
    Number n;
    n.kind = Number::Float;
    n.f = positive ? value : -value;
    return n;
}

unsigned Reader::decode_hex4() {
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        refuse_here(kEofString);
    }
    unsigned n = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
        int h = hex_value(static_cast<unsigned char>(text_[pos_ + k]));
        if (h < 0) ok = false;
        n = (n << 4) | unsigned(h < 0 ? 0 : h);
    }
    // All four are read before a bad one is refused, so the position is that of the fourth digit
    // whichever of them was wrong.
    pos_ += 4;
    if (!ok) refuse_here(kInvalidEscape);
    return n;
}

// The backslash has been read. Appends what the escape stands for to `out` and leaves the cursor
// after it.
void Reader::parse_escape(std::string& out) {
    if (pos_ >= text_.size()) refuse_here(kEofString);
    char c = text_[pos_++];
    switch (c) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: refuse_here(kInvalidEscape);
    }
    unsigned n = decode_hex4();
    if (n < 0xD800 || n > 0xDFFF) {
        append_utf8(out, n);
        return;
    }
    // A surrogate escape stands for a character only as the leading half of a pair. Any other is read
    // as U+FFFD, as lenient readers do, so a text cut in the middle of a pair still prints; what follows
    // a lone leading half is read on its own.
    if (n <= 0xDBFF && text_.size() - pos_ >= 6 && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
        // The second half is only looked at here. Unless it is a trailing half, `pos_` stays on
        // its backslash and the string loop reads it as an escape of its own, refusing bad hex
        // digits there.
        unsigned n2 = 0;
        bool hex = true;
        for (std::size_t k = 2; k < 6; ++k) {
            int h = hex_value(static_cast<unsigned char>(text_[pos_ + k]));
            hex = hex && h >= 0;
            n2 = (n2 << 4) | unsigned(h < 0 ? 0 : h);
        }
        if (hex && n2 >= 0xDC00 && n2 <= 0xDFFF) {
            pos_ += 6;
            append_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
            return;
        }
    }
    append_utf8(out, kReplacementCharacter);
}

// The opening quote has been read.
std::string_view Reader::parse_string(std::string& scratch) {
    // `start` is the first byte not yet copied to `scratch`. Without escapes nothing is copied and
    // the result is a view of the text itself.
    std::size_t start = pos_;
    escaped_ = false;
    const std::size_t size = text_.size();
    const char* data = text_.data();
    for (;;) {
        while (pos_ < size) {
            unsigned char c = static_cast<unsigned char>(data[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= size) refuse_here(kEofString);
        char c = data[pos_];
        if (c == '"') {
            std::string_view result;
            if (escaped_) {
                scratch.append(data + start, pos_ - start);
                // This view lasts only until `scratch` is next written to, by a later string with
                // an escape. `escaped_` tells `keep` which kind of view it was given.
                result = scratch;
            } else {
                result = text_.substr(start, pos_ - start);
            }
            ++pos_;
            // Checked on the finished string, after the closing quote is read, so the position is
            // that of the quote and not of the bad byte.
            if (!valid_utf8(result)) refuse_here("invalid unicode code point");
            return result;
        }
        if (c == '\\') {
            // Cleared at the first escape only; later ones add to what is already there.
            if (!escaped_) scratch.clear();
            escaped_ = true;
            scratch.append(data + start, pos_ - start);
            ++pos_;
            parse_escape(scratch);
            start = pos_;
            continue;
        }
        // Read first so that the refusal points at the control character.
        ++pos_;
        refuse_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// Checks the escapes and control characters of an unwanted string but stores nothing. Unlike
// `parse_string` it does not check the UTF-8 or pair up surrogates.
void Reader::skip_string() {
    for (;;) {
        while (pos_ < text_.size()) {
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= text_.size()) refuse_here(kEofString);
        char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return;
        }
        if (c != '\\') refuse_here("control character (\\u0000-\\u001F) found while parsing a string");
        ++pos_;
        if (pos_ >= text_.size()) refuse_here(kEofString);
        switch (text_[pos_++]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u': decode_hex4(); break;
            default: refuse_here(kInvalidEscape);
        }
    }
}

// The view may lie in `scratch_`, so use or copy it before reading another string value. Keys have
// a buffer of their own and do not disturb it.
std::string_view Reader::read_string(std::string_view expected) {
    int c = skip_blanks();
    if (c < 0) refuse_ahead(kEofValue);
    if (c != '"') refuse_value(expected);
    ++pos_;
    return parse_string(scratch_);
}

bool Reader::read_bool(std::string_view expected) {
    int c = skip_blanks();
    if (c < 0) refuse_ahead(kEofValue);
    if (c == 't') {
        ++pos_;
        parse_ident("rue");
        return true;
    }
    if (c == 'f') {
        ++pos_;
        parse_ident("alse");
        return false;
    }
    refuse_value(expected);
}

Number Reader::read_number(std::string_view expected) {
    int c = skip_blanks();
    if (c < 0) refuse_ahead(kEofValue);
    if (c == '-') {
        ++pos_;
        return parse_integer(false);
    }
    if (is_digit(c)) return parse_integer(true);
    refuse_value(expected);
}

// On false only blanks have been passed, so the caller can go on to read the value as something
// else. The end of the text also gives false and is left for that next read to refuse.
bool Reader::read_null() {
    if (skip_blanks() != 'n') return false;
    ++pos_;
    parse_ident("ull");
    return true;
}

// Refuses a value of the wrong type by naming what was found. A scalar is read in full for this,
// so a malformed one is refused for its own error first; a container is named by its bracket
// alone.
void Reader::refuse_value(std::string_view expected) {
    int c = skip_blanks();
    std::string found;
    switch (c) {
        case -1: refuse_ahead(kEofValue);
        case 'n': ++pos_; parse_ident("ull"); found = "null"; break;
        case 't': ++pos_; parse_ident("rue"); found = found_bool(true); break;
        case 'f': ++pos_; parse_ident("alse"); found = found_bool(false); break;
        case '-': ++pos_; found = parse_integer(false).found(); break;
        case '"': ++pos_; found = found_string(parse_string(scratch_)); break;
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (!is_digit(c)) refuse_ahead("expected value");
            found = parse_integer(true).found();
    }
    refuse_here(invalid_type(found, expected));
}

// ---------------------------------------------------------------------------------------------
// Containers

Form Reader::open_record(std::string_view expected) {
    // A record may be written as an object or as an array. The form returned must be given to
    // `close`, which expects the matching bracket.
    int c = skip_blanks();
    if (c < 0) refuse_ahead(kEofValue);
    if (c == '{') {
        enter();
        return Form::Object;
    }
    if (c == '[') {
        enter();
        return Form::Array;
    }
    refuse_value(expected);
}

void Reader::open_array(std::string_view expected) {
    int c = skip_blanks();
    if (c < 0) refuse_ahead(kEofValue);
    if (c != '[') refuse_value(expected);
    enter();
}

// Returns false at the closing brace without reading it, which leaves that to `close`. On true the
// cursor is after the key, and `colon` must come before the value.
bool Reader::next_key(std::string_view& key) {
    int c = skip_blanks();
    char& first = first_.back();
    if (c == '}') return false;
    // A comma counts as a separator only after a first member. In "{,", it falls through to the
    // branch for `first` and is then refused as not being a key.
    if (c == ',' && !first) {
        ++pos_;
        c = skip_blanks();
    } else if (c < 0) {
        refuse_ahead(kEofObject);
    } else if (first) {
        first = 0;
    } else {
        refuse_ahead("expected `,` or `}`");
    }
    if (c == '"') {
        ++pos_;
        // The view may lie in `key_scratch_`, which string values leave alone but the keys of a
        // nested object can overwrite.
        key = parse_string(key_scratch_);
        return true;
    }
    if (c == '}') refuse_ahead("trailing comma");
    if (c < 0) refuse_ahead(kEofValue);
    refuse_ahead("key must be a string");
}

void Reader::colon() {
    int c = skip_blanks();
    if (c == ':') {
        ++pos_;
        return;
    }
    refuse_ahead(c < 0 ? kEofObject : "expected `:`");
}

// Returns false at the closing bracket without reading it. On true the cursor is at the element,
// which the caller must read before calling again, or the element itself is taken for a missing
// comma.
bool Reader::next_element() {
    int c = skip_blanks();
    char& first = first_.back();
    if (c == ']') return false;
    if (c == ',' && !first) {
        ++pos_;
        c = skip_blanks();
    } else if (c < 0) {
        refuse_ahead(kEofList);
    } else if (first) {
        // The byte is not checked here, so in "[," the call gives true and reading the value is
        // what refuses the comma.
        first = 0;
    } else {
        refuse_ahead("expected `,` or `]`");
    }
    if (c == ']') refuse_ahead("trailing comma");
    if (c < 0) refuse_ahead(kEofValue);
    return true;
}

// Reads the closing bracket and pops the flag that `enter` pushed. A caller that stops before the
// last element is refused here, since what follows is not the bracket.
void Reader::close(Form form) {
    int c = skip_blanks();
    if (form == Form::Array) {
        if (c == ']') {
            ++pos_;
            first_.pop_back();
            return;
        }
        if (c == ',') {
            ++pos_;
            // Looks past the comma to tell "[1,]" from "[1,2]" when only one element was wanted:
            // the first has a trailing comma, the second too many elements.
            refuse_ahead(skip_blanks() == ']' ? "trailing comma" : "trailing characters");
        }
        refuse_ahead(c < 0 ? kEofList : "trailing characters");
    }
    if (c == '}') {
        ++pos_;
        first_.pop_back();
        return;
    }
    if (c == ',') refuse_ahead("trailing comma");
    refuse_ahead(c < 0 ? kEofObject : "trailing characters");
}

// Moves over a closing bracket, or over a comma in an array, if one comes next, and refuses
// nothing. It leaves `first_` as it is, so it does not replace `close`; a later `place` reports
// the position reached here.
void Reader::settle(Form form) {
    int c = skip_blanks();
    if (form == Form::Array) {
        if (c == ']') {
            ++pos_;
        } else if (c == ',') {
            ++pos_;
            skip_blanks();
        }
    } else if (c == '}') {
        ++pos_;
    }
}

// Checks the form of a number without working out its value, so "1e999" passes here although
// `parse_float_tail` refuses it as out of range. Any minus sign has been read.
void Reader::skip_number() {
    if (pos_ >= text_.size()) refuse_here(kInvalidNumber);
    char c = text_[pos_++];
    if (c == '0') {
        if (is_digit(peek())) refuse_ahead(kInvalidNumber);
    } else if (c >= '1' && c <= '9') {
        while (is_digit(peek())) ++pos_;
    } else {
        refuse_here(kInvalidNumber);
    }
    if (peek() == '.') {
        ++pos_;
        if (!is_digit(peek())) refuse_ahead(kInvalidNumber);
        while (is_digit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        if (pos_ >= text_.size()) refuse_here(kInvalidNumber);
        if (!is_digit(text_[pos_++])) refuse_here(kInvalidNumber);
        while (is_digit(peek())) ++pos_;
    }
}

// Reads over a value that no record wants. Its refusals are those of a reader that only checks the
// value is well formed: a comma before a closing bracket is met as a missing value or key.
void Reader::skip_value() {
    int c = skip_blanks();
    switch (c) {
        case -1: refuse_ahead(kEofValue);
        case 'n': ++pos_; parse_ident("ull"); return;
        case 't': ++pos_; parse_ident("rue"); return;
        case 'f': ++pos_; parse_ident("alse"); return;
        case '-': ++pos_; skip_number(); return;
        case '"': ++pos_; skip_string(); return;
        case '[':
        case '{': break;
        default:
            if (!is_digit(c)) refuse_ahead("expected value");
            skip_number();
            return;
    }
    const bool object = c == '{';
    const char closer = object ? '}' : ']';
    // Used for the depth limit and the bracket; the flag it pushes is not looked at, as
    // `accept_comma` does that work here.
    enter();
    bool accept_comma = false;
    for (;;) {
        c = skip_blanks();
        if (c == closer) {
            ++pos_;
            first_.pop_back();
            return;
        }
        if (c < 0) refuse_ahead(object ? kEofObject : kEofList);
        if (accept_comma) {
            if (c != ',') refuse_ahead(object ? "expected `,` or `}`" : "expected `,` or `]`");
            ++pos_;
        }
        if (object) {
            c = skip_blanks();
            if (c < 0) refuse_ahead(kEofObject);
            if (c != '"') refuse_ahead("key must be a string");
            ++pos_;
            skip_string();
            c = skip_blanks();
            if (c < 0) refuse_ahead(kEofObject);
            if (c != ':') refuse_ahead("expected `:`");
            ++pos_;
        }
        // In "[1,]" the comma has been read, so this call meets the bracket and refuses it with
        // "expected value".
        skip_value();
        accept_comma = true;
    }
}

// Makes a string last as long as the tree. Must be called before another string is parsed, because
// `escaped_` describes only the latest one. An unescaped view is returned as it is and needs the
// input text to outlive the tree.
std::string_view Reader::keep(Tree& tree, std::string_view s) const {
    if (!escaped_) return s;
    return tree.strings.emplace_back(s);
}

// Adds the next value to `tree.nodes` with each container ahead of its contents. For
// {"a":[1,2],"b":3} the nodes are the map, the sequence, 1, 2 and 3. Repeated keys are all kept.
void Reader::read_tree(Tree& tree, std::string_view key) {
    int c = skip_blanks();
    // An index and not a reference, since reading the contents adds nodes and may move those
    // already there.
    std::size_t index = tree.nodes.size();
    tree.nodes.emplace_back();
    tree.nodes[index].key = key;
    Node::Kind kind = Node::Null;
    switch (c) {
        case -1: refuse_ahead(kEofValue);
        case 'n': ++pos_; parse_ident("ull"); break;
        case 't': ++pos_; parse_ident("rue"); kind = Node::Bool; tree.nodes[index].b = true; break;
        case 'f': ++pos_; parse_ident("alse"); kind = Node::Bool; break;
        case '"': {
            ++pos_;
            std::string_view s = parse_string(scratch_);
            tree.nodes[index].str = keep(tree, s);
            kind = Node::String;
            break;
        }
        case '[': {
            enter();
            std::size_t count = 0;
            while (next_element()) {
                read_tree(tree);
                ++count;
            }
            close(Form::Array);
            kind = Node::Seq;
            tree.nodes[index].count = count;
            break;
        }
        case '{': {
            enter();
            std::size_t count = 0;
            std::string_view k;
            while (next_key(k)) {
                // Done before the value is read, as a nested object's keys would overwrite
                // `key_scratch_` and any string would change `escaped_`.
                k = keep(tree, k);
                colon();
                read_tree(tree, k);
                ++count;
            }
            close(Form::Object);
            kind = Node::Map;
            tree.nodes[index].count = count;
            break;
        }
        default: {
            if (c != '-' && !is_digit(c)) refuse_ahead("expected value");
            bool positive = c != '-';
            if (!positive) ++pos_;
            Number n = parse_integer(positive);
            tree.nodes[index].number = n;
            kind = n.kind == Number::Unsigned ? Node::Unsigned
                 : n.kind == Number::Signed   ? Node::Signed
                                              : Node::Float;
        }
    }
    tree.nodes[index].kind = kind;
    // One past the last node inside this value, so a walk can step over it to the next sibling. In
    // the example above the map ends at 5 and the sequence, at index 1, ends at 4, where "b" is.
    tree.nodes[index].end = tree.nodes.size();
}

// To be called after the outermost value: only blanks may follow it, so "1 2" is refused at the 2.
void Reader::finish() {
    if (skip_blanks() >= 0) refuse_ahead("trailing characters");
}

}  // namespace typeset::json
