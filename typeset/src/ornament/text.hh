// White space as the SVG reader understands it: the Unicode White_Space characters, in UTF-8.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace typeset {

// The byte length of the white-space character starting at `i`, or 0 when there is none.
inline std::size_t white_space_length(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    unsigned c0 = at(i);
    if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D)) return 1;
    unsigned c1 = at(i + 1), c2 = at(i + 2);
    if (c0 == 0xC2 && (c1 == 0x85 || c1 == 0xA0)) return 2;                    // U+0085, U+00A0
    if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;                      // U+1680
    if (c0 == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
        return 3;                                                              // U+2000..200A, 2028, 2029, 202F
    if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;                      // U+205F
    if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;                      // U+3000
    return 0;
}

// The tokens of `s` between runs of white space.
inline std::vector<std::string_view> split_white(std::string_view s) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0, start = 0;
    bool in_token = false;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t w = c < 0x80 ? (c == ' ' || (c >= 0x09 && c <= 0x0D)) : white_space_length(s, i);
        if (w > 0) {
            if (in_token) tokens.push_back(s.substr(start, i - start));
            in_token = false;
            i += w;
        } else {
            if (!in_token) start = i;
            in_token = true;
            ++i;
        }
    }
    if (in_token) tokens.push_back(s.substr(start));
    return tokens;
}

}  // namespace typeset
