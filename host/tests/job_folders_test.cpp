// Print job folders: the ones an instance made go when it ends; at start, the ones no running instance
// owns go; removal never follows a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/job_folders.h"

using namespace tessalind;
namespace fs = std::filesystem;

namespace {

// `outside` lies next to `temp`, not in it: the tests point links there and then check that
// private.txt survived. The process id keeps simultaneous runs apart, and a root left by an
// earlier run is cleared first.
struct TempRoot {
  TempRoot() {
    root = fs::temp_directory_path() / ("tessalind-jobs-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    temp = root / "tmp";
    outside = root / "outside";
    fs::create_directories(temp);
    fs::create_directories(outside);
    std::ofstream(outside / "private.txt") << "private";
  }
  ~TempRoot() { fs::remove_all(root); }
  // `owner` is the name of an instance's lock file; left empty, the folder carries no mark.
  fs::path make_job(const std::string& name, const std::string& owner = "") {
    fs::path dir = temp / name;
    fs::create_directories(dir / "images");
    std::ofstream(dir / "page-1.png") << "png";
    std::ofstream(dir / "images" / "a.png") << "png";
    if (!owner.empty()) std::ofstream(dir / ".tessalind-owner") << owner;
    return dir;
  }
  // Sets both times to 1000 seconds after the epoch. Call it once the folder is filled, as adding
  // an entry renews the folder's modification time.
  static void make_old(const fs::path& p) {
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  fs::path root, temp, outside;
};

// Directory order is unspecified, so the result is definite only while a single instance lock lies
// in `temp`; no lock gives an empty string.
std::string lock_name_of(const fs::path& temp) {
  for (const auto& e : fs::directory_iterator(temp))
    if (e.path().filename().string().rfind(".tessalind-instance-", 0) == 0) return e.path().filename().string();
  return {};
}

TEST(JobFolders, StartRemovesOnlyFoldersNoRunningInstanceOwns) {
  TempRoot t;
  // Another instance that is still running, with a folder of its own.
  JobFolders other(t.temp);
  other.claim();
  std::string running = lock_name_of(t.temp);
  ASSERT_FALSE(running.empty());
  fs::path busy = t.make_job("tessalind-print-1-1-busy");
  other.made(busy);

  // The lock file exists but nothing in the test holds it, so its presence alone must not protect
  // the folder.
  fs::path dead = t.make_job("tessalind-print-2-1-dead", ".tessalind-instance-999999-00.lock");
  std::ofstream(t.temp / ".tessalind-instance-999999-00.lock") << "";
  fs::path unmarked_old = t.make_job("tessalind-print-3-1-old");
  TempRoot::make_old(unmarked_old);
  fs::path unmarked_new = t.make_job("tessalind-print-4-1-new");
  fs::path someone_elses = t.make_job("notes-of-another-program");
  // Old and unmarked like unmarked_old; only its name keeps it.
  TempRoot::make_old(someone_elses);
  // A link of a job folder's name, and a link inside a stale job folder, both to a private folder.
  fs::create_directory_symlink(t.outside, t.temp / "tessalind-print-5-1-link");
  fs::create_directory_symlink(t.outside, dead / "images" / "escape");
  fs::create_symlink(t.outside / "private.txt", dead / "escape-file-link");

  JobFolders me(t.temp);
  // The two are `dead` and unmarked_old; the removed lock file is not counted.
  EXPECT_EQ(me.sweep(), 2u);
  EXPECT_TRUE(fs::exists(busy / "page-1.png")) << "a running instance's folder stays";
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(t.temp / ".tessalind-instance-999999-00.lock")) << "a dead instance's lock goes too";
  EXPECT_FALSE(fs::exists(unmarked_old)) << "an old folder no instance marked";
  EXPECT_TRUE(fs::exists(unmarked_new)) << "a folder just made may be marked this very moment";
  EXPECT_TRUE(fs::exists(someone_elses));
  EXPECT_TRUE(fs::is_symlink(t.temp / "tessalind-print-5-1-link")) << "a link is never taken for a folder";
  EXPECT_TRUE(fs::exists(t.temp / running));
  std::ifstream in(t.outside / "private.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "private") << "nothing a link points at is touched";
}

TEST(JobFolders, FinishRemovesTheInstancesOwnFoldersEvenWhileAJobWrites) {
  TempRoot t;
  JobFolders me(t.temp);
  me.claim();
  fs::path quiet = t.make_job("tessalind-print-1-1-quiet");
  fs::path writing = t.make_job("tessalind-print-1-2-writing");
  fs::path not_ours = t.make_job("tessalind-print-1-3-other");
  fs::path gone_already = t.make_job("tessalind-print-1-4-gone");
  for (const fs::path& p : {quiet, writing, gone_already}) me.made(p);
  // Deleted after it was reported, so finish() meets a path that is no longer there.
  fs::remove_all(gone_already);

  // A job still writing its pages, as a "Full book" preview does when the window closes.
  std::atomic<bool> failed{false};
  // Writing to a stream whose file could not be opened fails, which is how the thread learns that
  // its folder has gone. The bound ends the loop even if that never happens.
  std::thread job([&] {
    for (int i = 0; i < 100000 && !failed; ++i) {
      std::ofstream out(writing / ("page-" + std::to_string(i) + ".png"));
      if (!(out << "png")) failed = true;
    }
  });
  while (!fs::exists(writing / "page-50.png")) std::this_thread::yield();
  // page-50.png exists by now, so the removal competes with a thread in the middle of writing.
  me.finish();
  // Joined before the checks, so `failed` is final and no late page can appear.
  job.join();
  EXPECT_TRUE(failed) << "the job could no longer write into its folder";
  EXPECT_FALSE(fs::exists(quiet));
  EXPECT_FALSE(fs::exists(writing));
  EXPECT_TRUE(fs::exists(not_ours)) << "a folder this instance did not make stays";
  // Entries with this prefix must not outlast finish().
  for (const auto& e : fs::directory_iterator(t.temp))
    EXPECT_NE(e.path().filename().string().rfind(".tessalind-gone-", 0), 0u) << e.path();
}

TEST(JobFolders, RemovalNeverFollowsLinks) {
  TempRoot t;
  fs::path job = t.make_job("tree");
  fs::create_directory_symlink(t.outside, job / "images" / "dir-link");
  fs::create_symlink(t.outside / "private.txt", job / "file-link");
  // remove_tree_at takes a name relative to this open folder; the link added later is still found
  // through it.
  int fd = ::open(t.temp.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_TRUE(remove_tree_at(fd, "tree"));
  fs::create_directory_symlink(t.outside, t.temp / "top-link");
  EXPECT_TRUE(remove_tree_at(fd, "top-link")) << "a link is removed as a link";
  ::close(fd);
  EXPECT_FALSE(fs::exists(job));
  // is_symlink looks at the link itself, while exists would follow it to its target.
  EXPECT_FALSE(fs::is_symlink(t.temp / "top-link"));
  EXPECT_TRUE(fs::exists(t.outside / "private.txt"));
}

}  // namespace
