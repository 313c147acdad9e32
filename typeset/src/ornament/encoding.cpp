// The text of an SVG file, read as an XML parser would read its bytes: a byte-order mark, else the
// first bytes, else the encoding the declaration names. Only UTF-8 is taken; any other encoding is
// refused by name rather than read as something it is not.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "typeset/ornament.h"
#include "typeset/text.h"

namespace typeset {
namespace {

using namespace std::string_view_literals;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Encodings an XML parser tells from the first bytes, as byte prefixes, longest first.
struct Mark {
    std::string_view bytes;
    std::string_view encoding;
};
constexpr Mark kMarks[] = {
    {"\0\0\xFE\xFF"sv, "UTF-32"}, {"\xFF\xFE\0\0"sv, "UTF-32"}, {"\0\0\xFF\xFE"sv, "UTF-32"},
    {"\xFE\xFF\0\0"sv, "UTF-32"}, {"\xFE\xFF"sv, "UTF-16"},        {"\xFF\xFE"sv, "UTF-16"},
    {"\x4C\x6F\xA7\x94"sv, "EBCDIC"},
};

// The encoding the first bytes name when it is not UTF-8; empty when they may be UTF-8. Without a
// byte-order mark, a zero among the first four bytes is UTF-16 or UTF-32 of either order to a parser
// (three zeros: UTF-32); XML text in UTF-8 never holds one.
std::string_view marked_encoding(std::string_view b) {
    for (const Mark& m : kMarks)
        if (starts_with(b, m.bytes)) return m.encoding;
    const std::string_view head = b.substr(0, 4);
    const auto zeros = std::count(head.begin(), head.end(), '\0');
    if (zeros == 0) return {};
    return head.size() == 4 && zeros == 3 ? "UTF-32" : "UTF-16";
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding named by an XML declaration at the start of the text (blanks before it allowed),
// without surrounding blanks; nothing when there is none.
std::optional<std::string_view> declared_encoding(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (!starts_with(text.substr(i), "<?xml") || i + 5 >= text.size() || !is_blank(text[i + 5])) return std::nullopt;
    const std::string_view decl = text.substr(i, text.find('>', i) - i);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return std::nullopt;
    i = at + 8;
    while (i < decl.size() && is_blank(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return std::nullopt;
    ++i;
    while (i < decl.size() && is_blank(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
    const char quote = decl[i++];
    const std::size_t end = decl.find(quote, i);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view name = decl.substr(i, end - i);
    while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
    return name;
}

// An encoding name as a message shows it: letters, digits and . _ - only, and not too long.
std::string shown_name(std::string_view name) {
    constexpr std::size_t kLongest = 40;
    std::string shown;
    for (char c : name.substr(0, kLongest))
        shown += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ? c : '?';
    return shown + (name.size() > kLongest ? "..." : "");
}

// Worded as the interface words it when a drawing is chosen.
std::string written_in(std::string_view encoding) {
    return "is written in " + std::string(encoding) + ", and Tessalind reads drawings written in UTF-8 only";
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// A `<!` followed, after blanks, by DOCTYPE or ENTITY in any letter case.
bool declares_entities(std::string_view text) {
    for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2)) {
        std::size_t i = at + 2;
        while (i < text.size() && (is_blank(text[i]) || text[i] == '\f' || text[i] == '\v')) ++i;
        const std::string_view word = text.substr(i);
        if (equals_ignoring_case(word.substr(0, 7), "DOCTYPE") || equals_ignoring_case(word.substr(0, 6), "ENTITY"))
            return true;
    }
    return false;
}

}  // namespace

Result<std::string_view> svg_text(std::string_view bytes) {
    const std::string_view marked = marked_encoding(bytes);
    if (!marked.empty()) return Error{written_in(marked)};
    std::string_view text = bytes;
    if (starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    // UTF-8 text holds no zero byte: XML has no such character.
    if (!valid_utf8(text) || text.find('\0') != std::string_view::npos) return Error{"is not readable UTF-8 text"};
    if (auto declared = declared_encoding(text))
        if (!equals_ignoring_case(*declared, "UTF-8") && !equals_ignoring_case(*declared, "UTF8"))
            return Error{written_in(declared->empty() ? "an unnamed encoding" : shown_name(*declared))};
    if (declares_entities(text)) return Error{"declares a DOCTYPE or entities, which a drawing never needs"};
    return text;
}

}  // namespace typeset
