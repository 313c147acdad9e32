// The print document model: the manuscript and the print style as the interface sends them, read from
// JSON text into plain records with every default filled in.
//
// C++ fields are the JSON keys in snake_case (`wordCount` is `word_count`); `break` of a run is
// `line_break`. Fields stand in declaration order, which is also the order of each record's array form.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "typeset/result.h"

namespace typeset {

// ---------------------------------------------------------------------------------------------
// Print style

struct Margins {
    double inside = 0.75;
    double outside = 0.5;
    double top = 0.75;
    double bottom = 0.6;
};

struct PageSetup {
    std::string trim_id = "6x9";
    Margins margins;
    bool bleed = false;
    bool auto_gutter = true;
};

// The defaults here are those of a `chapterArt` object that is present; an absent `chapterArt` has an
// empty placement (see PrintStyle).
struct ChapterArt {
    std::string file;
    std::string placement = "none";
};

struct ChapterVerso {
    std::string file;
    std::string placement;
    std::string when;
};

struct ChapterFrame {
    std::string style = "none";
    double weight = 0.6;
    std::string corner;
};

struct CustomOrnament {
    std::string file;
    double width_em = 8.0;
};

struct CustomOrnaments {
    CustomOrnament scene;
    CustomOrnament chapter;
    CustomOrnament part;
};

struct BodyStyle {
    std::string font_id = "garamond";
};

struct ChapterStyle {
    std::string font_id = "garamond";
    double size_em = 1.67;
    std::string case_ = "smallcaps";  // JSON key `case`
    std::string align = "center";
    double space_above_pct = 18.0;
    std::string ornament = "fleuron";
    std::string ornament_position = "below";
    std::string drop_cap = "sunken";
    double opener_gap_em = 2.0;
    std::uint64_t drop_cap_lines = 3;
    std::string drop_cap_font_id = "garamond";
};

struct PartStyle {
    std::string font_id = "garamond";
    double size_em = 2.33;
    std::string case_ = "smallcaps";  // JSON key `case`
    double space_above_pct = 30.0;
    std::string ornament = "none";
};

struct TitlePageStyle {
    std::string font_id = "garamond";
    double title_size_em = 2.83;
    std::string case_ = "title";  // JSON key `case`
    double space_above_pct = 25.0;
};

struct SceneBreakStyle {
    std::string ornament = "fleuron";
    double gap_em = 1.2;
};

struct Look {
    bool smart_punctuation = true;
    BodyStyle body;
    ChapterStyle chapter;
    PartStyle part;
    TitlePageStyle title_page;
    SceneBreakStyle scene_break;
};

struct PrintStyle {
    PageSetup page;
    double body_pt = 11.0;
    double leading = 1.5;
    bool justified = true;
    bool fill_pages = false;
    bool hyphenate = true;
    double indent_em = 1.2;
    std::string running_head = "author-title";
    ChapterArt chapter_art{"", ""};  // absent: placement empty, unlike a present record
    ChapterVerso chapter_verso;
    ChapterFrame chapter_frame;
    CustomOrnaments custom_ornaments;
    bool contents = false;
    std::string contents_entry = "both";
    double chapter_ornament_scale = 1.0;
    double scene_ornament_scale = 1.0;
    double part_ornament_scale = 1.0;
    std::string folio = "bottom-centre";
    bool drop_folio = true;
    bool chapters_recto = true;
    double chapter_sink = 22.0;
    Look look;
};

// ---------------------------------------------------------------------------------------------
// Manuscript

// An optional value kept on the heap: a record that most blocks leave out costs one pointer instead
// of its whole size in every block of the manuscript. Reads and copies like std::optional.
template <typename T>
class Boxed {
public:
    Boxed() = default;
    Boxed(std::nullopt_t) {}
    template <typename U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
    Boxed(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
    Boxed(const std::optional<T>& value) : value_(value ? std::make_unique<T>(*value) : nullptr) {}
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    std::optional<T> as_optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const Boxed& a, const Boxed& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const Boxed& a, const T& b) { return a.has_value() && *a == b; }

private:
    std::unique_ptr<T> value_;
};

// A value that always lives on the heap, read and copied like the value itself: a rare kind of block
// held this way costs the block variant one pointer, so a manuscript's many paragraphs are not each as
// large as its largest kind.
template <typename T>
class Indirect {
public:
    Indirect() : value_(std::make_unique<T>()) {}
    Indirect(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Indirect(const Indirect& other) : value_(std::make_unique<T>(*other)) {}
    Indirect(Indirect&&) noexcept = default;  // the moved-from one is only destroyed or assigned
    Indirect& operator=(const Indirect& other) {
        if (this != &other) value_ = std::make_unique<T>(*other);
        return *this;
    }
    Indirect& operator=(Indirect&&) noexcept = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

private:
    std::unique_ptr<T> value_;
};

template <typename T>
const T& unboxed(const T& value) {
    return value;
}
template <typename T>
const T& unboxed(const Indirect<T>& value) {
    return *value;
}

// One stretch of inline text with one set of marks.
struct Run {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool line_break = false;  // JSON key `break`: a forced line break, sent with empty text
    Boxed<std::string> href;
};

using RunList = std::vector<Run>;

enum class Align { Center, Right };

struct QuoteParagraph {
    RunList runs;
    std::optional<Align> align;
};

// Per-chapter replacements of print-style settings; each present field replaces the style's own.
struct ChapterOverrides {
    std::optional<ChapterArt> art;
    std::optional<ChapterVerso> verso;
    std::optional<std::string> ornament;
    std::optional<std::string> scene_ornament;
    std::optional<std::string> drop_cap;
    std::optional<std::uint64_t> drop_cap_lines;
};

// One block of the book, tagged in JSON by its `type` ("titlePage", "partBreak", ...).
struct Block {
    struct TitlePage {
        std::string title;
        std::string author;
    };
    struct PartBreak {
        std::string text;
    };
    struct MatterBreak {
        std::string title;
        std::optional<std::string> kind;
    };
    struct ChapterBreak {
        std::string id;
        std::string heading;
        std::string subheading;
        Boxed<ChapterOverrides> overrides;
    };
    struct SceneBreak {
        std::string text;
    };
    struct Paragraph {
        RunList runs;
        std::optional<Align> align;
    };
    struct Heading {
        std::uint8_t level = 0;
        RunList runs;
    };
    struct Quote {
        std::vector<QuoteParagraph> paragraphs;
    };
    struct Verse {
        std::vector<RunList> lines;
    };
    struct List {
        bool ordered = false;
        std::vector<RunList> items;
    };
    struct Image {
        std::string name;
        std::string alt;
        std::string placement;
    };

    // Title pages, matter and chapter breaks and pictures are few and large, so they are held apart.
    using Value = std::variant<Indirect<TitlePage>, PartBreak, Indirect<MatterBreak>, Indirect<ChapterBreak>,
                               SceneBreak, Paragraph, Heading, Quote, Verse, List, Indirect<Image>>;
    Value value;
};

template <typename T, typename Variant>
struct VariantHolds;
template <typename T, typename... Kinds>
struct VariantHolds<T, std::variant<Kinds...>> : std::bool_constant<(std::is_same_v<T, Kinds> || ...)> {};

// The block as a `Kind` (Block::ChapterBreak, say), or null when it is another kind.
template <typename Kind>
const Kind* block_as(const Block& block) {
    if constexpr (VariantHolds<Indirect<Kind>, Block::Value>::value) {
        const auto* held = std::get_if<Indirect<Kind>>(&block.value);
        return held ? &**held : nullptr;
    } else {
        return std::get_if<Kind>(&block.value);
    }
}
template <typename Kind>
Kind* block_as(Block& block) {
    return const_cast<Kind*>(block_as<Kind>(std::as_const(block)));
}

struct Document {
    std::string title;
    std::string author;
    std::vector<Block> blocks;
    std::uint64_t word_count = 0;
};

// ---------------------------------------------------------------------------------------------
// Entry functions

// Reads a manuscript. The error text is the reader's message followed by " at line L column C".
Result<Document> parse_document(std::string_view json);

// Reads a print style; every field the text leaves out takes its default.
Result<PrintStyle> parse_print_style(std::string_view json);

// The print style of one chapter: a copy of `style` with the chapter's overrides in place.
PrintStyle apply_chapter_overrides(const PrintStyle& style, const std::optional<ChapterOverrides>& overrides);

// Compact JSON of a record with every field present (absent options as null), keys as in the input.
std::string to_json(const Document& document);
std::string to_json(const PrintStyle& style);

}  // namespace typeset
