/*
 * Keeps open files by number under one mutex; a descriptor closes with its last shared_ptr, so a
 * job that got one from `find` can finish after `close` or `clear`.
 */
#include "services/file_handles.h"

#include <unistd.h>

namespace tessalind {

FileHandle::~FileHandle() { ::close(fd); }

int64_t FileHandles::add(std::shared_ptr<FileHandle> h) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_.size() >= kMostOpen) return 0;
  // Numbers start at 1 and are not reused, which leaves 0 free to mean full.
  int64_t id = next_++;
  open_[id] = std::move(h);
  return id;
}

std::shared_ptr<FileHandle> FileHandles::find(int64_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(id);
  return it == open_.end() ? nullptr : it->second;
}

bool FileHandles::close(int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.erase(id) > 0;
}

void FileHandles::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.clear();
}

}  // namespace tessalind
