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
