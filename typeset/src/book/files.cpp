#include "book/files.hh"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace typeset {
namespace {

struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

Error system_error(int code) { return Error{std::strerror(code)}; }

}  // namespace

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
    errno = 0;
    std::unique_ptr<std::FILE, Close> f(std::fopen(path.c_str(), "rb"));
    if (!f) return system_error(errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    // A folder opens but does not read.
    if (std::ferror(f.get())) return system_error(errno ? errno : EIO);
    return bytes;
}

Status write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    errno = 0;
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw) return system_error(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(raw) == 0;
    if (!written) return system_error(write_errno ? write_errno : EIO);
    if (!closed) return system_error(errno ? errno : EIO);
    return ok_status();
}

}  // namespace typeset
