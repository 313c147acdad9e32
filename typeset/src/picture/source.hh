// Random access to the first bytes of a picture file, read through a buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace typeset {

using Bytes = std::vector<std::uint8_t>;

// A subclass supplies read and size; the matching and number helpers are built on read alone. A
// number that runs past the end of the data is nothing, never a partial value, so callers can test
// each result instead of checking offsets first.
class Source {
public:
    virtual ~Source() = default;
    // Up to n bytes from `at`; fewer at the end of the data.
    virtual Bytes read(std::uint64_t at, std::size_t n) = 0;
    virtual std::uint64_t size() = 0;

    bool match(std::uint64_t at, std::string_view s) {
        Bytes b = read(at, s.size());
        return b.size() == s.size() && std::memcmp(b.data(), s.data(), s.size()) == 0;
    }
    std::optional<std::uint8_t> u8(std::uint64_t at) { return number(at, 1, false); }
    std::optional<std::uint32_t> be16(std::uint64_t at) { return number(at, 2, true); }
    std::optional<std::uint32_t> le16(std::uint64_t at) { return number(at, 2, false); }
    std::optional<std::uint32_t> le24(std::uint64_t at) { return number(at, 3, false); }
    std::optional<std::uint32_t> be32(std::uint64_t at) { return number(at, 4, true); }
    std::optional<std::uint32_t> le32(std::uint64_t at) { return number(at, 4, false); }
    std::optional<std::uint64_t> be64(std::uint64_t at) { return number(at, 8, true); }
    std::optional<std::uint64_t> le64(std::uint64_t at) { return number(at, 8, false); }

private:
    // Reads n bytes, at most 8, highest byte first if `big`. The bytes 01 02 give 258 that way and
    // 513 the other. The narrower return types above lose nothing, as n matches their use.
    std::optional<std::uint64_t> number(std::uint64_t at, std::size_t n, bool big) {
        Bytes b = read(at, n);
        if (b.size() != n) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(b[big ? i : n - 1 - i]) << (8 * (n - 1 - i));
        return v;
    }
};

// Reads through an 8192-byte buffer; seeking stays within the file.
class FileSource : public Source {
public:
    static constexpr std::size_t kBufferBytes = 8192;
    explicit FileSource(const std::filesystem::path& path) : buffer_(kBufferBytes) {
        // The buffer is handed over before opening, since some libraries ignore it on a file
        // already open.
        in_.rdbuf()->pubsetbuf(buffer_.data(), std::streamsize(buffer_.size()));
        in_.open(path, std::ios::binary);
        if (in_) {
            in_.seekg(0, std::ios::end);
            auto end = in_.tellg();
            size_ = end < 0 ? 0 : std::uint64_t(end);
        }
    }
    bool open() const { return bool(in_); }
    Bytes read(std::uint64_t at, std::size_t n) override {
        if (at >= size_) return {};
        std::size_t take = std::size_t(std::min<std::uint64_t>(n, size_ - at));
        Bytes out(take);
        // An earlier short read leaves failure flags set, and seeking would fail until they are
        // cleared.
        in_.clear();
        in_.seekg(std::streamoff(at));
        in_.read(reinterpret_cast<char*>(out.data()), std::streamsize(take));
        // Keeps only the bytes really read, should the file have become shorter since it was
        // measured.
        out.resize(std::size_t(std::max<std::streamsize>(in_.gcount(), 0)));
        return out;
    }
    std::uint64_t size() override { return size_; }

private:
    // Declared before the stream that uses its memory, so it is destroyed after it.
    std::vector<char> buffer_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

}  // namespace typeset
