// Smart punctuation: one text at a time, and run lists that carry the last character across runs.
#include <gtest/gtest.h>

#include "typeset/text.h"

namespace {

struct TextCase {
    const char* text;
    char32_t previous;
    const char* expected;
};

TEST(SmartPunctuation, Texts) {
    const TextCase cases[] = {
        {"\"Hello,\" she said.", 0, "“Hello,” she said."},
        {"'Twas the night", 0, "’Twas the night"},
        {"'Hello' he said", 0, "‘Hello’ he said"},
        {"rock 'n' roll", 0, "rock ’n’ roll"},
        {"'Tis 'TWAS 'Round", 0, "’Tis ’TWAS ’Round"},
        {"'Tisn't 'causes", 0, "‘Tisn’t ‘causes"},
        {"the '90s", 0, "the ’90s"},
        {"' alone", 0, "‘ alone"},
        {"dogs' bones", 0, "dogs’ bones"},
        {"Stop.' No!' Yes?' so,'", 0, "Stop.’ No!’ Yes?’ so,’"},
        {"a\" (\" .\" x)\"", 0, "a” (“ .” x)”"},
        {"\r\"x", 0, "\r”x"},
        {"say \"\"", 0, "say “”"},
        {"—\"yes\"", 0, "—“yes”"},
        {"–\"yes\" -\"no\" \u00a0\"so\"", 0, "–“yes” -“no” \u00a0“so”"},
        {"(\"a\") [\"b\"] {\"c\"}", 0, "(“a”) [“b”] {“c”}"},
        {"('tis) —'Hello' ['twas]", 0, "(’tis) —‘Hello’ [’twas]"},
        {"’tis rock ’n’ roll", 0, "’tis rock ’n’ roll"},
        {"\"x", U'“', "“x"},
        {"\"x", U'a', "”x"},
        {"'x'", U'5', "’x’"},
        {"Wait....", 0, "Wait…."},
        {"......", 0, "……"},
        {". . . and ..", 0, ". . . and .."},
        {"Ünter 'Émile'", 0, "Ünter ‘Émile’"},
        {"x '٣", 0, "x ‘٣"},
        {"٣'", 0, "٣’"},
        {"", 0, ""},
        {"“Hello,” she said…", 0, "“Hello,” she said…"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(typeset::smart_punctuation(c.text, c.previous), c.expected) << c.text;
        // Converting again changes nothing.
        EXPECT_EQ(typeset::smart_punctuation(c.expected, c.previous), c.expected) << c.text;
    }
}

typeset::Run run(const char* text, const char* href = nullptr) {
    typeset::Run r;
    r.text = text;
    if (href) r.href = href;
    return r;
}

typeset::Run line_break() {
    typeset::Run r;
    r.line_break = true;
    return r;
}

struct RunsCase {
    std::vector<typeset::Run> runs;
    std::vector<std::string> expected;
};

TEST(SmartPunctuation, RunLists) {
    const RunsCase cases[] = {
        // The last converted character opens the next run's quote.
        {{run("He said \""), run("\"x")}, {"He said “", "“x"}},
        {{run("word"), run("\" after")}, {"word", "” after"}},
        // An empty run leaves the carried character alone.
        {{run("a "), run(""), run("\"q\"")}, {"a ", "", "“q”"}},
        // Full stops split across runs stay full stops.
        {{run("and.."), run(". more")}, {"and..", ". more"}},
        // The word after a quote never reaches into the next run.
        {{run("x '"), run("tis")}, {"x ‘", "tis"}},
        // A link written out as its text keeps it, and still carries its last character.
        {{run("see '"), run("http://a.b/'x'...", "http://a.b/'x'..."), run("'")},
         {"see ‘", "http://a.b/'x'...", "’"}},
        {{run("\"", "elsewhere")}, {"“"}},
        // A line break passes nothing on: the quote that begins the next line opens.
        {{run("The note read:"), line_break(), run("\"Come home,\" it said.")},
         {"The note read:", "", "“Come home,” it said."}},
        {{run("and then"), line_break(), run("'Hello,' and 'tis so")}, {"and then", "", "‘Hello,’ and ’tis so"}},
        {{run("He said \""), line_break(), run("\"")}, {"He said “", "", "“"}},
        // Dashes and opening brackets carry across runs as they stand inside one.
        {{run("Then —"), run("\"no\"")}, {"Then —", "“no”"}},
        {{run("see ("), run("'tis"), run("\")")}, {"see (", "’tis", "”)"}},
    };
    for (const RunsCase& c : cases) {
        std::vector<typeset::Run> out = typeset::smarten_runs(c.runs);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].text, c.expected[i]);
            EXPECT_EQ(out[i].href, c.runs[i].href);
        }
    }
    typeset::Run marked = run("'Tis", "x");
    marked.bold = marked.italic = marked.strike = marked.line_break = true;
    typeset::Run out = typeset::smarten_runs({marked})[0];
    EXPECT_TRUE(out.bold && out.italic && out.strike && out.line_break);
    EXPECT_EQ(out.text, "’Tis");
}

}  // namespace
