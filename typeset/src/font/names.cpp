// The text forms of roles and styles, and the face file names of the print resources.
#include "typeset/font.h"

namespace typeset {

std::string_view role_name(Role role) {
    switch (role) {
        case Role::Body: return "Body";
        case Role::Initial: return "Initial";
        case Role::Chapter: return "Chapter";
        case Role::Part: return "Part";
        case Role::Title: return "Title";
    }
    return "Body";
}

std::string to_string(const Style& style) {
    std::string out = "Style { bold: ";
    out += style.bold ? "true" : "false";
    out += ", italic: ";
    out += style.italic ? "true" : "false";
    out += ", role: ";
    out += role_name(style.role);
    out += " }";
    return out;
}

std::string to_string(const std::vector<Style>& styles) {
    std::string out = "[";
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (i) out += ", ";
        out += to_string(styles[i]);
    }
    return out + "]";
}

namespace {

struct Family {
    std::string_view id;
    std::string_view file;
    bool italics;
};

// Font ids compare byte for byte; anything else, an empty id included, is set in EB Garamond.
constexpr Family kFamilies[] = {
    {"inter", "inter", true},
    {"cinzel", "cinzel", false},
    {"chakra", "chakra-petch", false},
    {"oswald", "oswald", false},
    {"crimson", "crimson-pro", true},
    {"literata", "literata", true},
    {"baskerville", "libre-baskerville", true},
};
constexpr Family kDefaultFamily = {"garamond", "eb-garamond", true};

}  // namespace

std::string font_file_name(std::string_view font_id, const Style& style) {
    Family family = kDefaultFamily;
    for (const Family& f : kFamilies) {
        if (f.id == font_id) family = f;
    }
    std::string out(family.file);
    out += style.bold ? "-700-" : "-400-";
    out += style.italic && family.italics ? "italic" : "normal";
    out += ".ttf";
    return out;
}

}  // namespace typeset
