// Each record of the model described once: its name, and its fields as (JSON key, member, required) in
// declaration order, which is also the order of the record's array form. The reader, the writer and
// the tests all walk these tables, so a field added here is read, written and tested with no other edit.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "typeset/model.h"

namespace typeset::model {

// One row of a record's table. The member's type is part of the row's type, so the reader's
// `fresh.*f.member` has that exact type and overload resolution picks the matching read_value.
template <class Record, class Member>
struct Field {
    using record_type = Record;
    using member_type = Member;
    // The key as JSON spells it, free to differ from the C++ name ("trimId" for trim_id). It is a
    // view, so its text must outlive the table; the string literals used here do.
    std::string_view key;
    Member Record::*member;
    // When false, an absent key leaves the member at the default its record starts with.
    // required_of turns true into a bit of the mask.
    bool required = false;
};

inline constexpr bool kRequired = true;

// Deduces both template arguments from the member pointer, so a row need not name them. Being
// constexpr, it lets whole tables be built at compile time.
template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member, bool required = false) {
    return {key, member, required};
}

// Specialised for every record: `name` as the refusals print it ("struct Run" is written "Run") and
// `fields`, a tuple of Field. Block alternatives also give the `tag` that names them in JSON.
template <class T>
struct Record;

// Holds just for types with a specialisation of Record: the general template has no definition, so
// asking for its `fields` fails. The reader's record overload depends on this, which leaves
// strings, numbers and vectors to their own overloads. A specialisation must stand before the
// concept is first checked for its type, because the answer may not change later.
template <class T>
concept IsRecord = requires { Record<T>::fields; };

// ---------------------------------------------------------------------------------------------
// Print style

template <>
struct Record<Margins> {
    // The reader puts "struct " in front and can add the field count behind, here "struct Margins
    // with 4 elements".
    static constexpr std::string_view name = "Margins";
    // All four sides are required, so required_of gives binary 1111, that is 15. In array form the
    // first element is inside, then outside, top and bottom.
    static constexpr auto fields = std::tuple{
        field("inside", &Margins::inside, kRequired), field("outside", &Margins::outside, kRequired),
        field("top", &Margins::top, kRequired), field("bottom", &Margins::bottom, kRequired)};
};

template <>
struct Record<PageSetup> {
    static constexpr std::string_view name = "PageSetup";
    // No field is required, so the mask is 0. Add new fields at the end of a table: one put in
    // between shifts the position of those after it and changes what existing arrays mean.
    static constexpr auto fields =
        std::tuple{field("trimId", &PageSetup::trim_id), field("margins", &PageSetup::margins),
                   field("bleed", &PageSetup::bleed), field("autoGutter", &PageSetup::auto_gutter)};
};

template <>
struct Record<ChapterArt> {
    static constexpr std::string_view name = "ChapterArt";
    static constexpr auto fields =
        std::tuple{field("file", &ChapterArt::file), field("placement", &ChapterArt::placement)};
};

template <>
struct Record<ChapterVerso> {
    static constexpr std::string_view name = "ChapterVerso";
    static constexpr auto fields = std::tuple{field("file", &ChapterVerso::file),
                                              field("placement", &ChapterVerso::placement),
                                              field("when", &ChapterVerso::when)};
};

template <>
struct Record<ChapterFrame> {
    static constexpr std::string_view name = "ChapterFrame";
    static constexpr auto fields = std::tuple{field("style", &ChapterFrame::style),
                                              field("weight", &ChapterFrame::weight),
                                              field("corner", &ChapterFrame::corner)};
};

template <>
struct Record<CustomOrnament> {
    static constexpr std::string_view name = "CustomOrnament";
    static constexpr auto fields =
        std::tuple{field("file", &CustomOrnament::file), field("widthEm", &CustomOrnament::width_em)};
};

template <>
struct Record<CustomOrnaments> {
    static constexpr std::string_view name = "CustomOrnaments";
    static constexpr auto fields = std::tuple{field("scene", &CustomOrnaments::scene),
                                              field("chapter", &CustomOrnaments::chapter),
                                              field("part", &CustomOrnaments::part)};
};

template <>
struct Record<BodyStyle> {
    static constexpr std::string_view name = "BodyStyle";
    // With a single field the reader's text takes the singular, "struct BodyStyle with 1 element".
    static constexpr auto fields = std::tuple{field("fontId", &BodyStyle::font_id)};
};

template <>
struct Record<ChapterStyle> {
    static constexpr std::string_view name = "ChapterStyle";
    // `case_` has its underscore because `case` is a C++ keyword; the JSON key needs none. The
    // ornament, dropCap and dropCapLines members can be replaced for one chapter by
    // apply_chapter_overrides.
    static constexpr auto fields = std::tuple{
        field("fontId", &ChapterStyle::font_id),
        field("sizeEm", &ChapterStyle::size_em),
        field("case", &ChapterStyle::case_),
        field("align", &ChapterStyle::align),
        field("spaceAbovePct", &ChapterStyle::space_above_pct),
        field("ornament", &ChapterStyle::ornament),
        field("ornamentPosition", &ChapterStyle::ornament_position),
        field("dropCap", &ChapterStyle::drop_cap),
        field("openerGapEm", &ChapterStyle::opener_gap_em),
        field("dropCapLines", &ChapterStyle::drop_cap_lines),
        field("dropCapFontId", &ChapterStyle::drop_cap_font_id)};
};

template <>
struct Record<PartStyle> {
    static constexpr std::string_view name = "PartStyle";
    static constexpr auto fields =
        std::tuple{field("fontId", &PartStyle::font_id), field("sizeEm", &PartStyle::size_em),
                   field("case", &PartStyle::case_), field("spaceAbovePct", &PartStyle::space_above_pct),
                   field("ornament", &PartStyle::ornament)};
};

template <>
struct Record<TitlePageStyle> {
    static constexpr std::string_view name = "TitlePageStyle";
    // The size key is titleSizeEm here, whereas the chapter and part styles use sizeEm.
    static constexpr auto fields = std::tuple{
        field("fontId", &TitlePageStyle::font_id), field("titleSizeEm", &TitlePageStyle::title_size_em),
        field("case", &TitlePageStyle::case_), field("spaceAbovePct", &TitlePageStyle::space_above_pct)};
};

template <>
struct Record<SceneBreakStyle> {
    static constexpr std::string_view name = "SceneBreakStyle";
    // Styling only; the break in the text is Block::SceneBreak further down.
    static constexpr auto fields =
        std::tuple{field("ornament", &SceneBreakStyle::ornament), field("gapEm", &SceneBreakStyle::gap_em)};
};

template <>
struct Record<Look> {
    static constexpr std::string_view name = "Look";
    // A nested record is replaced as a whole, not merged: a `chapter` object that gives only
    // `align` takes its other fields from the nested record's own defaults, even if Look were to
    // set different ones.
    static constexpr auto fields = std::tuple{
        field("smartPunctuation", &Look::smart_punctuation), field("body", &Look::body),
        field("chapter", &Look::chapter), field("part", &Look::part),
        field("titlePage", &Look::title_page), field("sceneBreak", &Look::scene_break)};
};

template <>
struct Record<PrintStyle> {
    static constexpr std::string_view name = "PrintStyle";
    // With 22 fields this is the longest table; it uses bits 0 to 21 of the 32 that required_of
    // allows. None is required, so a style may name just the settings it changes.
    static constexpr auto fields = std::tuple{
        field("page", &PrintStyle::page),
        field("bodyPt", &PrintStyle::body_pt),
        field("leading", &PrintStyle::leading),
        field("justified", &PrintStyle::justified),
        field("fillPages", &PrintStyle::fill_pages),
        field("hyphenate", &PrintStyle::hyphenate),
        field("indentEm", &PrintStyle::indent_em),
        field("runningHead", &PrintStyle::running_head),
        field("chapterArt", &PrintStyle::chapter_art),
        field("chapterVerso", &PrintStyle::chapter_verso),
        field("chapterFrame", &PrintStyle::chapter_frame),
        field("customOrnaments", &PrintStyle::custom_ornaments),
        field("contents", &PrintStyle::contents),
        field("contentsEntry", &PrintStyle::contents_entry),
        field("chapterOrnamentScale", &PrintStyle::chapter_ornament_scale),
        field("sceneOrnamentScale", &PrintStyle::scene_ornament_scale),
        field("partOrnamentScale", &PrintStyle::part_ornament_scale),
        field("folio", &PrintStyle::folio),
        field("dropFolio", &PrintStyle::drop_folio),
        field("chaptersRecto", &PrintStyle::chapters_recto),
        field("chapterSink", &PrintStyle::chapter_sink),
        field("look", &PrintStyle::look)};
};

// ---------------------------------------------------------------------------------------------
// Manuscript

template <>
struct Record<Run> {
    static constexpr std::string_view name = "Run";
    // The key `break` fills line_break, since `break` is a C++ keyword and can't name a member.
    static constexpr auto fields =
        std::tuple{field("text", &Run::text), field("bold", &Run::bold), field("italic", &Run::italic),
                   field("strike", &Run::strike), field("break", &Run::line_break), field("href", &Run::href)};
};

template <>
struct Record<QuoteParagraph> {
    static constexpr std::string_view name = "QuoteParagraph";
    // Same fields as Block::Paragraph but without a tag, because this record is not an alternative
    // of Block and so is not looked up by type.
    static constexpr auto fields =
        std::tuple{field("runs", &QuoteParagraph::runs, kRequired), field("align", &QuoteParagraph::align)};
};

template <>
struct Record<ChapterOverrides> {
    static constexpr std::string_view name = "ChapterOverrides";
    // None is required: apply_chapter_overrides takes a missing one to mean that the chapter keeps
    // the given style. A field added here is read without further edits, but has no effect on the
    // style until that function copies it as well.
    static constexpr auto fields = std::tuple{
        field("art", &ChapterOverrides::art),
        field("verso", &ChapterOverrides::verso),
        field("ornament", &ChapterOverrides::ornament),
        field("sceneOrnament", &ChapterOverrides::scene_ornament),
        field("dropCap", &ChapterOverrides::drop_cap),
        field("dropCapLines", &ChapterOverrides::drop_cap_lines)};
};

template <>
struct Record<Block::TitlePage> {
    // The word "variant" belongs to the name, so that the reader's prefix makes it "struct variant
    // Block::TitlePage".
    static constexpr std::string_view name = "variant Block::TitlePage";
    // Matched against the block's `type` to find its index in the variant. Tags must differ from
    // one another, as the search stops at the first match.
    static constexpr std::string_view tag = "titlePage";
    // No block field may use the key `type`: the block reader takes that entry as the tag and does
    // not pass it on to the fields.
    static constexpr auto fields = std::tuple{field("title", &Block::TitlePage::title, kRequired),
                                              field("author", &Block::TitlePage::author, kRequired)};
};

template <>
struct Record<Block::PartBreak> {
    static constexpr std::string_view name = "variant Block::PartBreak";
    static constexpr std::string_view tag = "partBreak";
    static constexpr auto fields = std::tuple{field("text", &Block::PartBreak::text, kRequired)};
};

template <>
struct Record<Block::MatterBreak> {
    static constexpr std::string_view name = "variant Block::MatterBreak";
    static constexpr std::string_view tag = "matterBreak";
    // `kind` is an ordinary optional field; which block this is comes from `type` alone.
    static constexpr auto fields =
        std::tuple{field("title", &Block::MatterBreak::title, kRequired), field("kind", &Block::MatterBreak::kind)};
};

template <>
struct Record<Block::ChapterBreak> {
    static constexpr std::string_view name = "variant Block::ChapterBreak";
    static constexpr std::string_view tag = "chapterBreak";
    // heading and subheading are fields 1 and 2, so the mask is binary 0110, that is 6. In array
    // form the tag comes first and the optional id still holds its place before them:
    // "chapterBreak", id, heading, subheading, overrides.
    static constexpr auto fields = std::tuple{field("id", &Block::ChapterBreak::id),
                                              field("heading", &Block::ChapterBreak::heading, kRequired),
                                              field("subheading", &Block::ChapterBreak::subheading, kRequired),
                                              field("overrides", &Block::ChapterBreak::overrides)};
};

template <>
struct Record<Block::SceneBreak> {
    static constexpr std::string_view name = "variant Block::SceneBreak";
    static constexpr std::string_view tag = "sceneBreak";
    static constexpr auto fields = std::tuple{field("text", &Block::SceneBreak::text, kRequired)};
};

template <>
struct Record<Block::Paragraph> {
    static constexpr std::string_view name = "variant Block::Paragraph";
    static constexpr std::string_view tag = "paragraph";
    static constexpr auto fields =
        std::tuple{field("runs", &Block::Paragraph::runs, kRequired), field("align", &Block::Paragraph::align)};
};

template <>
struct Record<Block::Heading> {
    static constexpr std::string_view name = "variant Block::Heading";
    static constexpr std::string_view tag = "heading";
    static constexpr auto fields = std::tuple{field("level", &Block::Heading::level, kRequired),
                                              field("runs", &Block::Heading::runs, kRequired)};
};

template <>
struct Record<Block::Quote> {
    static constexpr std::string_view name = "variant Block::Quote";
    static constexpr std::string_view tag = "quote";
    static constexpr auto fields = std::tuple{field("paragraphs", &Block::Quote::paragraphs, kRequired)};
};

template <>
struct Record<Block::Verse> {
    static constexpr std::string_view name = "variant Block::Verse";
    static constexpr std::string_view tag = "verse";
    static constexpr auto fields = std::tuple{field("lines", &Block::Verse::lines, kRequired)};
};

template <>
struct Record<Block::List> {
    static constexpr std::string_view name = "variant Block::List";
    static constexpr std::string_view tag = "list";
    static constexpr auto fields = std::tuple{field("ordered", &Block::List::ordered, kRequired),
                                              field("items", &Block::List::items, kRequired)};
};

template <>
struct Record<Block::Image> {
    static constexpr std::string_view name = "variant Block::Image";
    static constexpr std::string_view tag = "image";
    // The optional alt stands between two required fields, giving binary 101, that is 5.
    static constexpr auto fields = std::tuple{field("name", &Block::Image::name, kRequired),
                                              field("alt", &Block::Image::alt),
                                              field("placement", &Block::Image::placement, kRequired)};
};

template <>
struct Record<Document> {
    static constexpr std::string_view name = "Document";
    // Block has no table of its own, so `blocks` is not read through the record overload but by a
    // reader that finds each block's tag first. The mask is 7; wordCount may be absent.
    static constexpr auto fields =
        std::tuple{field("title", &Document::title, kRequired), field("author", &Document::author, kRequired),
                   field("blocks", &Document::blocks, kRequired), field("wordCount", &Document::word_count)};
};

// ---------------------------------------------------------------------------------------------
// Walking the tables

// Calls `each(field)` for every field of T, in declaration order.
template <IsRecord T, class Each>
constexpr void for_each_field(Each&& each) {
    // The comma fold runs left to right, which is what guarantees declaration order. Rows differ
    // in type, so `each` has to be generic, as with an `auto` parameter.
    std::apply([&](const auto&... f) { (each(f), ...); }, Record<T>::fields);
}

// Calls `each(field)` for field number `index` of T only.
template <IsRecord T, class Each>
constexpr void with_field(std::size_t index, Each&& each) {
    // Turns a run-time number into a row with its own static type. `each` is compiled for every
    // field of T though it runs for one at most; an index past the last field calls nothing and
    // reports nothing.
    std::size_t i = 0;
    for_each_field<T>([&](const auto& f) {
        // The increment must happen for each row, matching or not. For Margins and index 1, i is 0
        // at inside, 1 at outside, where `each` runs, and then counts on to 4.
        if (i++ == index) each(f);
    });
}

template <IsRecord T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

// The JSON keys of T in declaration order.
template <IsRecord T>
constexpr std::array<std::string_view, kFieldCount<T>> keys_of() {
    // Sized by the field count, so the loop fills it exactly. A key's position here is the number
    // with_field takes and the bit required_of sets.
    std::array<std::string_view, kFieldCount<T>> keys{};
    std::size_t i = 0;
    for_each_field<T>([&](const auto& f) { keys[i++] = f.key; });
    return keys;
}

// Bit i set: field i has no default and must be present.
template <IsRecord T>
constexpr std::uint32_t required_of() {
    // Shifting a 32-bit value by 32 or more is undefined, so a longer table must fail to compile
    // until the mask is widened.
    static_assert(kFieldCount<T> <= 32, "a record's fields are tracked in 32 bits");
    std::uint32_t bits = 0;
    std::size_t i = 0;
    for_each_field<T>([&](const auto& f) { bits |= f.required ? 1u << i : 0u; ++i; });
    return bits;
}

// The alternatives of Block, each by its index in the variant.
template <class Each>
constexpr void for_each_block_kind(Each&& each) {
    // Each index is passed as an integral_constant, not a plain number, so the callee can use it
    // as a template argument, as in `BlockKind<i>`. Indices rise from 0, which lets the reader's
    // list of tags line up with the variant.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (each(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<std::variant_size_v<Block::Value>>{});
}

// Strips Indirect from an alternative and leaves other types alone. The tables are specialised for
// the plain record, so looking one up by the wrapped type would find no definition.
template <class T>
struct Unboxed {
    using type = T;
};
template <class T>
struct Unboxed<Indirect<T>> {
    using type = T;
};

// The record of each alternative, whether the variant holds it in place or apart.
template <std::size_t I>
using BlockKind = typename Unboxed<std::variant_alternative_t<I, Block::Value>>::type;

}  // namespace typeset::model
