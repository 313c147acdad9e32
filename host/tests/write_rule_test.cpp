// Every write, create and remove of the page's file service leaves a symbolic link in the entry's place as
// it is, or replaces the link itself: what a link points at is never written, made or removed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/application.h"
#include "bridge_call.h"
#include "file_io.h"

using namespace tessalind;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using test_files::read;
using test_files::write;

bool is_link(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

class WriteRule : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tessalind-write-rule-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    folder = root / "Received.novel";
    outside = root / "outside";
    fs::create_directories(folder / "images");
    fs::create_directories(outside);
    write(outside / "secret", "the owner's bytes");
    folders = resolve_folders({root / "c", root / "d", root / "k", root / "t", root / "r"}, "com.kelvarin.tessalind");
    app = std::make_unique<Application>(build_app_context({}), folders, false);
  }
  void TearDown() override {
    app.reset();
    fs::remove_all(root);
  }

  // The answer of one call: empty on success, else the error text.
  std::string call(const std::string& name, Json args) { return test_bridge::call(*app, name, std::move(args)); }

  // Names of the entries of `dir`, sorted.
  static std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root, folder, outside;
  Folders folders;
  std::unique_ptr<Application> app;
};

}  // namespace

TEST_F(WriteRule, ASafeWriteReplacesALinkAndNeverItsTarget) {
  struct Case {
    const char* what;
    const char* command;
    bool dangling;
  } cases[] = {
      {"text onto a link to a file", "plugin:fs|write_text_file", false},
      {"bytes onto a link to a file", "plugin:fs|write_file", false},
      {"text onto a dangling link", "plugin:fs|write_text_file", true},
      {"bytes onto a dangling link", "plugin:fs|write_file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path name = folder / "images" / "a.png";
    fs::remove(name);
    fs::path target = c.dangling ? outside / "made-through" : outside / "secret";
    fs::create_symlink(target, name);
    struct stat before{};
    ::stat((outside / "secret").c_str(), &before);
    Json args = {{"path", name.string()}};
    if (std::string(c.command) == "plugin:fs|write_text_file") args["contents"] = "new";
    else args["data"] = Json::array({'n', 'e', 'w'});
    ASSERT_EQ(call(c.command, args), "");
    EXPECT_FALSE(is_link(name));
    EXPECT_EQ(read(name), "new");
    EXPECT_EQ(read(outside / "secret"), "the owner's bytes");
    struct stat after{};
    ::stat((outside / "secret").c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Nothing made outside, and the temporary file was the folder's own and is gone.
    EXPECT_EQ(names(outside), std::vector<std::string>{"secret"});
    EXPECT_EQ(names(folder / "images"), std::vector<std::string>{"a.png"});
  }
}

TEST_F(WriteRule, AppendingOpeningMakingAndRemovingNeverFollowALink) {
  fs::create_symlink(outside / "secret", folder / "project.json");
  fs::create_symlink(outside / "made-through", folder / "dangling");
  fs::create_symlink(outside, folder / "backups");
  const std::string linked = (folder / "project.json").string(), dangling = (folder / "dangling").string();
  const std::string refused = ": a symbolic link; a file is never written through one";
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", linked}, {"contents", "x"}, {"append", true}}), linked + refused);
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", dangling}, {"contents", "x"}, {"append", true}}),
            dangling + refused);
  Json create = {{"write", true}, {"create", true}};
  EXPECT_EQ(call("plugin:fs|open", {{"path", linked}, {"options", create}}), linked + refused);
  EXPECT_EQ(call("plugin:fs|open", {{"path", dangling}, {"options", create}}), dangling + refused);
  // A folder is never made where a dangling link points, neither as the folder nor on the way to it.
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", dangling}, {"recursive", true}}), dangling + ": File exists");
  EXPECT_NE(call("plugin:fs|mkdir", {{"path", dangling + "/inner"}, {"recursive", true}}), "");
  // A folder already there through a link is used as it is: nothing is made.
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", (folder / "backups").string()}, {"recursive", true}}), "");
  // Removing takes the link away, never what it points at.
  EXPECT_EQ(call("plugin:fs|remove", {{"path", linked}}), "");
  EXPECT_EQ(call("plugin:fs|remove", {{"path", (folder / "backups").string()}, {"recursive", true}}), "");
  EXPECT_EQ(read(outside / "secret"), "the owner's bytes");
  EXPECT_EQ(names(outside), std::vector<std::string>{"secret"});
  EXPECT_EQ(names(folder), (std::vector<std::string>{"dangling", "images"}));
  // Reading still follows a link the writer chose.
  fs::create_symlink(outside / "secret", folder / "chosen");
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", (folder / "chosen").string()}}), "");
}

TEST_F(WriteRule, ALinkIntoTheWebViewDataIsRefusedWhereverItSits) {
  fs::create_directories(folders.webview_data);
  fs::create_symlink(folders.webview_data, folder / "into");
  fs::create_symlink(folders.webview_data / "planted", folder / "planted");
  const std::string inside = (folder / "into" / "x").string(), planted = (folder / "planted").string();
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"plugin:fs|write_text_file", {{"path", inside}, {"contents", "x"}}},
           {"plugin:fs|mkdir", {{"path", inside}, {"recursive", true}}},
           {"plugin:fs|remove", {{"path", inside}, {"recursive", true}}},
           // A link that leads there is refused as the place itself, though a write would replace it.
           {"plugin:fs|write_text_file", {{"path", planted}, {"contents", "x"}}},
           {"plugin:fs|open", {{"path", planted}, {"options", {{"write", true}, {"create", true}}}}}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(name, args), "forbidden path: " + args["path"].get<std::string>());
  }
  EXPECT_TRUE(fs::is_empty(folders.webview_data));
  EXPECT_TRUE(is_link(folder / "planted"));
}
