// The print job folders (`tessalind-print-*` in the temporary folder) the page makes through the host. The
// page removes each when its job ends, but a close during a job, a crash or a kill leaves them behind,
// often with hundreds of page images. The host therefore marks each one with the running instance that
// made it, removes its own when the program ends, and at start removes those no running instance owns.
#pragma once
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace tessalind {

inline constexpr const char* kJobFolderPrefix = "tessalind-print-";

class JobFolders {
 public:
  // `temp` is the temporary folder the page makes job folders in.
  explicit JobFolders(std::filesystem::path temp);
  // Releases the instance's lock; finish() is not implied.
  ~JobFolders();
  JobFolders(const JobFolders&) = delete;
  JobFolders& operator=(const JobFolders&) = delete;

  // Takes this instance's lock in the temporary folder; until then no folder is marked. Quick.
  void claim();

  // Removes the job folders and locks that no running instance owns (claims first when not yet done).
  // Returns how many job folders were removed.
  size_t sweep();

  // Called after a folder was made at `resolved` (links followed): a job folder is marked as ours.
  void made(const std::filesystem::path& resolved);

  // Removes every job folder this instance made that is still there. Safe against a job still writing
  // into one: the folder is moved out of the job's way before it is emptied.
  void finish();

 private:
  std::filesystem::path temp_;
  std::string instance_;  // the name of this instance's lock file
  int lock_fd_ = -1;
  std::mutex mutex_;
  std::set<std::string> mine_;
};

// Removes `name` in the folder `dir_fd` with everything below it, never following a symbolic link: a link
// is removed as a link. True when nothing of it is left.
bool remove_tree_at(int dir_fd, const std::string& name);

}  // namespace tessalind
