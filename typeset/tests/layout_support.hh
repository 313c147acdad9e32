// Helpers for the layout tests: the print faces and hand-made flow items.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "typeset/font.h"
#include "typeset/layout.h"

namespace typeset::testing {

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// EB Garamond in every role the layout asks for.
inline FaceSet garamond(double body = 11) {
    FaceSet faces(body);
    const std::string dir = std::string(TS_RESOURCES) + "/fonts/";
    for (Role role : {Role::Body, Role::Initial, Role::Chapter, Role::Part, Role::Title}) {
        for (bool bold : {false, true}) {
            for (bool italic : {false, true}) {
                Style style{bold, italic, role};
                add_face(faces, style, read_bytes(dir + font_file_name("garamond", style)));
            }
        }
    }
    return faces;
}

// A text line of one run per word, each `word_width` wide with a 3-point gap.
inline FlowItem text_line(std::vector<std::string> words, double word_width = 20) {
    FlowItem item;
    for (std::size_t i = 0; i < words.size(); ++i) {
        Fragment run;
        run.text = words[i];
        run.width = word_width;
        run.gap = i + 1 < words.size() ? 3 : 0;
        item.runs.push_back(std::move(run));
    }
    item.width = 300;
    return item;
}

// Appends a block of `lines` text lines to a section.
inline void add_block(Section& section, std::uint64_t block, std::size_t lines, const std::string& word = "w") {
    for (std::size_t i = 0; i < lines; ++i) {
        section.items.push_back(text_line({word + std::to_string(block) + "." + std::to_string(i)}));
        section.line_keys.push_back(LineKey{block, i, i + 1 == lines});
    }
}

inline Section section_of(SectionHead::Value head, const PrintStyle& style = PrintStyle{}) {
    Section s;
    s.head.value = std::move(head);
    s.style = style;
    return s;
}

}  // namespace typeset::testing
