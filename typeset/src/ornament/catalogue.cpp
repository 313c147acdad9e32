// The built-in ornaments by name, and the drawings of one call.
#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "typeset/ornament.h"
#include "typeset/picture.h"

namespace typeset {
namespace {

// Maps built-in ornament names to drawing files and width factors, and fills the set of parsed
// drawings. load_ornaments puts the built-in drawings in under their catalogue names;
// add_custom_ornament puts one drawing from a bundle into such a set under its file name. Both
// read the bytes, have svg_text accept them as UTF-8, then parse, but the built-in path skips what
// fails while the custom path reports a refused drawing.
struct Row {
    std::string_view name;
    std::string_view file;
    double width_factor;
};

// Catalogue order is also the order of loading. Bands are drawn wide, marks narrow.
constexpr std::array<Row, 22> kCatalogue{{
    {"fleuron", "fleuron.svg", 1.3},
    {"asterism", "asterism.svg", 1.6},
    {"star", "star.svg", 1.1},
    {"diamond", "diamond.svg", 8.0},
    {"rule", "rule.svg", 7.0},
    {"dinkus", "dots.svg", 3.2},
    {"asterisk", "asterisk.svg", 1.0},
    {"vine", "vine.svg", 8.0},
    {"classicBand", "fleuron2.svg", 12.0},
    {"classicBand2", "classic2.svg", 12.0},
    {"modernBand", "diamond2.svg", 12.0},
    {"modernBand2", "modern2.svg", 12.0},
    {"literaryBand", "book.svg", 12.0},
    {"literaryBand2", "literary2.svg", 12.0},
    {"romanceBand", "heart.svg", 12.0},
    {"romanceBand2", "romance2.svg", 12.0},
    {"thrillerBand", "branches.svg", 12.0},
    {"thrillerBand2", "thriller2.svg", 12.0},
    {"scifiBand", "circuit.svg", 12.0},
    {"scifiBand2", "scifi2.svg", 12.0},
    {"fantasyBand", "starvine.svg", 12.0},
    {"fantasyBand2", "fantasy2.svg", 12.0},
}};

// The whole file's bytes, or nothing when it is not a file or cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    // With an error code the check returns false on failure instead of throwing. Binary mode below
    // keeps the bytes unchanged for the encoding checks.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

// The match is exact and case-sensitive, and it is made on the name, not the file: "dinkus" finds
// dots.svg, while "dots" finds nothing.
std::optional<OrnamentFile> ornament_file(std::string_view name) {
    for (const Row& row : kCatalogue)
        if (row.name == name) return OrnamentFile{row.file, row.width_factor};
    return std::nullopt;
}

OrnamentSet load_ornaments(const std::filesystem::path& folder) {
    OrnamentSet set;
    for (const Row& row : kCatalogue) {
        auto entry = ornament_file(row.name);
        if (!entry) continue;
        auto bytes = read_file(folder / entry->file);
        // A drawing that is absent or refused is left out without an error, so the set may hold
        // fewer names than the catalogue.
        if (!bytes) continue;
        if (auto text = svg_text(*bytes)) set[std::string(row.name)] = parse_svg(*text);
    }
    return set;
}

// An empty name, a name without a bundle path and an unreadable file all return ok and leave the
// set as it was; only a drawing that is too large or refused is an error.
Status add_custom_ornament(OrnamentSet& set, const std::filesystem::path& bundle, std::string_view file_name) {
    if (file_name.empty()) return ok_status();
    auto path = bundle_image_path(bundle, file_name);
    if (!path) return ok_status();
    // Opens the message; the errors from svg_text and read_custom_drawing are worded to finish it,
    // as in "the drawing a.svg is not readable UTF-8 text".
    const std::string refused = "the drawing " + std::string(file_name) + " ";
    // Measured before reading, so a huge file is never read whole.
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    // If the size cannot be had, control goes on to read_file, which settles whether the file is
    // there. The shift turns bytes into whole megabytes: 2097152 would show as 2.
    if (!ec && size > kMostDrawingBytes)
        return Error{refused + "is larger than " + std::to_string(kMostDrawingBytes >> 20) +
                     " MB, more than an ornament may be"};
    auto bytes = read_file(*path);
    if (!bytes) return ok_status();
    // The text is a view into bytes, which must stay alive and unchanged until the drawing has
    // been read.
    auto text = svg_text(*bytes);
    if (!text) return Error{refused + text.error()};
    auto drawing = read_custom_drawing(*text);
    if (!drawing) return Error{refused + drawing.error()};
    // Stored only after every check has passed, so a refusal never alters the set. An entry
    // already under this name is replaced.
    set[std::string(file_name)] = std::move(*drawing);
    return ok_status();
}

}  // namespace typeset
