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

// The most marks the shaper is given in a row after a base: Unicode's stream-safe limit on non-starters,
// applied to everything the shaper attaches or passes over when it looks back for a base.
inline constexpr std::size_t kMostNonStarters = 30;

// Where the shaper's parts of a text begin. The shaper attaches each mark by looking back over the marks
// before it, so one unbroken run of marks costs time in the square of its length (and past 32,767 it
// overflows the shaper's attachment offsets); parts of a bounded run keep the cost linear.
struct ShapingCut {
    std::size_t at = 0;       // byte offset at which a part begins
    bool joiner_added = false;  // the shaper is given U+034F before the part, as its base: the text has none there
};

// The cuts of `text`: a part never holds more than kMostNonStarters marks in a row after its base or its
// leading joiner. Marks are the characters of a non-zero combining class (counted in the characters'
// compatibility decompositions), marks of class zero (general categories Mn, Mc, Me) and the default
// ignorables the shaper passes over. A run that grows too long is cut at the last U+034F COMBINING
// GRAPHEME JOINER the text holds inside it, else before the mark that would pass the limit. Empty for
// almost every text; linear in its length. Invalid bytes count as bases.
std::vector<ShapingCut> shaping_cuts(std::string_view text);

// The offsets of the cuts before which a joiner is added: Unicode's stream-safe text format where the
// text holds no joiners and only non-starters.
std::vector<std::size_t> stream_safe_joins(std::string_view text);

// Turns straight quotes, apostrophes and three full stops into their typographic forms. `previous` is
// the character before the text (U+0000 for none).
std::string smart_punctuation(std::string_view text, char32_t previous);

// Converts a run list in order, carrying each converted run's last character into the next. A run
// whose link equals its text keeps its text.
std::vector<Run> smarten_runs(const std::vector<Run>& runs);

}  // namespace typeset
