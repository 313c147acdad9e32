// Strings written between double quotes: in JSON output, and in the reader's messages, which show the
// string they found with Rust's escapes ("\0", "\u{7f}").
#pragma once

#include <string>
#include <string_view>

namespace typeset::json {

enum class Quoting { Json, Message };

// Appends `text` in double quotes with quotes, backslashes and control characters escaped.
void append_quoted(std::string& out, std::string_view text, Quoting quoting = Quoting::Json);

inline std::string quoted(std::string_view text, Quoting quoting = Quoting::Json) {
    std::string out;
    append_quoted(out, text, quoting);
    return out;
}

}  // namespace typeset::json
