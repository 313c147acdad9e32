// Files the page holds open between calls (`plugin:fs|open`), by the number the page was given. A handle
// belongs to the page that opened it: a new page starts with none, and every file left open is closed.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tessalind {

struct FileHandle {
  explicit FileHandle(int fd) : fd(fd) {}
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  const int fd;
  std::string shown;         // the path as the page gave it, for error texts
  bool readable = false;
  bool writable = false;
  bool in_app_folders = false;  // reading lines is granted only there
  // One operation at a time on a handle; the buffer holds what was read past the last line handed out.
  std::mutex busy;
  std::string buffer;
  bool at_end = false;
};

class FileHandles {
 public:
  // More open files than any page needs; a page that leaks handles meets a clear error, not the system's limit.
  static constexpr size_t kMostOpen = 256;

  // The handle's number, or 0 when kMostOpen are already open (the handle is then closed).
  int64_t add(std::shared_ptr<FileHandle> h);
  std::shared_ptr<FileHandle> find(int64_t id) const;
  bool close(int64_t id);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<int64_t, std::shared_ptr<FileHandle>> open_;
  int64_t next_ = 1;
};

}  // namespace tessalind
