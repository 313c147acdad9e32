// Ornaments: small vector drawings read from a plain subset of SVG, and the catalogue of built-in ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "typeset/result.h"

namespace typeset {

// A point of a drawing in its own units, y downward.
struct PathPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PathPoint&) const = default;
};

// One step of an outline. `to` is the point of MoveTo, LineTo and CubicTo; `c1` and `c2` are the
// control points of CubicTo. Close carries no point.
struct PathSegment {
    enum class Kind : std::uint8_t { MoveTo, LineTo, CubicTo, Close };
    Kind kind = Kind::Close;
    PathPoint c1{}, c2{}, to{};

    static PathSegment move_to(PathPoint p) { return {Kind::MoveTo, {}, {}, p}; }
    static PathSegment line_to(PathPoint p) { return {Kind::LineTo, {}, {}, p}; }
    static PathSegment cubic_to(PathPoint a, PathPoint b, PathPoint p) { return {Kind::CubicTo, a, b, p}; }
    static PathSegment close() { return {}; }
    bool operator==(const PathSegment&) const = default;
};

// The segments of one drawing, read once and shared: every placement of a drawing holds the same
// copy, so a drawing used on every page is held, written into a PDF and rasterised once, not once per
// use. Reads like a vector of segments; never changed once made.
class Outline {
public:
    Outline() = default;
    Outline(std::vector<PathSegment> segments)
        : shared_(std::make_shared<const std::vector<PathSegment>>(std::move(segments))) {}
    Outline(std::initializer_list<PathSegment> segments) : Outline(std::vector<PathSegment>(segments)) {}

    const std::vector<PathSegment>& segments() const {
        static const std::vector<PathSegment> none;
        return shared_ ? *shared_ : none;
    }
    std::size_t size() const { return segments().size(); }
    bool empty() const { return segments().empty(); }
    auto begin() const { return segments().begin(); }
    auto end() const { return segments().end(); }
    const PathSegment& front() const { return segments().front(); }
    const PathSegment& operator[](std::size_t i) const { return segments()[i]; }
    bool operator==(const Outline& other) const { return segments() == other.segments(); }

    // The shared copy: the same for every placement of one drawing, kept alive by its holders.
    const std::shared_ptr<const std::vector<PathSegment>>& shared() const { return shared_; }

private:
    std::shared_ptr<const std::vector<PathSegment>> shared_;
};

// Filled outlines in the drawing's units with every group transform applied; the box starts at (0, 0).
// Every coordinate is finite, and both box sizes are finite and positive.
struct OrnamentDrawing {
    Outline segments;
    double view_width = 100;
    double view_height = 100;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    PathPoint apply(PathPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// Reads a drawing from SVG text. Never fails: anything it does not understand draws nothing.
OrnamentDrawing parse_svg(std::string_view svg);

// What a drawing of the user's may hold: far more than any ornament needs (the largest built-in one
// has about 2,000 segments), and little enough that loading, laying out and drawing it stay quick.
inline constexpr std::size_t kMostDrawingBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMostDrawingShapes = 10000;     // paths, circles and rectangles
inline constexpr std::size_t kMostDrawingSegments = 100000;  // path commands, implicit repeats included
inline constexpr std::size_t kMostDrawingNesting = 32;       // levels of groups

// The text of an SVG file's bytes, without a UTF-8 byte-order mark. Only UTF-8 is taken: bytes in
// UTF-16 or UTF-32 (by byte-order mark or by their first bytes), a declaration that names another
// encoding, bytes that are not UTF-8, and a DOCTYPE or entity declaration are refused. The error
// completes a sentence that begins with the drawing's name ("is written in UTF-16, ...").
Result<std::string_view> svg_text(std::string_view bytes);

// Reads a drawing of the user's like `parse_svg`, refusing one that holds more than the limits above.
// The error completes a sentence that begins with the drawing's name ("holds more than ...").
Result<OrnamentDrawing> read_custom_drawing(std::string_view svg);

// The value of the first `name="` in `text` read as a number; 0 when absent or not a number.
double read_attribute(std::string_view text, std::string_view name);

// The numbers among the white-space-separated tokens of `text`; other tokens are skipped.
std::vector<double> read_numbers(std::string_view text);

// Reads one token as a whole number (sign, digits, fraction, exponent, inf, infinity, nan).
std::optional<double> read_number(std::string_view token);

// Runs one path command on the collected numbers, appending to `out`; always empties `numbers`.
// `current` and `start` stay in file units; points are mapped through `m` as they are appended.
void svg_path_data(const Affine& m, char command, std::vector<double>& numbers, PathPoint& current,
                   PathPoint& start, std::vector<PathSegment>& out);

// Drawings of one call, keyed by built-in name or by custom file name.
using OrnamentSet = std::unordered_map<std::string, OrnamentDrawing>;

struct OrnamentFile {
    std::string_view file;  // file name inside the `ornaments` folder
    double width_factor;    // drawn width, in the unit of a custom ornament's `widthEm`
};

// The catalogue row of a built-in ornament, matched byte for byte; nothing for any other name.
std::optional<OrnamentFile> ornament_file(std::string_view name);

// Reads every built-in drawing found in `folder` (the `ornaments` folder). Missing or unreadable
// files, and files that `svg_text` refuses, are left out silently.
OrnamentSet load_ornaments(const std::filesystem::path& folder);

// Adds the drawing `file_name` from the bundle's `images` folder under that name. An empty name, a
// name that is not one plain file name, and a file that cannot be read add nothing. A drawing that
// `svg_text` refuses, or that is larger than an ornament may be, is refused: "the drawing NAME holds
// more than ...".
Status add_custom_ornament(OrnamentSet& set, const std::filesystem::path& bundle, std::string_view file_name);

}  // namespace typeset
