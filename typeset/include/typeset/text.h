// Text conversions applied to manuscript runs before they are set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/model.h"

namespace typeset {

// Whether `s` is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);

// Appends one code point (below U+110000) to `out` in UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The most non-starters (characters of a combining class other than 0) that stream-safe text holds in
// a row.
inline constexpr std::size_t kMostNonStarters = 30;

// The byte offsets of `text` before which Unicode's stream-safe text format puts U+034F COMBINING
// GRAPHEME JOINER, so that no more than kMostNonStarters non-starters (counted in the characters'
// compatibility decompositions) stand in a row. Empty for almost every text. Invalid bytes count as
// starters.
std::vector<std::size_t> stream_safe_joins(std::string_view text);

// Turns straight quotes, apostrophes and three full stops into their typographic forms. `previous` is
// the character before the text (U+0000 for none).
std::string smart_punctuation(std::string_view text, char32_t previous);

// Converts a run list in order, carrying each converted run's last character into the next. A run
// whose link equals its text keeps its text.
std::vector<Run> smarten_runs(const std::vector<Run>& runs);

}  // namespace typeset
