// Writing the files that hold the writer's work.
//
// One rule for every write, create, rename and remove: the entry's folder is opened once and the entry is
// named relative to that folder. A symbolic link in the entry's own place is never followed (a received
// folder may hold one that leads anywhere). Without a root the entry's folder is opened as the system
// reaches it; with a root (a project folder) every folder below the root is opened from the one before it
// and none may be a link, so a folder swapped for a link while a save runs is refused, never written through.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tessalind {

// The folder an entry lives in, held open; `error` says why it could not be opened.
class EntryFolder {
 public:
  explicit EntryFolder(const std::filesystem::path& path);
  // The entry `path` below the folder `root`: the root is opened as the system reaches it (the writer chose
  // it), each folder below it from the one before without following a link. `make_missing` creates the
  // missing folders on the way. A path not below the root, or a link on the way, is an error.
  EntryFolder(const std::filesystem::path& root, const std::filesystem::path& path, bool make_missing = false);
  ~EntryFolder();
  EntryFolder(EntryFolder&& other) noexcept;
  EntryFolder(const EntryFolder&) = delete;
  EntryFolder& operator=(const EntryFolder&) = delete;
  EntryFolder& operator=(EntryFolder&&) = delete;

  int fd() const { return fd_; }
  // The entry's own name in the folder.
  const std::string& name() const { return name_; }
  // Where the opened folder really is, every link resolved: what a permission check tests.
  std::filesystem::path real_folder() const;

  std::string error;  // ": " and the reason, to follow the path as the caller shows it; empty when open

 private:
  void open_by_path(const std::filesystem::path& path);

  int fd_ = -1;
  std::string name_;
};

// ": " and the reason for a failed call on an entry; a link met where a write would follow it says so.
std::string entry_error(int err);

// Opens the folder `rel` (relative, no `.` or `..`) below the open folder `root_fd`, never following a link
// and never leaving the root: openat2 where the system has it, else one component at a time. -1 with errno
// set; ELOOP when a link is on the way.
int open_folder_beneath(int root_fd, const std::filesystem::path& rel);

// Tests only: walk one component at a time, as on a system without openat2.
void walk_components_for_tests(bool on);

// The temporary name a whole-file write of `name` uses: "." + name + ".tmp-" + suffix, the name cut (at a
// character's end) so the whole fits a file name of 255 bytes.
std::string temporary_name(const std::string& name, const std::string& suffix);

// True when the path's last part names a folder rather than a file: it ends with "/", "/." or "/..".
bool names_a_folder(const std::string& path);

// Writes a file through a temporary name in the entry's own folder and a rename onto the name, so a
// reader sees the old content or the new one, never a part. A link in the file's place is replaced by the
// file, never written through. Returns an error text (the path, ": " and the reason), or empty.
// `pause_ms` (tests only) holds the write half-way through for that long, so a test can end the program
// while a file is being written.
std::string write_file_atomically(const std::filesystem::path& path, std::string_view bytes, unsigned pause_ms = 0);

// The same for an entry of a folder already open; the error is ": " and the reason.
std::string write_entry_atomically(const EntryFolder& folder, std::string_view bytes, unsigned pause_ms = 0);

// Opens the entry with `flags` (O_NOFOLLOW is always added): a link in its place is refused. -1 with errno
// set on a failure.
int open_entry(const EntryFolder& folder, int flags, mode_t mode = 0644);

// Creates the folder `name`; with `existing_ok` a folder already there (or a link to one: nothing is
// created through it) is fine. Empty, or ": " and the reason.
std::string make_entry_folder(const EntryFolder& folder, bool existing_ok);

// Removes the entry; a link is removed as a link. `recursive` takes a folder with everything below it,
// each folder opened from the one above it, never following a link inside. Empty, or ": " and the reason.
std::string remove_entry(const EntryFolder& folder, bool recursive);

}  // namespace tessalind
