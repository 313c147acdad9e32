// The English hyphenation patterns, compiled into the program from the hyphen-en-us pattern file.
#pragma once

#include <span>

namespace typeset::linebreak {

// The pattern file's text, exactly as shipped (UTF-8, one pattern a line).
std::span<const char> english_patterns();

}  // namespace typeset::linebreak
