/*
 * Runs the command-line tool's shape command as a separate process and checks its exit status and
 * printed table, once with a real font and once with a file that is not one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "font_test_util.hh"
#include "tool_support.hh"

namespace {
std::string run(const std::string& command, int* status) {
    // Error output is merged in, so the caller can match messages as well as the table.
    tooltest::Output out = tooltest::run_command(command + " 2>&1");
    *status = out.status;
    return out.text;
}
}  // namespace

TEST(ShapeTool, PrintsGlyphsAdvancesAndClusters) {
    int status = 0;
    std::string out = run(std::string(TS_TOOL) + " shape --font " +
                              fonttest::font_path("eb-garamond-400-normal.ttf") + " --size 10 'Ab c'",
                          &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.rfind("glyph\tadvance\tcluster\n", 0), 0u) << out;
    EXPECT_NE(out.find("\t3\n"), std::string::npos) << out;  // "c" starts at byte 3
    EXPECT_NE(out.find("4 glyphs"), std::string::npos) << out;

    // The tool's own executable serves as a file that exists but holds no font.
    out = run(std::string(TS_TOOL) + " shape --font " + std::string(TS_TOOL) + " --size 10 x", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("is not a font the typesetter can read"), std::string::npos) << out;
}
