// Text conversions applied to manuscript runs before they are set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "typeset/model.h"

namespace typeset {

// Whether `s` is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);

// Appends one code point (below U+110000) to `out` in UTF-8.
void append_utf8(std::string& out, char32_t cp);

// Turns straight quotes, apostrophes and three full stops into their typographic forms. `previous` is
// the character before the text (U+0000 for none).
std::string smart_punctuation(std::string_view text, char32_t previous);

// Converts a run list in order, carrying each converted run's last character into the next. A run
// whose link equals its text keeps its text.
std::vector<Run> smarten_runs(const std::vector<Run>& runs);

}  // namespace typeset
