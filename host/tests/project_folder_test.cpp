// Writes the page makes inside a project folder (the call names the folder as `root`): no folder below the
// root is ever reached through a symbolic link, also when one is swapped in while the writes run; the root
// itself may be reached through one. And the names of the files a whole-file write makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "app/application.h"
#include "bridge_call.h"
#include "file_io.h"
#include "core/files.h"

using namespace tessalind;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using test_files::read;
using test_files::write;

// Every entry below `dir`, relative to it, sorted; links are listed and not followed.
std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    out.push_back(it->path().lexically_relative(dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

class ProjectFolder : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    walk_components_for_tests(GetParam());
    base = fs::temp_directory_path() / ("tessalind-project-folder-test-" + std::to_string(::getpid()));
    fs::remove_all(base);
    folder = base / "Received.novel";
    outside = base / "outside";
    fs::create_directories(folder / "images");
    fs::create_directories(folder / "backups");
    fs::create_directories(outside);
    write(outside / "secret", "the owner's bytes");
    folders = resolve_folders({base / "c", base / "d", base / "k", base / "t", base / "r"}, "com.kelvarin.tessalind");
    app = std::make_unique<Application>(build_app_context({}), folders, false);
  }
  void TearDown() override {
    app.reset();
    walk_components_for_tests(false);
    fs::remove_all(base);
  }

  // The answer of one call: empty on success, else the error text.
  std::string call(const std::string& name, Json args) { return test_bridge::call(*app, name, std::move(args)); }

  std::string save(const fs::path& path, const std::string& text, const fs::path& root) {
    return call("plugin:fs|write_text_file", {{"path", path.string()}, {"contents", text}, {"root", root.string()}});
  }

  // Every change the page makes below a root, at `path`; each must be refused when a link is on the way.
  std::vector<std::pair<std::string, Json>> changes(const fs::path& path) {
    const std::string p = path.string(), r = folder.string();
    return {
        {"whole text file", {{"path", p}, {"contents", "x"}, {"root", r}}},
        {"whole file", {{"path", p}, {"data", Json::array({'x'})}, {"root", r}}},
        {"appended text", {{"path", p}, {"contents", "x"}, {"append", true}, {"root", r}}},
        {"folder", {{"path", p}, {"root", r}}},
        {"folders on the way", {{"path", (path / "deeper").string()}, {"recursive", true}, {"root", r}}},
        {"opened to write", {{"path", p}, {"options", {{"write", true}, {"create", true}}}, {"root", r}}},
        {"removed", {{"path", (path.parent_path() / "secret").string()}, {"root", r}}},
        {"removed with all below", {{"path", p}, {"recursive", true}, {"root", r}}},
    };
  }
  static std::string command_of(const std::string& what) {
    if (what == "whole text file" || what == "appended text") return "plugin:fs|write_text_file";
    if (what == "whole file") return "plugin:fs|write_file";
    if (what == "folder" || what == "folders on the way") return "plugin:fs|mkdir";
    if (what == "opened to write") return "plugin:fs|open";
    return "plugin:fs|remove";
  }

  fs::path base, folder, outside;
  Folders folders;
  std::unique_ptr<Application> app;
};

}  // namespace

TEST_P(ProjectFolder, ALinkAtAnyDepthBelowTheRootIsNeverPassedThrough) {
  // A link as a folder of the project, and one deeper, inside a real folder.
  fs::create_directories(folder / "images" / "real");
  fs::create_directories(outside / "inner");
  write(outside / "inner" / "secret", "deeper bytes");
  struct Where {
    fs::path link, target;
  } places[] = {{folder / "backups", outside}, {folder / "images" / "real" / "art", outside / "inner"}};
  for (const Where& w : places) {
    fs::remove_all(w.link);
    fs::create_symlink(w.target, w.link);
    for (const auto& [what, args] : changes(w.link / "x")) {
      SCOPED_TRACE(w.link.string() + ": " + what);
      std::string err = call(command_of(what), args);
      EXPECT_NE(err.find(" is a symbolic link; nothing is written through one"), std::string::npos) << err;
      EXPECT_EQ(err.rfind(args["path"].get<std::string>() + ": a folder on the way inside " + folder.string(), 0), 0u) << err;
    }
    EXPECT_EQ(tree(outside), (std::vector<std::string>{"inner", "inner/secret", "secret"}));
    EXPECT_EQ(read(w.target / "secret"), w.target == outside ? "the owner's bytes" : "deeper bytes");
  }
  // Without a root (an export the writer chose) the folders on the way are followed as before.
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", (folder / "backups" / "chosen").string()}, {"contents", "x"}}), "");
  EXPECT_EQ(read(outside / "chosen"), "x");
}

TEST_P(ProjectFolder, TheRootMayBeALinkAndAPathOutsideItIsRefused) {
  fs::create_symlink(folder, base / "Shortcut.novel");
  const fs::path root = base / "Shortcut.novel";
  EXPECT_EQ(save(root / "project.json", "{}", root), "");
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", (root / "backups" / "a" / "b").string()}, {"recursive", true}, {"root", root.string()}}), "");
  EXPECT_EQ(save(root / "backups" / "a" / "b" / "c.bak", "old", root), "");
  EXPECT_EQ(read(folder / "backups" / "a" / "b" / "c.bak"), "old");
  EXPECT_EQ(call("plugin:fs|remove", {{"path", (root / "backups" / "a").string()}, {"recursive", true}, {"root", root.string()}}), "");
  EXPECT_FALSE(fs::exists(folder / "backups" / "a"));
  // The root itself is made as the writer chose it.
  const fs::path fresh = base / "new" / "Fresh.novel";
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", fresh.string()}, {"recursive", true}, {"root", fresh.string()}}), "");
  EXPECT_TRUE(fs::is_directory(fresh));
  for (const fs::path& p : {outside / "x", folder / ".." / "outside" / "x", base / "Received.novelette" / "x"}) {
    SCOPED_TRACE(p.string());
    EXPECT_EQ(save(p, "x", folder), p.string() + ": not inside the folder " + folder.string());
  }
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", "/x"}, {"root", "relative/folder"}}),
            "relative/folder: the folder must be an absolute path");
  EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});
}

TEST_P(ProjectFolder, AFolderSwappedForALinkBetweenCallsIsRefusedAndSwappedBackIsUsed) {
  fs::create_symlink(outside, folder / "elsewhere");
  const fs::path backup = folder / "backups" / "project.json.1.bak";
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(save(backup, "kept", folder), "");
    // As a sync client could: `backups` and the link trade places in one step.
    ASSERT_EQ(::renameat2(AT_FDCWD, (folder / "backups").c_str(), AT_FDCWD, (folder / "elsewhere").c_str(), RENAME_EXCHANGE), 0);
    EXPECT_NE(save(backup, "stolen", folder).find("is a symbolic link"), std::string::npos);
    EXPECT_NE(call("plugin:fs|remove", {{"path", (folder / "backups" / "secret").string()}, {"root", folder.string()}}), "");
    ASSERT_EQ(::renameat2(AT_FDCWD, (folder / "backups").c_str(), AT_FDCWD, (folder / "elsewhere").c_str(), RENAME_EXCHANGE), 0);
  }
  EXPECT_EQ(read(backup), "kept");
  EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});
}

TEST_P(ProjectFolder, AFolderSwappedForALinkWhileWritingNeverLetsAByteOut) {
  // A thread trades `backups` and `images` with links to the outside as fast as it can, while saves,
  // folder makes and removes run below them. Each call either lands inside the project or is refused.
  fs::create_symlink(outside, folder / "swap-b");
  fs::create_symlink(outside, folder / "swap-i");
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      ::renameat2(AT_FDCWD, (folder / "backups").c_str(), AT_FDCWD, (folder / "swap-b").c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, (folder / "images").c_str(), AT_FDCWD, (folder / "swap-i").c_str(), RENAME_EXCHANGE);
      swaps++;
    }
  });
  int landed = 0, refused = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string& err :
         {save(folder / "backups" / ("project.json." + n + ".bak"), n, folder),
          call("plugin:fs|write_file", {{"path", (folder / "images" / (n + ".png")).string()}, {"data", Json::array({'p'})}, {"root", folder.string()}}),
          call("plugin:fs|mkdir", {{"path", (folder / "images" / ("d" + n) / "e").string()}, {"recursive", true}, {"root", folder.string()}}),
          call("plugin:fs|remove", {{"path", (folder / "backups" / "secret").string()}, {"root", folder.string()}}),
          call("plugin:fs|remove", {{"path", (folder / "images" / ("d" + n)).string()}, {"recursive", true}, {"root", folder.string()}})}) {
      if (err.empty()) ++landed;
      else if (err.find("is a symbolic link") != std::string::npos || err.find("No such file") != std::string::npos) ++refused;
      else ADD_FAILURE() << err;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 100);
  EXPECT_GT(landed, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});
  EXPECT_EQ(read(outside / "secret"), "the owner's bytes");
}

TEST_P(ProjectFolder, ARemoveOfAFolderTakesTheLinksInsideAndNeverWhatTheyLeadTo) {
  fs::create_directories(folder / "old" / "a" / "b");
  write(folder / "old" / "a" / "b" / "f", "mine");
  fs::create_symlink(outside, folder / "old" / "a" / "out");
  fs::create_symlink(outside / "secret", folder / "old" / "a" / "b" / "file-link");
  EXPECT_EQ(call("plugin:fs|remove", {{"path", (folder / "old").string()}, {"recursive", true}, {"root", folder.string()}}), "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "old")));
  EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});
  // Without a root the same: the remove walks folder by folder.
  fs::create_directories(folder / "older");
  fs::create_symlink(outside, folder / "older" / "out");
  EXPECT_EQ(call("plugin:fs|remove", {{"path", (folder / "older").string()}, {"recursive", true}}), "");
  EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});
}

TEST_P(ProjectFolder, AFilePathEndingInASeparatorIsRefusedNotWrittenAsAFile) {
  for (const char* end : {"/", "/.", "//", "/.."}) {
    const std::string p = (folder / "notes").string() + end;
    SCOPED_TRACE(p);
    const std::string refused = p + ": the path ends with a folder separator, so it names no file to write";
    EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", p}, {"contents", "x"}}), refused);
    EXPECT_EQ(call("plugin:fs|write_file", {{"path", p}, {"data", Json::array({'x'})}, {"root", folder.string()}}), refused);
    EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", p}, {"contents", "x"}, {"append", true}}), refused);
    EXPECT_EQ(call("plugin:fs|open", {{"path", p}, {"options", {{"write", true}, {"create", true}}}}), refused);
  }
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"backups", "images"}));
  // A folder may still be named with a separator at its end.
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", (folder / "notes").string() + "/"}, {"root", folder.string()}}), "");
  EXPECT_TRUE(fs::is_directory(folder / "notes"));
}

INSTANTIATE_TEST_SUITE_P(OpenedBy, ProjectFolder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

// Names of every legal length in bytes, made of characters of one to four bytes, each written whole: the
// temporary name fits, is never cut inside a character, and nothing is left beside the file.
TEST(TemporaryName, FitsEveryLegalNameAndNeverCutsACharacter) {
  const fs::path dir = fs::temp_directory_path() / ("tessalind-temporary-name-test-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const char* widths[] = {"a", "\xC3\xA9", "\xE6\x96\x87", "\xF0\x9F\x93\x96"};  // a, é, 文, 📖
  for (const char* ch : widths) {
    const std::string c = ch;
    for (size_t length = 1; length <= 255; ++length) {
      std::string name;
      while (name.size() + c.size() <= length) name += c;
      name.append(length - name.size(), 'z');
      SCOPED_TRACE(std::to_string(c.size()) + "-byte characters, " + std::to_string(length) + " bytes");
      const std::string tmp = temporary_name(name, "0123456789abcdef");
      ASSERT_LE(tmp.size(), 255u);
      ASSERT_EQ(tmp.substr(tmp.size() - 21), ".tmp-0123456789abcdef");
      const std::string kept = tmp.substr(1, tmp.size() - 22);
      ASSERT_EQ(name.rfind(kept, 0), 0u);  // a beginning of the name...
      ASSERT_TRUE(kept.size() == name.size() || (static_cast<unsigned char>(name[kept.size()]) & 0xC0) != 0x80);  // ...whole characters
      if (name.size() + 22 <= 255) {
        ASSERT_EQ(kept, name);  // a name that fits is kept whole
      }
      ASSERT_EQ(write_file_atomically(dir / name, name), "");
      ASSERT_EQ(read(dir / name), name);
      ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
      fs::remove(dir / name);
    }
  }
  fs::remove_all(dir);
}
