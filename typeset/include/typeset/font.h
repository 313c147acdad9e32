// Faces and shaping: the faces of one typesetting call, text shaped into glyphs, and the few face
// metrics the layout needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct hb_buffer_t;
struct hb_face_t;
struct hb_font_t;

namespace typeset {

// The part of the book a face serves.
enum class Role : std::uint8_t { Body, Initial, Chapter, Part, Title };

std::string_view role_name(Role role);

// The key of a face. The roman Body style is the face every lookup falls back to.
struct Style {
    bool bold = false;
    bool italic = false;
    Role role = Role::Body;

    bool operator==(const Style&) const = default;
};

struct StyleHash {
    std::size_t operator()(const Style& s) const noexcept {
        return (std::size_t(s.bold) << 0) | (std::size_t(s.italic) << 1) | (std::size_t(s.role) << 2);
    }
};

// "Style { bold: false, italic: true, role: Body }", as messages show it.
std::string to_string(const Style& style);
// "[Style { ... }, Style { ... }]"; an empty list is "[]".
std::string to_string(const std::vector<Style>& styles);

// One text shaped in one face at one size. The three lists always have the same length; glyphs sit on
// the baseline one after another.
struct ShapedRun {
    std::vector<std::uint16_t> glyphs;
    std::vector<double> advances;      // points
    std::vector<std::uint32_t> clusters;  // byte offset in the shaped text where the glyph's cluster starts
    double width = 0;                  // sum of advances, in glyph order

    bool operator==(const ShapedRun&) const = default;
};

// Glyphs [first, end) of a shaped run that may be shared. The lines and pages of a book point into the
// shaping cache this way instead of copying every word's glyphs: a long book sets the same few
// thousand words hundreds of thousands of times. Clusters count from the slice's first glyph.
class GlyphSlice {
public:
    GlyphSlice() = default;
    // The whole run, held by the slice alone. As many glyphs as there are both ids and advances.
    explicit GlyphSlice(ShapedRun run);
    // Glyphs [first, end) of a shared run; a range outside it, or lists of unequal length, is an
    // InvariantError.
    GlyphSlice(std::shared_ptr<const ShapedRun> run, std::size_t first, std::size_t end);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint16_t> glyphs() const;
    std::span<const double> advances() const;
    // The clusters the slice knows: one per glyph, except in a run held whole that came with more or
    // fewer. cluster(i), for each of those, is the byte offset in the slice's text where glyph i's
    // cluster starts.
    std::uint32_t cluster(std::size_t i) const;
    // The clusters as the shaped run holds them, and what cluster(i) subtracts from each: for readers
    // that ask for every glyph's cluster.
    std::span<const std::uint32_t> run_clusters() const;
    std::uint32_t cluster_base() const { return base_; }
    // The slice as a run of its own, clusters counted from its first glyph.
    ShapedRun copy() const;

private:
    std::shared_ptr<const ShapedRun> run_;
    std::uint32_t first_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t clusters_ = 0;
    std::uint32_t base_ = 0;  // the first glyph's cluster
};

// A parsed face with the bytes it was parsed from; the shaper's objects refer into those bytes, so the
// face keeps them alive. Copies share the same parsed face.
class Face {
public:
    hb_face_t* hb_face() const;
    hb_font_t* hb_font() const;
    unsigned units_per_em() const;
    const std::vector<std::uint8_t>& bytes() const { return *bytes_; }
    const std::shared_ptr<const std::vector<std::uint8_t>>& shared_bytes() const { return bytes_; }

    // Parses face index 0 of the bytes; nothing when neither the font reader nor the shaper can.
    static std::optional<Face> parse(std::vector<std::uint8_t> bytes);

private:
    struct Parsed;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::shared_ptr<const Parsed> parsed_;
};

struct ShapeKey {
    Style style;
    std::string text;
    bool operator==(const ShapeKey&) const = default;
};

// A lookup key that borrows its text, so a cache hit allocates no key.
struct ShapeKeyView {
    Style style;
    std::string_view text;
};

struct ShapeKeyHash {
    using is_transparent = void;
    std::size_t operator()(const ShapeKeyView& k) const noexcept {
        return std::hash<std::string_view>{}(k.text) * 31 + StyleHash{}(k.style);
    }
    std::size_t operator()(const ShapeKey& k) const noexcept { return (*this)(ShapeKeyView{k.style, k.text}); }
};

struct ShapeKeyEqual {
    using is_transparent = void;
    static ShapeKeyView view(const ShapeKey& k) { return {k.style, k.text}; }
    static ShapeKeyView view(const ShapeKeyView& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        return view(a).style == view(b).style && view(a).text == view(b).text;
    }
};

// The faces of one typesetting call, with the body size and the shaping cache. It belongs to that
// call alone.
struct FaceSet {
    explicit FaceSet(double body_size) : size(body_size) {}

    std::unordered_map<Style, Face, StyleHash> faces;
    std::unordered_map<Style, std::shared_ptr<const std::vector<std::uint8_t>>, StyleHash> font_bytes;
    // Entries are shared: the slices of the lines set from them keep them alive after the call's caches go.
    std::unordered_map<ShapeKey, std::shared_ptr<const ShapedRun>, ShapeKeyHash, ShapeKeyEqual> shape_cache;
    // One shaping buffer reused by every cache miss: creating one per word costs more than the reset.
    std::shared_ptr<hb_buffer_t> shape_buffer;
    double size;  // body size in points
};

// One white-space-free piece of a run's text, as the paragraph driver cuts it.
struct TextPiece {
    std::string text;
    Style style;  // the run's bold and italic, role Body
    bool space_after = false;
    bool strike = false;
    std::optional<std::string> href;
};

// "eb-garamond-700-italic.ttf": family by font id, weight by bold, style word by italic where the
// family has italics. The role plays no part.
std::string font_file_name(std::string_view font_id, const Style& style);

// Registers the face for the style, replacing an earlier one. False, and nothing kept, when the bytes
// are not a font.
bool add_face(FaceSet& faces, const Style& style, std::vector<std::uint8_t> bytes);

// The face for the style, else the roman Body face. Throws InvariantError when neither is registered.
const Face& face_for(const FaceSet& faces, const Style& style);

// Shapes the whole text in the style's face at the size. Never fails; does not touch the cache.
ShapedRun shape_text(const FaceSet& faces, std::string_view text, const Style& style, double size);

// shape_text at the body size through the cache: the run as it stands there, without a copy. The cache
// only grows, and a slice of the run keeps it alive however long the cache lives.
const std::shared_ptr<const ShapedRun>& cached_run(FaceSet& faces, std::string_view text, const Style& style);

// The width of one space in the roman Body face at the body size.
double space_width(const FaceSet& faces);

// Cap height of the roman face of `role` over its units per em; 0.65 without a usable OS/2 cap height.
double cap_height_ratio(const FaceSet& faces, Role role = Role::Body);

// Descender depth of the roman Body face over its units per em, when strictly between 0 and 0.6;
// else 0.22.
double descender_ratio(const FaceSet& faces);

// "-" in the Body faces roman, italic, bold, bold italic, as they stand in the shaping cache: index
// (italic ? 1 : 0) + (bold ? 2 : 0).
std::array<std::shared_ptr<const ShapedRun>, 4> cached_hyphens(FaceSet& faces);

}  // namespace typeset
