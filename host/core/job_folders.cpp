#include "core/job_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace tessalind {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockPrefix = ".tessalind-instance-";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kGonePrefix = ".tessalind-gone-";
constexpr const char* kOwnerFile = ".tessalind-owner";
// A folder without an owner was made by a build that did not mark its folders, or is being marked this
// very moment; only the first kind is this old.
constexpr auto kUnmarkedAge = std::chrono::seconds(60);
// Deeper than any job folder; a deeper tree is left for the system's own cleaning.
constexpr int kMostDepth = 64;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string random_hex() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char out[24];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(rng()));
  return out;
}

// The text of a small file in `dir_fd`, read without following a link; empty when there is none.
std::string read_small(int dir_fd, const char* name) {
  int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  char buf[256];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// True when the instance whose lock file is `name` is running: its lock is held.
bool instance_running(int temp_fd, const std::string& name) {
  if (!starts_with(name, kLockPrefix) || name.find('/') != std::string::npos) return false;
  int fd = ::openat(temp_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

int remove_tree(int dir_fd, const std::string& name, int depth) {
  if (::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT) return 0;
  if (errno != EISDIR && errno != EPERM) return errno;
  if (depth > kMostDepth) return ELOOP;
  // Two passes: a job still writing may add a file between the listing and the folder's removal.
  for (int pass = 0; pass < 3; ++pass) {
    int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      int e = errno;
      ::close(fd);
      return e;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    for (const std::string& n : names) remove_tree(::dirfd(dir), n, depth + 1);
    ::closedir(dir);
    if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
    if (errno != ENOTEMPTY && errno != EEXIST) return errno;
  }
  return ENOTEMPTY;
}

}  // namespace

bool remove_tree_at(int dir_fd, const std::string& name) { return remove_tree(dir_fd, name, 0) == 0; }

JobFolders::JobFolders(fs::path temp) {
  std::error_code ec;
  temp_ = temp.empty() ? temp : fs::weakly_canonical(temp, ec);
  if (ec) temp_ = temp.lexically_normal();
}

JobFolders::~JobFolders() {
  if (lock_fd_ >= 0) {
    ::unlinkat(AT_FDCWD, (temp_ / instance_).c_str(), 0);
    ::close(lock_fd_);
  }
}

void JobFolders::claim() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (temp_.empty() || lock_fd_ >= 0) return;
  int temp_fd = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temp_fd < 0) return;
  // Locked under a private name and only then given its name, so no other instance ever sees our lock file
  // unlocked and takes it for a stale one.
  std::string name = kLockPrefix + std::to_string(::getpid()) + "-" + random_hex() + kLockSuffix;
  std::string draft = kLockPrefix + random_hex() + ".draft";
  int fd = ::openat(temp_fd, draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::renameat(temp_fd, draft.c_str(), temp_fd, name.c_str()) == 0) {
    lock_fd_ = fd;
    instance_ = name;
  } else if (fd >= 0) {
    ::close(fd);
    ::unlinkat(temp_fd, draft.c_str(), 0);
  }
  ::close(temp_fd);
}

size_t JobFolders::sweep() {
  claim();
  if (temp_.empty()) return 0;
  int temp_fd = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temp_fd < 0) return 0;
  size_t removed = 0;
  DIR* dir = ::fdopendir(::dup(temp_fd));
  std::vector<std::string> names;
  if (dir) {
    while (dirent* e = ::readdir(dir)) names.push_back(e->d_name);
    ::closedir(dir);
  }
  const uid_t me = ::getuid();
  const auto now = std::chrono::system_clock::now();
  for (const std::string& name : names) {
    struct stat st{};
    if (::fstatat(temp_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me) continue;
    if (starts_with(name, kLockPrefix) && ends_with(name, kLockSuffix)) {
      if (S_ISREG(st.st_mode) && name != instance_ && !instance_running(temp_fd, name))
        ::unlinkat(temp_fd, name.c_str(), 0);
      continue;
    }
    bool job = starts_with(name, kJobFolderPrefix), gone = starts_with(name, kGonePrefix);
    if (!(job || gone) || !S_ISDIR(st.st_mode)) continue;  // a link of that name is never followed
    int fd = ::openat(temp_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    std::string owner = read_small(fd, kOwnerFile);
    ::close(fd);
    if (owner.empty()) {
      auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
      if (now - changed < kUnmarkedAge) continue;
    } else if (owner == instance_ || instance_running(temp_fd, owner)) {
      continue;
    }
    if (remove_tree_at(temp_fd, name)) ++removed;
  }
  ::close(temp_fd);
  return removed;
}

void JobFolders::made(const fs::path& resolved) {
  if (temp_.empty() || resolved.parent_path() != temp_) return;
  std::string name = resolved.filename().string();
  if (!starts_with(name, kJobFolderPrefix)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (instance_.empty() || mine_.count(name)) return;
  int fd = ::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  int marker = ::openat(fd, kOwnerFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (marker >= 0) {
    bool written = ::write(marker, instance_.data(), instance_.size()) == static_cast<ssize_t>(instance_.size());
    ::close(marker);
    if (written) mine_.insert(name);
  }
  ::close(fd);
}

void JobFolders::finish() {
  std::set<std::string> mine;
  int lock_fd = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mine.swap(mine_);
    std::swap(lock_fd, lock_fd_);
  }
  int temp_fd = temp_.empty() ? -1 : ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The lock goes last, once nothing of this instance is left for another one to judge.
  struct Release {
    int temp_fd, lock_fd;
    const std::string& name;
    ~Release() {
      if (lock_fd >= 0 && temp_fd >= 0) ::unlinkat(temp_fd, name.c_str(), 0);
      if (lock_fd >= 0) ::close(lock_fd);
      if (temp_fd >= 0) ::close(temp_fd);
    }
  } release{temp_fd, lock_fd, instance_};
  if (temp_fd < 0) return;
  for (const std::string& name : mine) {
    int fd = ::openat(temp_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // the page removed it, as it should
    bool ours = read_small(fd, kOwnerFile) == instance_;
    ::close(fd);
    if (!ours) continue;
    // Moved aside first: a job still writing pages can add nothing more to it by its old path.
    std::string gone = kGonePrefix + name;
    if (::renameat(temp_fd, name.c_str(), temp_fd, gone.c_str()) != 0) gone = name;
    remove_tree_at(temp_fd, gone);
  }
}

}  // namespace tessalind
