// Reading manuscripts and print styles: the case table in data/model/read_cases.txt, nesting limits
// and the records' printed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "json/quote.hh"
#include "tool_support.hh"
#include "typeset/model.h"

namespace {

// One entry of the table. The line is where the entry starts, for finding it from a failure
// message.
struct Case {
    int line = 0;
    std::string kind, input, outcome;  // outcome: a message or "ok"
    std::vector<std::string> contains;
};

// A line starting with "doc " or "style " opens a case, and the lines after it say what to expect:
// "=> " gives the exact outcome, "=~ " means "ok" and adds a text the printed form must contain.
// Several "=~ " lines may follow one case. Other lines are skipped, so an expectation needs a case
// before it. A file that cannot be opened gives an empty list, which the size check in CaseTable
// catches.
std::vector<Case> load_cases() {
    std::ifstream in(std::string(TS_TEST_DATA) + "/model/read_cases.txt");
    std::vector<Case> cases;
    std::string line;
    int number = 0;
    bool continued = false;
    while (std::getline(in, line)) {
        ++number;
        // A line inside a continued input is taken as input whatever it starts with, so this comes
        // before the prefixes are looked at.
        if (continued) {
            continued = line.size() >= 2 && line.compare(line.size() - 2, 2, " \\") == 0;
            // By now continued tells whether this line goes on too; only then are its last two
            // characters, the space and the backslash, cut. The input "{ \" followed by "}"
            // becomes "{", a newline and "}", so errors can be expected on later lines.
            cases.back().input += "\n" + line.substr(0, line.size() - (continued ? 2 : 0));
            continue;
        }
        if (line.rfind("doc ", 0) == 0 || line.rfind("style ", 0) == 0) {
            Case c;
            c.line = number;
            std::size_t space = line.find(' ');
            c.kind = line.substr(0, space);
            c.input = line.substr(space + 1);
            continued = c.input.size() >= 2 && c.input.compare(c.input.size() - 2, 2, " \\") == 0;
            if (continued) c.input.resize(c.input.size() - 2);
            cases.push_back(c);
        } else if (line.rfind("=> ", 0) == 0) {
            cases.back().outcome = line.substr(3);
        } else if (line.rfind("=~ ", 0) == 0) {
            cases.back().outcome = "ok";
            cases.back().contains.push_back(line.substr(3));
        }
    }
    return cases;
}

// Reduces a result to one string to compare with the table: the error's message, or "ok". Only a
// successful read fills printed; after an error it stays as the caller left it.
template <class T>
std::string outcome(const typeset::Result<T>& r, std::string& printed) {
    if (!r) return r.error();
    printed = typeset::to_json(*r);
    return "ok";
}

TEST(ModelRead, CaseTable) {
    std::vector<Case> cases = load_cases();
    ASSERT_GT(cases.size(), 150u);
    for (const Case& c : cases) {
        // Names the case in every failure below, as the loop runs them all in one test.
        SCOPED_TRACE("read_cases.txt line " + std::to_string(c.line) + ": " + c.input);
        std::string printed;
        std::string got = c.kind == "doc" ? outcome(typeset::parse_document(c.input), printed)
                                          : outcome(typeset::parse_print_style(c.input), printed);
        EXPECT_EQ(got, c.outcome);
        for (const std::string& part : c.contains) EXPECT_NE(printed.find(part), std::string::npos) << printed;
    }
}

// 128 levels of arrays and objects are read; the 129th is refused at its bracket.
TEST(ModelRead, NestingLimit) {
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    auto refused_at = [](std::size_t column) {
        return "recursion limit exceeded at line 1 column " + std::to_string(column);
    };
    // Under a key the print style does not name: the style's own object is the first level.
    const std::string style_head = R"({"x":)";
    // The style's object takes one level, so one bracket fewer is nested in it.
    auto style = [&](int levels) { return typeset::parse_print_style(style_head + nested(levels - 1) + "}"); };
    EXPECT_TRUE(style(128).ok());
    // The 129th level is the 128th bracket, after the five characters of the head: column 133.
    EXPECT_EQ(style(129).error(), refused_at(style_head.size() + 128));
    // Inside a buffered block: document, blocks and the block take three levels.
    const std::string doc_head = R"({"title":"","author":"","blocks":[{"type":"sceneBreak","text":"","x":)";
    auto doc = [&](int levels) { return typeset::parse_document(doc_head + nested(levels - 3) + "}]}"); };
    EXPECT_TRUE(doc(128).ok());
    // Three levels are used up before the first bracket, so the 129th level is the 126th bracket.
    EXPECT_EQ(doc(129).error(), refused_at(doc_head.size() + 126));
    // Far deeper input is refused without running out of stack.
    EXPECT_EQ(typeset::parse_print_style(style_head + std::string(1'000'000, '[')).error(),
              refused_at(style_head.size() + 128));
}

// The printed form of a record reads back to the same record.
TEST(ModelRead, PrintedRecordsReadBack) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/model/manuscript.json");
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = typeset::parse_document(ss.str());
    ASSERT_TRUE(doc.ok()) << doc.error();
    std::string printed = typeset::to_json(*doc);
    auto again = typeset::parse_document(printed);
    ASSERT_TRUE(again.ok()) << again.error();
    // The printed forms are compared, not the records, so a field missing from the printed form
    // would go unnoticed here.
    EXPECT_EQ(typeset::to_json(*again), printed);

    // The scene break is given as an array, while styles print it as an object with keys, so the
    // second reading takes the other form.
    auto style = typeset::parse_print_style(R"({"bodyPt":10.5,"chapterSink":0.1,"look":{"sceneBreak":["dinkus",0.75]}})");
    ASSERT_TRUE(style.ok());
    auto style_again = typeset::parse_print_style(typeset::to_json(*style));
    ASSERT_TRUE(style_again.ok());
    EXPECT_EQ(typeset::to_json(*style_again), typeset::to_json(*style));
}

TEST(ModelOverrides, ReplaceOnlyWhatIsGiven) {
    typeset::PrintStyle style;
    style.chapter_art = {"art.png", "banner"};
    style.chapter_verso = {"v.png", "fillPage", "always"};

    // No overrides at all and overrides with nothing set must both leave the style as it was.
    EXPECT_EQ(typeset::to_json(typeset::apply_chapter_overrides(style, std::nullopt)), typeset::to_json(style));
    EXPECT_EQ(typeset::to_json(typeset::apply_chapter_overrides(style, typeset::ChapterOverrides{})),
              typeset::to_json(style));

    typeset::ChapterOverrides o;
    o.art = typeset::ChapterArt{};  // an empty `art` object: no file, placement "none"
    o.scene_ornament = "asterism";
    o.drop_cap_lines = 2;
    typeset::PrintStyle chapter = typeset::apply_chapter_overrides(style, o);
    // An empty art still counts as given and replaces "art.png"; the verso was not given and
    // stays.
    EXPECT_EQ(chapter.chapter_art.file, "");
    EXPECT_EQ(chapter.chapter_art.placement, "none");
    EXPECT_EQ(chapter.chapter_verso.file, "v.png");
    // The scene ornament changes only the scene break; the chapter's own ornament keeps its
    // default. Likewise the drop cap takes the new line count and keeps its kind.
    EXPECT_EQ(chapter.look.scene_break.ornament, "asterism");
    EXPECT_EQ(chapter.look.chapter.ornament, "fleuron");
    EXPECT_EQ(chapter.look.chapter.drop_cap_lines, 2u);
    EXPECT_EQ(chapter.look.chapter.drop_cap, "sunken");
    EXPECT_EQ(style.chapter_art.file, "art.png");  // the given style is left alone
}

// The developer tool prints the fixture's records in full, or the reader's message alone.
TEST(ModelTool, PrintsRecordsAndMessages) {
    // Hands back the tool's text and puts its exit status in the second argument, which each call
    // overwrites.
    auto run = [](const std::string& args, int& status) {
        tooltest::Output out = tooltest::run_command(std::string(TS_TOOL) + " " + args);
        status = out.status;
        return out.text;
    };
    int status = -1;
    std::string data = std::string(TS_TEST_DATA) + "/model/";
    std::string doc = run("doc " + data + "manuscript.json", status);
    EXPECT_EQ(status, 0);
    // One newline in all: the whole record is printed on a single line.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 1);
    EXPECT_NE(doc.find(R"({"type":"image","name":"mill.png","alt":"The mill at dusk","placement":"half"})"), std::string::npos);
    std::string style = run("style " + data + "style.json", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(style.find(R"("sceneBreak":{"ornament":"asterism","gapEm":1.2})"), std::string::npos);
    EXPECT_NE(style.find(R"("chapterFrame":{"style":"none","weight":0.6,"corner":""})"), std::string::npos);
    // A style read as a manuscript is refused for its missing title. Comparing the whole text
    // shows that no part of a record is printed with the message.
    std::string refused = run("doc " + data + "style.json", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(refused, "missing field `title` at line 16 column 1\n");
}

}  // namespace

// Strings are quoted one way for JSON output and another for the reader's messages.
TEST(JsonQuoting, JsonAndMessageForms) {
    using typeset::json::Quoting;
    namespace json = typeset::json;
    struct Row {
        std::string text, json, message;
    };
    // The forms differ only for control characters. JSON has short escapes for backspace and form
    // feed and four hex digits for the rest, and leaves 0x7f as it is; messages write \0 for the
    // null byte and braces around the hex digits, 0x7f included. Bytes of é pass through in both.
    // The lengths are given where a text holds control bytes, as a null byte would otherwise end
    // it.
    const std::vector<Row> rows{
        {"plain", R"("plain")", R"("plain")"},
        {"say \"hi\" \\ now", R"("say \"hi\" \\ now")", R"("say \"hi\" \\ now")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")", R"("a\nb\tc\rd")"},
        {std::string("\b\f\x01", 3), R"("\b\f\u0001")", R"("\u{8}\u{c}\u{1}")"},
        {std::string("\0\x7f", 2), R"("\u0000)" "\x7f" R"(")", R"("\0\u{7f}")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""},
    };
    for (const Row& r : rows) {
        // Without a second argument the JSON form is used.
        EXPECT_EQ(json::quoted(r.text), r.json) << r.text;
        EXPECT_EQ(json::quoted(r.text, Quoting::Message), r.message) << r.text;
    }
}
