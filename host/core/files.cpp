#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace tessalind {

namespace fs = std::filesystem;

std::string write_file_atomically(const fs::path& path, std::string_view bytes, unsigned pause_ms) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  fs::path tmp = path.parent_path() / ("." + path.filename().string() + ".tmp-" + suffix);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return path.string() + ": " + std::strerror(errno);
  size_t done = 0;
  // Writes up to `end`; false, with errno set, on a failure.
  auto write_until = [&](size_t end) {
    while (done < end) {
      ssize_t n = ::write(fd, bytes.data() + done, end - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  bool ok = write_until(pause_ms ? bytes.size() / 2 : bytes.size());
  if (ok && done < bytes.size()) {  // tests only: held half-written
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    ok = write_until(bytes.size());
  }
  if (!ok) {
    std::string err = path.string() + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  // Keep the permissions of a file being replaced.
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string err = path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string err = path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
  }
  return {};
}

}  // namespace tessalind
