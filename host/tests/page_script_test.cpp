// The page script as the page receives it: both placeholders filled, and JavaScript that parses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bridge/page_script.h"

using namespace tessalind;

namespace {

// Whether node parses the text as a script; skipped where there is no node.
void expect_parses(const std::string& script) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  const auto file = std::filesystem::temp_directory_path() / ("page-script-" + std::to_string(::getpid()) + ".js");
  std::ofstream(file) << script;
  const int status = std::system(("node --check '" + file.string() + "' 2>&1").c_str());
  std::filesystem::remove(file);
  EXPECT_EQ(status, 0) << "node --check refused the page script";
}

TEST(PageScript, FillsTheCommandsAndTheKeyAndParses) {
  const std::string key = "k\"ey\\with'quotes</script>";
  const std::string script = page_script({"plugin:fs|read_file", "plugin:x|y"}, key);
  EXPECT_EQ(script.find("__BYTE_REPLIES__"), std::string::npos);
  EXPECT_EQ(script.find("__KEY__"), std::string::npos);
  EXPECT_NE(script.find(R"(new Set(["plugin:fs|read_file","plugin:x|y"]))"), std::string::npos);
  EXPECT_NE(script.find(R"(const KEY = "k\"ey\\with'quotes</script>";)"), std::string::npos);
  expect_parses(script);
}

}  // namespace
