#include "book/files.hh"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
    // Written beside the file under a name of its own, then renamed over it: whoever opens the name, at
    // any moment (the page reading a preview page that is being drawn again), finds a whole file.
    static std::atomic<std::uint64_t> serial{0};
    std::filesystem::path temporary = path;
    temporary.replace_filename("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(serial.fetch_add(1)));
    errno = 0;
    std::FILE* raw = std::fopen(temporary.c_str(), "wbx");
    if (!raw) return system_error(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(raw) == 0;
    const int close_errno = errno;
    Status done = ok_status();
    if (!written) done = system_error(write_errno ? write_errno : EIO);
    else if (!closed) done = system_error(close_errno ? close_errno : EIO);
    else if (std::rename(temporary.c_str(), path.c_str()) != 0) done = system_error(errno);
    if (!done) std::remove(temporary.c_str());
    return done;
}

}  // namespace typeset
