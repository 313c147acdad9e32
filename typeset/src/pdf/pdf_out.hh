// Serialising PDF: numbers, strings, names, Flate streams, numbered objects and the cross-reference.
#pragma once

#include <libdeflate.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace typeset::pdf {

// std::round without the library call: halves away from zero, the sign kept on zero, and values past
// 2^52 (already whole), infinities and NaN returned as they are.
inline double round_half_away(double v) {
    const double a = std::fabs(v);
    if (!(a < 4503599627370496.0)) return v;
    double t = static_cast<double>(static_cast<long long>(a));
    if (a - t >= 0.5) t += 1.0;
    return std::copysign(t, v);
}

// Appends `v` with at most `decimals` decimals, trailing zeros dropped. A value that is not finite is
// written as 0, so no stray item can make the file unreadable.
void put_num(std::string& out, double v, int decimals = 3);
void put_int(std::string& out, long long v);

// A literal string of raw bytes: ( ) and \ escaped, CR escaped so readers keep it.
void put_literal(std::string& out, std::string_view bytes);

// A text string for the reader to show: printable ASCII as a literal, anything else as UTF-16BE hex.
void put_text_string(std::string& out, std::string_view utf8);

// A name object with the characters a name cannot hold written as #xx.
void put_name(std::string& out, std::string_view name);

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);

// UTF-16BE hex digits of the text (no angle brackets).
void put_utf16_hex(std::string& out, std::u16string_view text);

// One compressor reused for every PDF stream of a document. Each stream is compressed whole, which
// lets the compressor search the entire stream at once: at the same level it is about twice as fast
// as a streaming deflate and the output is no larger.
class Deflater {
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ok() const { return c_ != nullptr; }
    // Compresses `in` into `out` (replacing it); false when the compressor fails.
    bool compress(std::string_view in, std::string& out);

private:
    libdeflate_compressor* c_ = nullptr;
};

// The file being written. Streams go straight into the file; every other object is packed into
// compressed object streams when the file is finished, and the cross-reference is a compressed
// cross-reference stream, which keeps the per-page bookkeeping of a long book small.
class PdfFile {
public:
    PdfFile();
    int reserve();
    // Starts object `n`; the caller appends its body (a dictionary, array, ...) to the returned text.
    std::string& begin(int n);
    void end();
    // A whole stream object; `dict` is the dictionary's inner text without Length and Filter.
    void stream(int n, std::string_view dict, std::string_view data, bool flate_encoded);
    // The same, deflated when that succeeds and stored as it is otherwise.
    void packed_stream(int n, std::string_view dict, std::string_view data, Deflater& deflater);
    // Packs the objects, writes the cross-reference stream and trailer, and returns the finished file.
    std::vector<std::uint8_t> finish(int root, int info, Deflater& deflater);

private:
    struct Entry {
        std::uint8_t type = 0;       // 1: at an offset in the file; 2: inside an object stream
        std::uint64_t where = 0;     // offset, or the number of the object stream
        std::uint32_t index = 0;     // index inside the object stream
    };
    std::string out_;
    std::vector<Entry> entries_;  // index = object number; 0 = free head
    std::vector<std::pair<int, std::string>> packed_;
    int open_ = 0;  // the object being written, 0 when none
};

}  // namespace typeset::pdf
