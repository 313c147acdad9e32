#include "pdf/pdf_out.hh"

#include <charconv>
#include <cmath>

#include "typeset/result.h"

namespace typeset::pdf {

namespace {

constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

void put_int(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void put_num(std::string& out, double v, int decimals) {
    if (!std::isfinite(v)) {
        out.push_back('0');
        return;
    }
    const double scale = kPow10[decimals];
    const double scaled = std::round(v * scale);
    // Numbers beyond what a reader takes as a real are clamped; they only arise from absurd input.
    if (std::fabs(scaled) > 9.0e15) {
        put_num(out, v < 0 ? -32767.0 : 32767.0, 0);
        return;
    }
    long long units = static_cast<long long>(scaled);
    if (units == 0) {
        out.push_back('0');
        return;
    }
    if (units < 0) {
        out.push_back('-');
        units = -units;
    }
    const long long whole = units / static_cast<long long>(scale);
    long long frac = units % static_cast<long long>(scale);
    put_int(out, whole);
    if (frac == 0) return;
    int digits = decimals;
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    out.push_back('.');
    char buf[8];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    out.append(buf, static_cast<std::size_t>(digits));
}

void put_literal(std::string& out, std::string_view bytes) {
    out.push_back('(');
    for (char c : bytes) {
        switch (c) {
            case '(': case ')': case '\\': out.push_back('\\'); out.push_back(c); break;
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

Deflater::Deflater(int level) { ok_ = deflateInit(&zs_, level) == Z_OK; }

Deflater::~Deflater() {
    if (ok_) deflateEnd(&zs_);
}

bool Deflater::compress(std::string_view in, std::string& out) {
    if (!ok_ || deflateReset(&zs_) != Z_OK) return false;
    out.resize(deflateBound(&zs_, static_cast<uLong>(in.size())));
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs_.avail_in = static_cast<uInt>(in.size());
    zs_.next_out = reinterpret_cast<Bytef*>(out.data());
    zs_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs_, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(zs_.total_out);
    return true;
}

PdfFile::PdfFile() {
    offsets_.push_back(0);
    // The comment of high bytes tells transfer programs the file is binary.
    out_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
}

int PdfFile::reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

std::string& PdfFile::begin(int n) {
    checked_at(offsets_, static_cast<std::size_t>(n), "pdf object") = out_.size();
    put_int(out_, n);
    out_.append(" 0 obj\n");
    return out_;
}

void PdfFile::end() { out_.append("\nendobj\n"); }

void PdfFile::stream(int n, std::string_view dict, std::string_view data, bool flate_encoded) {
    begin(n);
    out_.append("<<");
    out_.append(dict);
    if (flate_encoded) out_.append("/Filter/FlateDecode");
    out_.append("/Length ");
    put_int(out_, static_cast<long long>(data.size()));
    out_.append(">>\nstream\n");
    out_.append(data);
    out_.append("\nendstream");
    end();
}

std::vector<std::uint8_t> PdfFile::finish(int root, int info) {
    const std::size_t xref = out_.size();
    out_.append("xref\n0 ");
    put_int(out_, static_cast<long long>(offsets_.size()));
    out_.append("\n0000000000 65535 f \n");
    char entry[21] = "0000000000 00000 n \n";
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        if (offsets_[i] == 0) throw InvariantError("a reserved PDF object was never written");
        std::size_t v = offsets_[i];
        for (int d = 9; d >= 0; --d, v /= 10) entry[d] = static_cast<char>('0' + v % 10);
        out_.append(entry, 20);
    }
    out_.append("trailer\n<</Size ");
    put_int(out_, static_cast<long long>(offsets_.size()));
    out_.append("/Root ");
    put_int(out_, root);
    out_.append(" 0 R/Info ");
    put_int(out_, info);
    out_.append(" 0 R>>\nstartxref\n");
    put_int(out_, static_cast<long long>(xref));
    out_.append("\n%%EOF\n");
    return std::vector<std::uint8_t>(out_.begin(), out_.end());
}

}  // namespace typeset::pdf
