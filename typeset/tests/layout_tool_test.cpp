// typeset-tool layout: one line per page.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_support.hh"

namespace {

// Runs the command-line tool through a shell and searches its captured text for fragments, so
// wording and spacing outside those fragments may change freely. Both commands fold stderr into
// stdout with 2>&1, since only the text is kept here.
std::string run(const std::string& command) { return tooltest::run_command(command).text; }

TEST(LayoutTool, PrintsOneLinePerPage) {
    const std::string data = std::string(TS_TEST_DATA) + "/layout/";
    const std::string out = run(std::string(TS_TOOL) + " layout --document " + data + "book.json --style " + data +
                                "style.json --resources " + TS_RESOURCES + " 2>&1");
    std::istringstream lines(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // Must be fatal: with no output, rows[0] and rows.back() below would read an empty vector. The
    // last row is the totals, so four rows mean at least three before it.
    ASSERT_GE(rows.size(), 4u) << out;
    EXPECT_NE(rows[0].find("   1  title"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("The Lantern Road"), std::string::npos) << rows[0];
    EXPECT_NE(out.find("chapter      1  CHAPTER ONE"), std::string::npos) << out;
    EXPECT_NE(rows.back().find("pages, 1 pass"), std::string::npos) << rows.back();
}

TEST(LayoutTool, ReportsUnreadableInput) {
    // The exit status reaches the test as text; the semicolon makes echo run even when the tool
    // fails.
    const std::string out = run(std::string(TS_TOOL) + " layout --document /nonexistent.json --style x --resources " +
                                TS_RESOURCES + " 2>&1; echo status $?");
    EXPECT_NE(out.find("/nonexistent.json: cannot be read"), std::string::npos) << out;
    EXPECT_NE(out.find("status 1"), std::string::npos) << out;
}

}  // namespace
