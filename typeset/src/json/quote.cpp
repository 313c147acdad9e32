/*
 * Escapes text byte by byte into a double-quoted string, with some escapes common to both styles
 * and `quoting` deciding the other control characters.
 */
#include "json/quote.hh"

#include <cstdio>

namespace typeset::json {

void append_quoted(std::string& out, std::string_view text, Quoting quoting) {
    const bool json = quoting == Quoting::Json;
    out += '"';
    // Unsigned, so a UTF-8 byte such as 0xC3 is not negative and passes the 0x20 tests unescaped.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        char buf[16];
        if (json && c == '\b') out += "\\b";
        else if (json && c == '\f') out += "\\f";
        else if (json && c < 0x20) out.append(buf, std::size_t(std::snprintf(buf, sizeof buf, "\\u%04x", c)));
        else if (!json && c == 0) out += "\\0";
        else if (!json && (c < 0x20 || c == 0x7F))
            out.append(buf, std::size_t(std::snprintf(buf, sizeof buf, "\\u{%x}", c)));
        else out += char(c);
    }
    out += '"';
}

}  // namespace typeset::json
