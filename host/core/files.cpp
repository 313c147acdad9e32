#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace tessalind {

namespace fs = std::filesystem;

EntryFolder::EntryFolder(const fs::path& path) { open_by_path(path); }

void EntryFolder::open_by_path(const fs::path& path) {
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

namespace {

std::atomic<bool> walk_only{false};

// errno for a component that could not be opened as a folder: ELOOP when it is a link.
int folder_error(int dir_fd, const char* name, int err) {
  struct stat st{};
  if ((err == ENOTDIR || err == ELOOP) && ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return ELOOP;
  return err;
}

// The parts of `path` below `root`, both made lexical; nothing when the path is not below the root.
std::optional<fs::path> below(const fs::path& root, const fs::path& path) {
  fs::path r = root.lexically_normal(), p = path.lexically_normal();
  if (!r.has_filename()) r = r.parent_path();
  if (!p.has_filename()) p = p.parent_path();
  if (!r.is_absolute() || !p.is_absolute()) return std::nullopt;
  auto ri = r.begin(), pi = p.begin();
  for (; ri != r.end(); ++ri, ++pi)
    if (pi == p.end() || *ri != *pi) return std::nullopt;
  fs::path rel;
  for (; pi != p.end(); ++pi) {
    if (*pi == "..") return std::nullopt;
    if (!pi->empty() && *pi != ".") rel /= *pi;
  }
  return rel;
}

}  // namespace

void walk_components_for_tests(bool on) { walk_only = on; }

int open_folder_beneath(int root_fd, const fs::path& rel) {
  if (rel.empty()) return ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
  if (!walk_only) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0; tries < 8; ++tries) {
      long fd = ::syscall(SYS_openat2, root_fd, rel.c_str(), &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EAGAIN) continue;                   // a rename raced the lookup
      if (errno != ENOSYS && errno != EPERM) return -1;  // ELOOP: a link on the way
      break;  // no openat2 here, or a filter forbids it: the walk below
    }
  }
  int fd = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  for (const fs::path& part : rel) {
    if (part == "." || part == ".." || part.empty()) {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    // The part itself is opened first and looked at, so what it is (a link, a file) is told by the same
    // entry the walk goes on from, also when it is swapped meanwhile.
    int next = -1, err = 0;
    int here = ::openat(fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    if (here < 0 || ::fstat(here, &st) != 0) err = errno;
    else if (S_ISLNK(st.st_mode)) err = ELOOP;
    else if (!S_ISDIR(st.st_mode)) err = ENOTDIR;
    else if ((next = ::openat(here, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) err = errno;
    if (here >= 0) ::close(here);
    ::close(fd);
    if (next < 0) {
      errno = err;
      return -1;
    }
    fd = next;
  }
  return fd;
}

EntryFolder::EntryFolder(const fs::path& root, const fs::path& path, bool make_missing) {
  std::optional<fs::path> rel = below(root, path);
  if (!rel) {
    error = ": not inside the folder " + root.string();
    return;
  }
  if (rel->empty()) {  // the root itself: as the writer chose it
    open_by_path(path);
    return;
  }
  name_ = rel->filename().string();
  int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) {
    error = ": " + std::string(std::strerror(errno));
    return;
  }
  fs::path on_the_way = rel->parent_path();
  if (make_missing) {
    // Each missing folder is made in the one before it, then opened without following a link.
    fd_ = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
    for (const fs::path& part : on_the_way) {
      if (fd_ < 0) break;
      if (::mkdirat(fd_, part.c_str(), 0755) != 0 && errno != EEXIST) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        errno = err;
        break;
      }
      fs::path one = part;
      int next = open_folder_beneath(fd_, one);
      int err = errno;
      ::close(fd_);
      fd_ = next;
      errno = err;
    }
  } else {
    fd_ = open_folder_beneath(root_fd, on_the_way);
  }
  int err = errno;
  ::close(root_fd);
  if (fd_ >= 0) return;
  error = err == ELOOP ? ": a folder on the way inside " + root.string() + " is a symbolic link; nothing is written through one"
          : err == ENOTDIR ? ": a part of the path inside " + root.string() + " is not a folder"
                           : ": " + std::string(std::strerror(err));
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

namespace {

// Removes `name` in `dir_fd` with everything below it. Each folder is opened from the one above it without
// following a link, so a link swapped in meanwhile is removed as a link and what it points at is never
// reached. 0 or errno.
int remove_tree(int dir_fd, const char* name) {
  if (::unlinkat(dir_fd, name, 0) == 0) return 0;
  const int unlink_err = errno;
  if (unlink_err != EISDIR && unlink_err != EPERM) return unlink_err;
  int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = folder_error(dir_fd, name, errno);
    if (err == ELOOP) return ::unlinkat(dir_fd, name, 0) == 0 ? 0 : errno;  // a link swapped in: it goes
    return err == ENOTDIR ? unlink_err : err;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int err = errno;
    ::close(fd);
    return err;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  int err = 0;
  for (const std::string& n : names) {
    int e = remove_tree(::dirfd(dir), n.c_str());
    if (e && e != ENOENT && !err) err = e;
  }
  ::closedir(dir);
  if (err) return err;
  return ::unlinkat(dir_fd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

std::string remove_entry(const EntryFolder& folder, bool recursive) {
  struct stat st{};
  const char* name = folder.name().c_str();
  if (::fstatat(folder.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return entry_error(errno);
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folder.fd(), name, 0) == 0 ? std::string() : entry_error(errno);
  if (recursive) {
    int err = remove_tree(folder.fd(), name);
    return err ? entry_error(err) : std::string();
  }
  return ::unlinkat(folder.fd(), name, AT_REMOVEDIR) == 0 ? std::string() : entry_error(errno);
}

std::string temporary_name(const std::string& name, const std::string& suffix) {
  constexpr size_t kMostName = 255;  // the longest file name the systems we run on take
  const size_t room = kMostName - std::strlen(".") - std::strlen(".tmp-") - suffix.size();
  size_t cut = std::min(name.size(), room);
  // Never half a character: step back over UTF-8 continuation bytes.
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "." + name.substr(0, cut) + ".tmp-" + suffix;
}

bool names_a_folder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  return last.empty() || last == "." || last == "..";
}

std::string write_entry_atomically(const EntryFolder& folder, std::string_view bytes, unsigned pause_ms) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  const std::string tmp = temporary_name(folder.name(), suffix);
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
