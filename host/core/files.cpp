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

EntryFolder::EntryFolder(const fs::path& path) {
  fs::path p = path.lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // a trailing separator names the folder itself
  if (!p.has_filename() || p == p.root_path()) {
    error = ": the path names no entry of a folder";
    return;
  }
  name_ = p.filename().string();
  fs::path parent = p.parent_path();
  fd_ = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) error = ": " + std::string(std::strerror(errno));
}

EntryFolder::EntryFolder(EntryFolder&& other) noexcept
    : error(std::move(other.error)), fd_(other.fd_), name_(std::move(other.name_)) {
  other.fd_ = -1;
}

EntryFolder::~EntryFolder() {
  if (fd_ >= 0) ::close(fd_);
}

fs::path EntryFolder::real_folder() const {
  std::error_code ec;
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd_), ec);
  return ec ? fs::path() : real;
}

std::string entry_error(int err) {
  if (err == ELOOP) return ": a symbolic link; a file is never written through one";
  return ": " + std::string(std::strerror(err));
}

int open_entry(const EntryFolder& folder, int flags, mode_t mode) {
  return ::openat(folder.fd(), folder.name().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::string make_entry_folder(const EntryFolder& folder, bool existing_ok) {
  if (::mkdirat(folder.fd(), folder.name().c_str(), 0755) == 0) return {};
  int err = errno;
  struct stat st{};
  // An existing folder, or a link to one, is used as it is; a dangling link is never created through.
  if (err == EEXIST && existing_ok && ::fstatat(folder.fd(), folder.name().c_str(), &st, 0) == 0 &&
      S_ISDIR(st.st_mode))
    return {};
  return entry_error(err);
}

std::string remove_entry(const EntryFolder& folder, bool recursive) {
  struct stat st{};
  const char* name = folder.name().c_str();
  if (::fstatat(folder.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return entry_error(errno);
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folder.fd(), name, 0) == 0 ? std::string() : entry_error(errno);
  if (recursive) {
    fs::path real = folder.real_folder();
    if (real.empty()) return entry_error(ENOENT);
    std::error_code ec;
    fs::remove_all(real / folder.name(), ec);  // walks entries without following links
    return ec ? ": " + ec.message() : std::string();
  }
  return ::unlinkat(folder.fd(), name, AT_REMOVEDIR) == 0 ? std::string() : entry_error(errno);
}

std::string write_entry_atomically(const EntryFolder& folder, std::string_view bytes, unsigned pause_ms) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  const std::string tmp = "." + folder.name() + ".tmp-" + suffix;
  const int dir = folder.fd();
  auto failed = [](int err) { return entry_error(err); };
  int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return failed(errno);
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
    std::string err = failed(errno);
    ::close(fd);
    ::unlinkat(dir, tmp.c_str(), 0);
    return err;
  }
  // Keep the permissions of a file being replaced; a link's target is not looked at.
  struct stat st{};
  if (::fstatat(dir, folder.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    ::fchmod(fd, st.st_mode & 07777);
  int synced = ::fsync(fd) == 0 ? 0 : errno;
  int closed = ::close(fd) == 0 ? 0 : errno;
  if (synced || closed) {
    std::string err = failed(synced ? synced : closed);
    ::unlinkat(dir, tmp.c_str(), 0);
    return err;
  }
  // The rename replaces whatever entry holds the name, a link included, and never what a link points at.
  if (::renameat(dir, tmp.c_str(), dir, folder.name().c_str()) != 0) {
    std::string err = failed(errno);
    ::unlinkat(dir, tmp.c_str(), 0);
    return err;
  }
  return {};
}

std::string write_file_atomically(const fs::path& path, std::string_view bytes, unsigned pause_ms) {
  EntryFolder folder(path);
  std::string err = folder.error.empty() ? write_entry_atomically(folder, bytes, pause_ms) : folder.error;
  return err.empty() ? err : path.string() + err;
}

}  // namespace tessalind
