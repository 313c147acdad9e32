/*
 * Runs the command-line tool on small files in a temporary folder and compares its whole printed
 * output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_support.hh"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& args) { return tooltest::run_tool(args).text; }

using tooltest::TempDir;

}  // namespace

TEST(OrnamentTool, PrintsSegmentsAndBox) {
    TempDir dir;
    std::ofstream(dir.path() / "a.svg") << R"(<svg viewBox="0 0 200 50"><path d="M10,10L20,20Z"/></svg>)";
    EXPECT_EQ(run("svg " + (dir.path() / "a.svg").string()), "box 200 50\nM 10 10\nL 20 20\nZ\nsegments 3\n");
}

TEST(OrnamentTool, PrintsAFoldersPictureSizes) {
    TempDir dir;
    // A GIF stores its width and height after the six-byte signature, low byte first, so 21 00 and
    // 2C 00 read as 33 and 44.
    std::ofstream(dir.path() / "b.gif", std::ios::binary) << std::string("GIF89a\x21\0\x2c\0\0\0\0\0\0\0", 16);
    std::ofstream(dir.path() / "a.txt") << "not a picture at all";
    EXPECT_EQ(run("pictures " + dir.path().string()), "a.txt unknown\nb.gif 33 44\n");
}
