/*
 * Writes PDF syntax and assembles the file around it. The put_ functions append single values to a
 * string, and PdfFile collects objects in two ways: text between begin and end is held in memory,
 * while streams go straight to the output. finish packs the held objects into object streams and
 * closes the file with a cross-reference stream. Numbers come from reserve before use, objects
 * cannot nest, and a reserved number that was never written makes finish throw.
 */
#include "pdf/pdf_out.hh"

#include <charconv>
#include <algorithm>
#include <cmath>

#include "typeset/result.h"

namespace typeset::pdf {

namespace {

constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr char kHex[] = "0123456789ABCDEF";

// The file identifier: two 64-bit FNV-1a hashes of everything written before the cross-reference,
// so the same book gives the same bytes.
std::string file_id(std::string_view bytes) {
    std::uint64_t a = 14695981039346656037ull, b = 1099511628211ull * 31;
    for (char c : bytes) {
        a = (a ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        // The added constant and the different seed make the second half of the identifier follow
        // its own course over the same bytes.
        b = (b ^ static_cast<unsigned char>(c)) * 1099511628211ull + 0x9E3779B97F4A7C15ull;
    }
    std::string id = "<";
    for (std::uint64_t v : {a, b}) {
        for (int shift = 60; shift >= 0; shift -= 4) id.push_back(kHex[(v >> shift) & 15]);
    }
    id.push_back('>');
    return id;
}

}  // namespace

void put_int(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes the shortest form with up to `decimals` places, which must lie in 0 to 6, the range of
// kPow10. Infinities and NaN become 0, since PDF has no notation for them.
void put_num(std::string& out, double v, int decimals) {
    if (!std::isfinite(v)) {
        out.push_back('0');
        return;
    }
    // Readers keep whole numbers in 32 bits; only absurd input comes near, and it is clamped.
    constexpr double kLimit = 1.0e9;
    v = std::clamp(v, -kLimit, kLimit);
    const long long scale = static_cast<long long>(kPow10[decimals]);
    // Rounding to whole units first lets a carry reach the integer part and turns tiny negatives
    // into plain 0, not -0. -12.34 with 3 decimals gives -12340 units.
    long long units = static_cast<long long>(round_half_away(v * kPow10[decimals]));
    if (units == 0) {
        out.push_back('0');
        return;
    }
    // Written backwards into a local buffer and appended once: the content streams hold hundreds of
    // thousands of numbers.
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = units < 0;
    if (negative) units = -units;
    long long whole = units / scale;
    long long frac = units % scale;
    // Trailing zeros go, but zeros after the point stay because `digits` counts places: 12.05 with
    // 3 decimals has frac 50, cut to 5 with 2 digits, and prints as 12.05.
    if (frac != 0) {
        int digits = decimals;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative) *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

void put_literal(std::string& out, std::string_view bytes) {
    out.push_back('(');
    for (char c : bytes) {
        switch (c) {
            case '(': case ')': case '\\': out.push_back('\\'); out.push_back(c); break;
            // A reader turns a bare carriage return in a literal string into a line feed, so it
            // must be escaped to survive.
            case '\r': out.append("\\r"); break;
            default: out.push_back(c);
        }
    }
    out.push_back(')');
}

void put_utf16_hex(std::string& out, std::u16string_view text) {
    for (char16_t u : text) {
        out.push_back(kHex[(u >> 12) & 15]);
        out.push_back(kHex[(u >> 8) & 15]);
        out.push_back(kHex[(u >> 4) & 15]);
        out.push_back(kHex[u & 15]);
    }
}

// Printable ASCII goes out as a literal; a single other byte switches the whole string to UTF-16
// in hex, marked by the byte order mark FEFF. "é" becomes <FEFF00E9>, and an empty string stays
// ().
void put_text_string(std::string& out, std::string_view utf8) {
    bool plain = true;
    for (unsigned char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) {
        put_literal(out, utf8);
        return;
    }
    out.append("<FEFF");
    put_utf16_hex(out, utf8_to_utf16(utf8));
    out.push_back('>');
}

// Delimiters, '#', spaces, control characters and non-ASCII bytes are written as '#' and two hex
// digits, so "A B" becomes /A#20B.
void put_name(std::string& out, std::string_view name) {
    out.push_back('/');
    for (unsigned char c : name) {
        const bool delimiter = c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
                               c == '{' || c == '}' || c == '/' || c == '%' || c == '#';
        if (c > 0x20 && c < 0x7F && !delimiter) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('#');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

// Malformed input never fails: it yields U+FFFD and decoding goes on. `len` is at least 1, so the
// loop moves forward for any byte.
std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            const std::size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
            std::size_t k = 1;
            // Stops at the first byte that is not a continuation, so that byte is decoded afresh:
            // E2 82 41 gives U+FFFD and then 'A'. A complete but overlong, surrogate or too large
            // sequence is replaced as a whole.
            for (; k < need && i + k < s.size(); ++k) {
                const unsigned char d = static_cast<unsigned char>(s[i + k]);
                if ((d & 0xC0) != 0x80) break;
                v = (v << 6) | (d & 0x3F);
            }
            if (k == need) {
                const bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
                const bool surrogate = v >= 0xD800 && v <= 0xDFFF;
                if (!overlong && !surrogate && v <= 0x10FFFF) cp = v;
                len = need;
            } else {
                len = k;
            }
        }
        if (cp >= 0x10000) {
            // Beyond the 16-bit range a surrogate pair is needed: U+1D400 leaves 0xD400, which
            // splits into D835 and DC00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

Deflater::Deflater(int level) { c_ = libdeflate_alloc_compressor(level); }

Deflater::~Deflater() { libdeflate_free_compressor(c_); }

// Returns false when there is no compressor or compression fails; `out` then holds nothing usable.
// It is sized to the worst case first and cut to the real length afterwards.
bool Deflater::compress(std::string_view in, std::string& out) {
    if (c_ == nullptr) return false;
    out.resize(libdeflate_zlib_compress_bound(c_, in.size()));
    const std::size_t n = libdeflate_zlib_compress(c_, in.data(), in.size(), out.data(), out.size());
    if (n == 0) return false;
    out.resize(n);
    return true;
}

PdfFile::PdfFile() {
    // Entry 0 is the head of the free list that PDF requires. Real objects thus start at 1, and
    // `open_` can use 0 for "none open".
    entries_.emplace_back();
    // The comment of high bytes tells transfer programs the file is binary.
    out_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
}

int PdfFile::reserve() {
    entries_.emplace_back();
    return static_cast<int>(entries_.size() - 1);
}

std::string& PdfFile::begin(int n) {
    if (open_ != 0) throw InvariantError("a PDF object was begun inside another");
    checked_at(entries_, static_cast<std::size_t>(n), "pdf object");
    open_ = n;
    // The body is only held here; its place in the file is settled in finish. The caller appends
    // to the returned string until end.
    packed_.emplace_back(n, std::string());
    return packed_.back().second;
}

void PdfFile::end() {
    if (open_ == 0) throw InvariantError("a PDF object was ended without being begun");
    open_ = 0;
}

void PdfFile::packed_stream(int n, std::string_view dict, std::string_view data, Deflater& deflater) {
    std::string packed;
    if (deflater.compress(data, packed)) {
        stream(n, dict, packed, true);
    } else {
        // Without compression the data is stored as it is and the Filter entry is left out, so the
        // file stays readable.
        stream(n, dict, data, false);
    }
}

void PdfFile::stream(int n, std::string_view dict, std::string_view data, bool flate_encoded) {
    if (open_ != 0) throw InvariantError("a PDF stream was written inside another object");
    Entry& entry = checked_at(entries_, static_cast<std::size_t>(n), "pdf object");
    entry.type = 1;
    // The offset must be taken before the object header is appended, since the cross-reference
    // points at the object number.
    entry.where = out_.size();
    put_int(out_, n);
    out_.append(" 0 obj\n<<");
    out_.append(dict);
    if (flate_encoded) out_.append("/Filter/FlateDecode");
    out_.append("/Length ");
    put_int(out_, static_cast<long long>(data.size()));
    out_.append(">>\nstream\n");
    out_.append(data);
    out_.append("\nendstream\nendobj\n");
}

std::vector<std::uint8_t> PdfFile::finish(int root, int info, Deflater& deflater) {
    if (open_ != 0) throw InvariantError("a PDF object was never ended");
    // Object streams of at most this many objects keep a reader's work per lookup small.
    constexpr std::size_t kPerStream = 200;
    for (std::size_t start = 0; start < packed_.size(); start += kPerStream) {
        const std::size_t end = std::min(packed_.size(), start + kPerStream);
        const int number = reserve();
        std::string header;
        std::string bodies;
        for (std::size_t i = start; i < end; ++i) {
            // Looked up after reserve, which can move the entries and would leave an earlier
            // reference dangling. For a packed object `where` is the number of its object stream
            // and `index` its place inside.
            Entry& entry = entries_[static_cast<std::size_t>(packed_[i].first)];
            entry.type = 2;
            entry.where = static_cast<std::uint64_t>(number);
            entry.index = static_cast<std::uint32_t>(i - start);
            put_int(header, packed_[i].first);
            header.push_back(' ');
            // Offsets count from the first body, whose position First gives as the header's
            // length. After a body of 10 bytes and its newline, the next one is at 11.
            put_int(header, static_cast<long long>(bodies.size()));
            header.push_back(' ');
            bodies.append(packed_[i].second);
            bodies.push_back('\n');
        }
        std::string dict = "/Type/ObjStm/N " + std::to_string(end - start) + "/First " + std::to_string(header.size());
        const std::string data = header + bodies;
        packed_stream(number, dict, data, deflater);
    }
    packed_.clear();

    const int xref_number = reserve();
    Entry& self = entries_.back();
    self.type = 1;
    // The table lists its own stream, so the offset is set before the stream is written. Nothing
    // may be appended to the output between here and that call.
    self.where = out_.size();
    std::string table;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (i > 0 && e.type == 0) throw InvariantError("a reserved PDF object was never written");
        const std::uint64_t where = e.where;
        // The last field is the generation 65535 for the free entry 0, and the index within the
        // object stream for a packed object.
        const std::uint32_t last = i == 0 ? 0xFFFF : e.index;
        table.push_back(static_cast<char>(e.type));
        // Bytes go out high first in the widths 1, 4 and 2 that W declares. Four bytes for `where`
        // are the reason for the size limit checked below.
        for (int shift = 24; shift >= 0; shift -= 8) table.push_back(static_cast<char>((where >> shift) & 0xFF));
        table.push_back(static_cast<char>((last >> 8) & 0xFF));
        table.push_back(static_cast<char>(last & 0xFF));
    }
    const std::string id = file_id(out_);
    std::string dict = "/Type/XRef/Size " + std::to_string(entries_.size()) + "/W[1 4 2]/Root " +
                       std::to_string(root) + " 0 R/Info " + std::to_string(info) + " 0 R/ID[" + id + id + "]";
    const std::size_t xref_offset = out_.size();
    if (xref_offset > 0xFFFFFFFFull) throw InvariantError("a PDF larger than 4 GiB");
    packed_stream(xref_number, dict, table, deflater);
    out_.append("startxref\n");
    put_int(out_, static_cast<long long>(xref_offset));
    out_.append("\n%%EOF\n");
    return std::vector<std::uint8_t>(out_.begin(), out_.end());
}

}  // namespace typeset::pdf
