#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/config.h"
#include "core/permissions.h"

namespace fs = std::filesystem;
using namespace tessalind;

namespace {

class PathRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tessalind-perm-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Folders f = resolve_folders({root / "config", root / "data", root / "cache", root / "tmp", root / "bin"},
                                "com.kelvarin.tessalind");
    fs::create_directories(f.webview_data / "data");
    fs::create_directories(f.log);
    fs::create_directories(root / "work");
    std::ofstream(f.webview_data / "data" / "db") << "x";
    std::ofstream(root / "work" / "notes.txt") << "x";
    fs::create_symlink(f.webview_data, root / "work" / "sneaky");
    fs::create_symlink(root / "work", f.data / "linked-work");
    rules = {{f.config, f.data, f.cache, f.log}, f.webview_data};
    folders = f;
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
  Folders folders;
  PathRules rules;
};

}  // namespace

TEST_F(PathRulesTest, AllowsAnyPathButTheWebViewDataFolder) {
  struct Case {
    std::string path;
    PathScope scope;
    bool allowed;
  } cases[] = {
      {(root / "work" / "notes.txt").string(), PathScope::AnyPath, true},
      {(root / "work" / "new" / "file.json").string(), PathScope::AnyPath, true},  // not there yet
      {"/", PathScope::AnyPath, true},
      {folders.webview_data.string(), PathScope::AnyPath, false},
      {(folders.webview_data / "data" / "db").string(), PathScope::AnyPath, false},
      {(folders.webview_data / "not-yet").string(), PathScope::AnyPath, false},
      {(folders.log / ".." / "webview" / "data" / "db").string(), PathScope::AnyPath, false},  // `..` escape
      {(root / "work" / "sneaky" / "data" / "db").string(), PathScope::AnyPath, false},         // symlink escape
      {(root / "work" / "sneaky").string(), PathScope::AnyPath, false},
      {folders.data.string() + "/webviewx", PathScope::AnyPath, true},  // a neighbour with a longer name
      {"relative/path.txt", PathScope::AnyPath, false},
      {"", PathScope::AnyPath, false},
      {(folders.log / "Tessalind.log").string(), PathScope::AppFolders, true},
      {(folders.config / ".window-state.json").string(), PathScope::AppFolders, true},
      {(root / "work" / "notes.txt").string(), PathScope::AppFolders, false},
      {(folders.log / ".." / ".." / ".." / "work" / "notes.txt").string(), PathScope::AppFolders, false},
      {(folders.data / "linked-work" / "notes.txt").string(), PathScope::AppFolders, false},  // link out
      {(folders.webview_data / "data" / "db").string(), PathScope::AppFolders, false},       // denial wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathCheck r = check_path(rules, c.path, c.scope);
    EXPECT_EQ(r.error.empty(), c.allowed) << r.error;
  }
}

TEST_F(PathRulesTest, KeepingTheLastLinkChecksTheLinkItself) {
  // Removing the link removes the link, which lives outside the denied folder.
  PathCheck r = check_path(rules, (root / "work" / "sneaky").string(), PathScope::AnyPath, true);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.resolved, fs::weakly_canonical(root / "work") / "sneaky");
  EXPECT_FALSE(contains_denied(rules, r.resolved));
  // Removing a folder that holds the web view's data is refused.
  EXPECT_TRUE(contains_denied(rules, fs::weakly_canonical(folders.data)));
  EXPECT_FALSE(contains_denied(rules, fs::weakly_canonical(root / "work")));
}

TEST_F(PathRulesTest, DanglingLinksAreCheckedWhereTheyLead) {
  // A file created through a link whose target does not exist yet lands at the target.
  fs::create_symlink(folders.webview_data / "data" / "planted", root / "work" / "dangling");
  fs::create_symlink(folders.webview_data / "new-folder", root / "work" / "dangling-dir");
  fs::create_symlink("../../work/dangling", folders.data / "relative-hop");
  fs::create_symlink(root / "work" / "elsewhere.txt", root / "work" / "harmless");
  fs::create_symlink(root / "work" / "loop-b", root / "work" / "loop-a");
  fs::create_symlink(root / "work" / "loop-a", root / "work" / "loop-b");
  struct Case {
    fs::path path;
    bool allowed;
  } cases[] = {
      {root / "work" / "dangling", false},
      {root / "work" / "dangling-dir" / "x.json", false},
      {folders.data / "relative-hop", false},
      {root / "work" / "harmless", true},
      {root / "work" / "loop-a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathCheck r = check_path(rules, c.path.string(), PathScope::AnyPath);
    EXPECT_EQ(r.error.empty(), c.allowed) << r.error;
  }
  EXPECT_EQ(check_path(rules, (root / "work" / "harmless").string(), PathScope::AnyPath).resolved,
            fs::weakly_canonical(root / "work") / "elsewhere.txt");
  // Removing the dangling link itself is fine: it lives outside the denied folder.
  EXPECT_EQ(check_path(rules, (root / "work" / "dangling").string(), PathScope::AnyPath, true).error, "");
}

TEST(ShellAddress, OnlyHttpsAddressesOfTheMakersSite) {
  const std::string pattern = shell_open_pattern();
  EXPECT_EQ(pattern, "^https://tessalind\\.kelvarin\\.com(/[^\\s]*)?$");
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://tessalind.kelvarin.com", true},
      {"https://tessalind.kelvarin.com/", true},
      {"https://tessalind.kelvarin.com/help/printing?x=1#top", true},
      {"https://tessalind.kelvarin.com/a b", false},
      {"https://tessalind.kelvarin.com/a\tb", false},
      {"https://tessalind.kelvarin.com/a\nb", false},
      {"https://tessalind.kelvarin.com/a\x01", false},
      {"http://tessalind.kelvarin.com/", false},
      {"https://tessalindxkelvarin.com/", false},
      {"https://tessalind.kelvarin.com.evil.example/", false},
      {"https://tessalind.kelvarin.com@evil.example/", false},
      {"https://evil.example/https://tessalind.kelvarin.com", false},
      {"file:///etc/passwd", false},
      {"mailto:someone@example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(shell_address_allowed(pattern, c.address), c.allowed);
  }
}

TEST(ShellAddress, LongAddressesAreMatchedInBoundedStackAndOverlongOnesRefused) {
  const std::string pattern = shell_open_pattern();
  const std::string site = "https://tessalind.kelvarin.com/";
  // 40,000 characters overflowed a backtracking matcher's stack; 10^7 shows the matcher itself is linear.
  std::string long_path = site + std::string(30000, 'a');
  EXPECT_TRUE(shell_address_allowed(pattern, long_path));
  EXPECT_FALSE(shell_address_allowed(pattern, site + std::string(kMaxShellAddress, 'a')));
  std::string huge = site + std::string(10'000'000, 'a');
  EXPECT_TRUE(shell_pattern_matches(pattern, huge));
  huge.back() = ' ';
  EXPECT_FALSE(shell_pattern_matches(pattern, huge));
  // White space in its Unicode forms, and text that is not UTF-8, count as white space for the path.
  for (const char* bad : {"\xc2\xa0", "\xe2\x80\xa8", "\xe3\x80\x80", "\xff", "\xc2", "\xed\xa0\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(shell_address_allowed(pattern, site + "a" + bad + "b"));
  }
  EXPECT_TRUE(shell_address_allowed(pattern, site + "caf\xc3\xa9"));
  // A pattern of any other form matches nothing, rather than something unintended.
  EXPECT_FALSE(shell_pattern_matches("^https://a\\.b(/.*)?$", "https://a.b/x"));
  EXPECT_FALSE(shell_pattern_matches("https://a\\.b", "https://a.b"));
  EXPECT_TRUE(shell_pattern_matches("^https://a\\.b$", "https://a.b"));
  EXPECT_FALSE(shell_pattern_matches("^https://a\\.b$", "https://a.b/"));
}

TEST(LaunchOptions, TestModeNeedsAThrowawayDataFolder) {
  LaunchOptions o = parse_launch_options({"--automation", "--data-dir=/tmp/x"});
  EXPECT_TRUE(o.automation);
  EXPECT_EQ(o.data_dir, "/tmp/x");
  EXPECT_EQ(o.error, "");
  EXPECT_NE(parse_launch_options({"--automation"}).error, "");
  EXPECT_FALSE(parse_launch_options({}).automation);
}
