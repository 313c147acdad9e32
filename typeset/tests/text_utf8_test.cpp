#include <gtest/gtest.h>

#include <string>

#include "typeset/text.h"

namespace {

// Faults placed before, on and after the eight-byte steps of the ASCII scan.
TEST(Utf8, WellFormedTexts) {
    const std::string ascii = "The Abbey at dusk";  // 17 bytes
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {ascii, true},
        {ascii + "\xE2\x80\x94" + ascii, true},       // em dash
        {"\xF0\x9F\x93\x96" + ascii, true},           // a four-byte character first
        {ascii.substr(0, 7) + "\xC3\xA9", true},      // ends on a two-byte character
        {ascii.substr(0, 8) + "\x80", false},         // a lone continuation byte after one step
        {ascii + "\xE2\x80", false},                  // cut short at the end
        {ascii.substr(0, 15) + "\xC0\xAF", false},    // overlong form
        {ascii + "\xED\xA0\x80", false},              // surrogate
        {"\xF4\x90\x80\x80", false},                  // above U+10FFFF
        {ascii.substr(0, 16) + "\xFF" + ascii, false},
    };
    for (const Case& c : cases) EXPECT_EQ(typeset::valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace

namespace {

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// Stream-safe text: a joiner goes before the 31st non-starter in a row, counted in the characters'
// compatibility decompositions, and the count starts again after it.
TEST(StreamSafe, JoinersAfterEveryThirtyNonStarters) {
    const std::string acute = "\xCC\x81";      // U+0301, a non-starter
    const std::string e_acute = "\xC3\xA9";    // U+00E9: e and one non-starter
    const std::string dialytika = "\xCD\x84";  // U+0344: two non-starters
    const std::string spacing = "\xC2\xB4";    // U+00B4: a space and one non-starter, in compatibility
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::size_t> joins;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"plain text", "Quite ordinary words", {}},
             {"thirty marks", "a" + repeat(acute, 30), {}},
             {"thirty-one marks", "a" + repeat(acute, 31), {1 + 30 * 2}},
             {"ninety-one marks", "a" + repeat(acute, 91), {61, 121, 181}},
             {"a starter starts again", "a" + repeat(acute, 20) + "b" + repeat(acute, 20), {}},
             {"a decomposed mark counts", e_acute + repeat(acute, 30), {2 + 29 * 2}},
             {"a compatibility mark counts", spacing + repeat(acute, 30), {2 + 29 * 2}},
             {"two in one character", "a" + repeat(acute, 29) + dialytika, {1 + 29 * 2}},
             {"marks with no base", repeat(acute, 31), {60}},
             {"invalid bytes are starters", repeat(acute, 20) + "\xFF" + repeat(acute, 20), {}},
         }) {
        EXPECT_EQ(typeset::stream_safe_joins(c.text), c.joins) << c.what;
    }
}
