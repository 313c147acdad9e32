// A small SVG reader: plain text search for the box, one level of groups, and paths, circles and
// rectangles. It is not an XML parser and never fails; what it does not know draws nothing.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "ornament/text.hh"
#include "typeset/ornament.h"

namespace typeset {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t npos = std::string_view::npos;

// 4/3·(√2 − 1): the control distance of a quarter circle drawn as one cubic curve.
constexpr double kCircleKappa = 0.552284749831;
constexpr double kRadiansPerDegree = 0.017453292519943295;

bool finite(PathPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finite(const PathSegment& s) {
    switch (s.kind) {
        case PathSegment::Kind::CubicTo: return finite(s.c1) && finite(s.c2) && finite(s.to);
        case PathSegment::Kind::MoveTo:
        case PathSegment::Kind::LineTo: return finite(s.to);
        case PathSegment::Kind::Close: return true;
    }
    return false;
}

// A segment with a point that is not finite is left out, so a drawing never holds a coordinate that
// would poison a PDF or a rasteriser.
void append(std::vector<PathSegment>& out, const PathSegment& s) {
    if (finite(s)) out.push_back(s);
}

// A circle or rectangle is kept whole or left out whole.
void append_shape(std::vector<PathSegment>& out, const std::vector<PathSegment>& shape) {
    for (const auto& s : shape)
        if (!finite(s)) return;
    out.insert(out.end(), shape.begin(), shape.end());
}

// The value after `pattern`, up to the next double quote or the end of `text`.
std::optional<std::string_view> quoted_value(std::string_view text, std::string_view pattern) {
    std::size_t at = text.find(pattern);
    if (at == npos) return std::nullopt;
    std::string_view rest = text.substr(at + pattern.size());
    return rest.substr(0, rest.find('"'));
}

Affine multiply(const Affine& m, const Affine& x) {
    return {m.a * x.a + m.c * x.b, m.b * x.a + m.d * x.b,       m.a * x.c + m.c * x.d,
            m.b * x.c + m.d * x.d, m.a * x.e + m.c * x.f + m.e, m.b * x.e + m.d * x.f + m.f};
}

// The last white-space-separated word of `text`, or empty.
std::string_view last_word(std::string_view text) {
    auto words = split_white(text);
    return words.empty() ? std::string_view{} : words.back();
}

Affine group_transform(std::string_view start_tag) {
    Affine m;
    auto list = quoted_value(start_tag, "transform=\"");
    if (!list) return m;
    std::string_view rest = *list;
    while (true) {
        std::size_t open = rest.find('(');
        if (open == npos) break;
        std::string_view name = last_word(rest.substr(0, open));
        std::size_t close = rest.find(')', open + 1);
        if (close == npos) break;
        std::string args(rest.substr(open + 1, close - open - 1));
        for (char& ch : args)
            if (ch == ',') ch = ' ';
        std::vector<double> n = read_numbers(args);
        Affine x;
        if (name == "scale" && !n.empty()) {
            x = {n[0], 0, 0, n.size() > 1 ? n[1] : n[0], 0, 0};
        } else if (name == "rotate" && !n.empty()) {
            double t = n[0] * kRadiansPerDegree;
            x = {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
        } else if (name == "translate" && !n.empty()) {
            x = {1, 0, 0, 1, n[0], n.size() > 1 ? n[1] : 0};
        }
        m = multiply(m, x);
        rest = rest.substr(close + 1);
    }
    return m;
}

struct SvgChunk {
    std::string text;
    Affine transform;
};

// Groups in document order, then everything outside them. Groups end at the first `</g>`, so they
// never nest.
std::vector<SvgChunk> split_chunks(std::string_view text) {
    std::vector<SvgChunk> chunks;
    std::string outside;
    std::string_view rest = text;
    while (true) {
        std::size_t at = rest.find("<g");
        if (at == npos) {
            outside += rest;
            break;
        }
        std::size_t after = at + 2;
        bool group = after < rest.size() && (rest[after] == '>' || white_space_length(rest, after) > 0);
        if (!group) {
            outside += rest.substr(0, after);
            rest = rest.substr(after);
            continue;
        }
        outside += rest.substr(0, at);
        std::size_t tag_end = rest.find('>', at);
        if (tag_end == npos) {
            outside += rest.substr(at);
            break;
        }
        std::string_view start_tag = rest.substr(at, tag_end - at);
        std::string_view tail = rest.substr(tag_end + 1);
        std::size_t end = tail.find("</g>");
        chunks.push_back({std::string(tail.substr(0, end)), group_transform(start_tag)});
        rest = end == npos ? std::string_view{} : tail.substr(end + 4);
    }
    chunks.push_back({std::move(outside), Affine{}});
    return chunks;
}

// The pieces of `text` after each occurrence of `marker`, each up to the next one.
std::vector<std::string_view> pieces_after(std::string_view text, std::string_view marker) {
    std::vector<std::string_view> pieces;
    std::size_t at = text.find(marker);
    while (at != npos) {
        std::size_t from = at + marker.size();
        std::size_t next = text.find(marker, from);
        pieces.push_back(text.substr(from, next == npos ? npos : next - from));
        at = next;
    }
    return pieces;
}

// Path data with a blank around every letter and before every minus, commas as blanks: the text
// that splits into the path's tokens.
std::string spaced_path_data(std::string_view data) {
    std::string spaced;
    spaced.reserve(data.size() * 2);
    for (char ch : data) {
        if (ch == ',') {
            spaced += ' ';
        } else if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
            spaced += ' ';
            spaced += ch;
            spaced += ' ';
        } else if (ch == '-') {
            spaced += " -";
        } else {
            spaced += ch;
        }
    }
    return spaced;
}

// Reads one path's data; false as soon as the drawing would hold more than `most` segments (every
// segment but a close takes at least two numbers, and a curve six).
bool read_path(std::string_view piece, const Affine& m, std::vector<PathSegment>& out, std::size_t most) {
    auto data = quoted_value(piece, "d=\"");
    if (!data) return true;
    std::optional<char> pending;
    std::vector<double> numbers;
    PathPoint current, start;
    std::string spaced = spaced_path_data(*data);
    for (std::string_view token : split_white(spaced)) {
        if (out.size() + numbers.size() / 6 > most) return false;
        if (auto n = read_number(token)) {
            numbers.push_back(*n);
            continue;
        }
        if (pending) svg_path_data(m, *pending, numbers, current, start, out);
        pending.reset();
        char command = token[0];
        if (command == 'Z' || command == 'z')
            svg_path_data(m, command, numbers, current, start, out);
        else
            pending = command;
    }
    if (pending) svg_path_data(m, *pending, numbers, current, start, out);
    return out.size() <= most;
}

void read_circle(std::string_view piece, const Affine& m, std::vector<PathSegment>& out) {
    double cx = read_attribute(piece, "cx"), cy = read_attribute(piece, "cy"), r = read_attribute(piece, "r");
    if (r <= 0) return;
    double k = kCircleKappa * r;
    auto p = [&](double x, double y) { return m.apply({x, y}); };
    append_shape(out, {
        PathSegment::move_to(p(cx + r, cy)),
        PathSegment::cubic_to(p(cx + r, cy + k), p(cx + k, cy + r), p(cx, cy + r)),
        PathSegment::cubic_to(p(cx - k, cy + r), p(cx - r, cy + k), p(cx - r, cy)),
        PathSegment::cubic_to(p(cx - r, cy - k), p(cx - k, cy - r), p(cx, cy - r)),
        PathSegment::cubic_to(p(cx + k, cy - r), p(cx + r, cy - k), p(cx + r, cy)),
        PathSegment::close(),
    });
}

void read_rect(std::string_view piece, const Affine& m, std::vector<PathSegment>& out) {
    double x = read_attribute(piece, "x"), y = read_attribute(piece, "y");
    double w = read_attribute(piece, "width"), h = read_attribute(piece, "height");
    if (w <= 0 || h <= 0) return;
    append_shape(out, {
        PathSegment::move_to(m.apply({x, y})),
        PathSegment::line_to(m.apply({x + w, y})),
        PathSegment::line_to(m.apply({x + w, y + h})),
        PathSegment::line_to(m.apply({x, y + h})),
        PathSegment::close(),
    });
}

// A box side the layout can divide by: finite and positive, else the default.
double usable_side(double v) { return std::isfinite(v) && v > 0 ? v : 100.0; }

// Whether an out-of-range decimal (digits, fraction, exponent, already checked) is too large rather
// than too small.
bool overflows(std::string_view body) {
    std::size_t e = body.find_first_of("eE");
    std::string_view mantissa = body.substr(0, e);
    long exponent = 0;
    if (e != npos) {
        std::string_view digits = body.substr(e + 1);
        bool neg = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        for (char ch : digits) exponent = std::min(exponent * 10 + (ch - '0'), 100000L);
        if (neg) exponent = -exponent;
    }
    std::size_t dot = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, dot);
    std::size_t lead = whole.find_first_not_of('0');
    long magnitude;
    if (lead != npos) {
        magnitude = long(whole.size() - lead) - 1;
    } else {
        std::string_view frac = dot == npos ? std::string_view{} : mantissa.substr(dot + 1);
        std::size_t first = frac.find_first_not_of('0');
        magnitude = first == npos ? -100000L : -long(first) - 1;
    }
    return magnitude + exponent > 0;
}

// The paths, circles and rectangles of a drawing, counted as the reader finds them.
std::size_t count_shapes(std::string_view svg) {
    std::size_t count = 0;
    for (std::string_view tag : {"<path"sv, "<circle"sv, "<rect"sv})
        for (std::size_t at = svg.find(tag); at != npos; at = svg.find(tag, at + tag.size())) ++count;
    return count;
}

// How deep the drawing's groups nest. The reader itself takes one level, so deeper nesting only
// says that the file is not an ornament.
std::size_t group_depth(std::string_view svg) {
    std::size_t depth = 0, deepest = 0;
    for (std::size_t at = svg.find('<'); at != npos; at = svg.find('<', at + 1)) {
        std::string_view rest = svg.substr(at + 1);
        if (rest.substr(0, 3) == "/g>" || (rest.substr(0, 2) == "/g" && white_space_length(rest, 2) > 0)) {
            if (depth > 0) --depth;
            continue;
        }
        if (rest.empty() || rest[0] != 'g' || !(rest.size() > 1 && (rest[1] == '>' || white_space_length(rest, 1) > 0)))
            continue;
        std::size_t end = rest.find('>');
        if (end != npos && end > 0 && rest[end - 1] == '/') continue;  // an empty group holds nothing
        deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

// Reads the drawing into `drawing`; false, with the reading stopped, once it holds more than `most`
// segments.
bool read_drawing(std::string_view svg, OrnamentDrawing& drawing, std::size_t most) {
    if (auto box = quoted_value(svg, "viewBox=\"")) {
        std::vector<double> n = read_numbers(*box);
        if (n.size() >= 3) drawing.view_width = usable_side(n[2]);
        if (n.size() >= 4) drawing.view_height = usable_side(n[3]);
    }
    std::vector<PathSegment> out;
    for (const SvgChunk& chunk : split_chunks(svg)) {
        for (std::string_view piece : pieces_after(chunk.text, "<path"))
            if (!read_path(piece, chunk.transform, out, most)) return false;
        for (std::string_view piece : pieces_after(chunk.text, "<circle")) read_circle(piece, chunk.transform, out);
        if (out.size() > most) return false;
        for (std::string_view piece : pieces_after(chunk.text, "<rect")) read_rect(piece, chunk.transform, out);
        if (out.size() > most) return false;
    }
    drawing.segments = Outline(std::move(out));
    return true;
}

}  // namespace

std::optional<double> read_number(std::string_view token) {
    std::size_t i = 0, n = token.size();
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    std::string_view body = token.substr(i);
    auto lower_equals = [](std::string_view s, std::string_view word) {
        if (s.size() != word.size()) return false;
        for (std::size_t k = 0; k < s.size(); ++k)
            if ((s[k] | 0x20) != word[k]) return false;
        return true;
    };
    if (lower_equals(body, "inf") || lower_equals(body, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (lower_equals(body, "nan")) return std::nan("");
    auto digit = [&](std::size_t k) { return k < n && token[k] >= '0' && token[k] <= '9'; };
    std::size_t int_digits = 0, frac_digits = 0;
    while (digit(i)) ++i, ++int_digits;
    if (i < n && token[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        if (!digit(i)) return std::nullopt;
        while (digit(i)) ++i;
    }
    if (i != n) return std::nullopt;
    // from_chars takes no leading plus; the grammar above has already been checked.
    double value = 0;
    const char* first = body.data();
    auto result = std::from_chars(first, first + body.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = overflows(body) ? HUGE_VAL : 0.0;  // rounded as a decimal reader rounds them
    } else if (result.ec != std::errc{} || result.ptr != first + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::vector<double> read_numbers(std::string_view text) {
    std::vector<double> out;
    for (std::string_view token : split_white(text))
        if (auto n = read_number(token)) out.push_back(*n);
    return out;
}

double read_attribute(std::string_view text, std::string_view name) {
    std::string pattern(name);
    pattern += "=\"";
    auto value = quoted_value(text, pattern);
    if (!value) return 0;
    return read_number(*value).value_or(0);
}

void svg_path_data(const Affine& m, char command, std::vector<double>& numbers, PathPoint& current,
                   PathPoint& start, std::vector<PathSegment>& out) {
    bool relative = command >= 'a' && command <= 'z';
    char kind = relative ? char(command - 'a' + 'A') : command;
    auto offset = [&](PathPoint p, PathPoint base) { return relative ? PathPoint{p.x + base.x, p.y + base.y} : p; };
    switch (kind) {
        case 'M': {
            if (numbers.size() < 2) break;
            PathPoint p = offset({numbers[0], numbers[1]}, current);
            append(out, PathSegment::move_to(m.apply(p)));
            current = start = p;
            for (std::size_t i = 2; i + 1 < numbers.size(); i += 2) {
                p = offset({numbers[i], numbers[i + 1]}, p);
                append(out, PathSegment::line_to(m.apply(p)));
                current = p;
            }
            break;
        }
        case 'L':
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
                current = offset({numbers[i], numbers[i + 1]}, current);
                append(out, PathSegment::line_to(m.apply(current)));
            }
            break;
        case 'C':
            for (std::size_t i = 0; i + 5 < numbers.size(); i += 6) {
                PathPoint base = current;
                PathPoint c1 = offset({numbers[i], numbers[i + 1]}, base);
                PathPoint c2 = offset({numbers[i + 2], numbers[i + 3]}, base);
                current = offset({numbers[i + 4], numbers[i + 5]}, base);
                append(out, PathSegment::cubic_to(m.apply(c1), m.apply(c2), m.apply(current)));
            }
            break;
        case 'Z':
            append(out, PathSegment::close());
            current = start;
            break;
        default:
            break;
    }
    numbers.clear();
}

OrnamentDrawing parse_svg(std::string_view svg) {
    OrnamentDrawing drawing;
    read_drawing(svg, drawing, SIZE_MAX);
    return drawing;
}

Result<OrnamentDrawing> read_custom_drawing(std::string_view svg) {
    if (svg.size() > kMostDrawingBytes)
        return Error{"is larger than " + std::to_string(kMostDrawingBytes >> 20) + " MB, more than an ornament may be"};
    if (count_shapes(svg) > kMostDrawingShapes)
        return Error{"holds more than " + std::to_string(kMostDrawingShapes) +
                     " paths, more than an ornament may have"};
    if (group_depth(svg) > kMostDrawingNesting)
        return Error{"nests its groups more than " + std::to_string(kMostDrawingNesting) +
                     " deep, more than an ornament may"};
    OrnamentDrawing drawing;
    if (!read_drawing(svg, drawing, kMostDrawingSegments))
        return Error{"holds more than " + std::to_string(kMostDrawingSegments) +
                     " path commands, more than an ornament may have"};
    return drawing;
}

}  // namespace typeset
