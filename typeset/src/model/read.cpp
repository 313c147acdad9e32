// Reading the manuscript and the print style from JSON text.
#include <array>
#include <optional>

#include "json/reader.hh"
#include "model/source.hh"
#include "typeset/model.h"

namespace typeset {
namespace model {
namespace {

using namespace std::string_view_literals;

template <std::size_t N>
constexpr RecordInfo info(std::string_view expected, std::string_view length_text,
                          const std::array<std::string_view, N>& keys, std::uint32_t required) {
    return RecordInfo{expected, length_text, keys.data(), N, required};
}

constexpr std::uint64_t kU64Max = UINT64_MAX;
constexpr std::string_view kU64 = "u64";
constexpr std::string_view kU8 = "u8";

// ---------------------------------------------------------------------------------------------
// Print style

constexpr std::array kMarginsKeys{"inside"sv, "outside"sv, "top"sv, "bottom"sv};
constexpr std::array kPageKeys{"trimId"sv, "margins"sv, "bleed"sv, "autoGutter"sv};
constexpr std::array kArtKeys{"file"sv, "placement"sv};
constexpr std::array kVersoKeys{"file"sv, "placement"sv, "when"sv};
constexpr std::array kFrameKeys{"style"sv, "weight"sv, "corner"sv};
constexpr std::array kOrnamentsKeys{"scene"sv, "chapter"sv, "part"sv};
constexpr std::array kOrnamentKeys{"file"sv, "widthEm"sv};
constexpr std::array kBodyKeys{"fontId"sv};
constexpr std::array kChapterKeys{"fontId"sv,          "sizeEm"sv,   "case"sv,        "align"sv,
                                  "spaceAbovePct"sv,   "ornament"sv, "ornamentPosition"sv,
                                  "dropCap"sv,         "openerGapEm"sv, "dropCapLines"sv,
                                  "dropCapFontId"sv};
constexpr std::array kPartKeys{"fontId"sv, "sizeEm"sv, "case"sv, "spaceAbovePct"sv, "ornament"sv};
constexpr std::array kTitlePageKeys{"fontId"sv, "titleSizeEm"sv, "case"sv, "spaceAbovePct"sv};
constexpr std::array kSceneBreakKeys{"ornament"sv, "gapEm"sv};
constexpr std::array kLookKeys{"smartPunctuation"sv, "body"sv, "chapter"sv, "part"sv, "titlePage"sv, "sceneBreak"sv};
constexpr std::array kStyleKeys{"page"sv,          "bodyPt"sv,       "leading"sv,
                                "justified"sv,     "fillPages"sv,    "hyphenate"sv,
                                "indentEm"sv,      "runningHead"sv,  "chapterArt"sv,
                                "chapterVerso"sv,  "chapterFrame"sv, "customOrnaments"sv,
                                "contents"sv,      "contentsEntry"sv, "chapterOrnamentScale"sv,
                                "sceneOrnamentScale"sv, "partOrnamentScale"sv, "folio"sv,
                                "dropFolio"sv,     "chaptersRecto"sv, "chapterSink"sv,
                                "look"sv};

constexpr RecordInfo kMargins = info("struct Margins", "struct Margins with 4 elements", kMarginsKeys, 0b1111);
constexpr RecordInfo kPage = info("struct PageSetup", "struct PageSetup with 4 elements", kPageKeys, 0);
constexpr RecordInfo kArt = info("struct ChapterArt", "struct ChapterArt with 2 elements", kArtKeys, 0);
constexpr RecordInfo kVerso = info("struct ChapterVerso", "struct ChapterVerso with 3 elements", kVersoKeys, 0);
constexpr RecordInfo kFrame = info("struct ChapterFrame", "struct ChapterFrame with 3 elements", kFrameKeys, 0);
constexpr RecordInfo kOrnaments =
    info("struct CustomOrnaments", "struct CustomOrnaments with 3 elements", kOrnamentsKeys, 0);
constexpr RecordInfo kOrnament =
    info("struct CustomOrnament", "struct CustomOrnament with 2 elements", kOrnamentKeys, 0);
constexpr RecordInfo kBody = info("struct BodyStyle", "struct BodyStyle with 1 element", kBodyKeys, 0);
constexpr RecordInfo kChapter =
    info("struct ChapterStyle", "struct ChapterStyle with 11 elements", kChapterKeys, 0);
constexpr RecordInfo kPart = info("struct PartStyle", "struct PartStyle with 5 elements", kPartKeys, 0);
constexpr RecordInfo kTitlePage =
    info("struct TitlePageStyle", "struct TitlePageStyle with 4 elements", kTitlePageKeys, 0);
constexpr RecordInfo kSceneBreak =
    info("struct SceneBreakStyle", "struct SceneBreakStyle with 2 elements", kSceneBreakKeys, 0);
constexpr RecordInfo kLook = info("struct Look", "struct Look with 6 elements", kLookKeys, 0);
constexpr RecordInfo kStyle = info("struct PrintStyle", "struct PrintStyle with 22 elements", kStyleKeys, 0);

template <class Src>
ChapterArt read_art(Src& s) {
    ChapterArt v;
    s.record(kArt, [&](int i) {
        if (i == 0) v.file = s.str();
        else v.placement = s.str();
    });
    return v;
}

template <class Src>
ChapterVerso read_verso(Src& s) {
    ChapterVerso v;
    s.record(kVerso, [&](int i) {
        if (i == 0) v.file = s.str();
        else if (i == 1) v.placement = s.str();
        else v.when = s.str();
    });
    return v;
}

Margins read_margins(TextSource& s) {
    Margins v;
    s.record(kMargins, [&](int i) {
        double x = s.f64();
        if (i == 0) v.inside = x;
        else if (i == 1) v.outside = x;
        else if (i == 2) v.top = x;
        else v.bottom = x;
    });
    return v;
}

PageSetup read_page(TextSource& s) {
    PageSetup v;
    s.record(kPage, [&](int i) {
        switch (i) {
            case 0: v.trim_id = s.str(); break;
            case 1: v.margins = read_margins(s); break;
            case 2: v.bleed = s.boolean(); break;
            default: v.auto_gutter = s.boolean();
        }
    });
    return v;
}

ChapterFrame read_frame(TextSource& s) {
    ChapterFrame v;
    s.record(kFrame, [&](int i) {
        if (i == 0) v.style = s.str();
        else if (i == 1) v.weight = s.f64();
        else v.corner = s.str();
    });
    return v;
}

CustomOrnament read_ornament(TextSource& s) {
    CustomOrnament v;
    s.record(kOrnament, [&](int i) {
        if (i == 0) v.file = s.str();
        else v.width_em = s.f64();
    });
    return v;
}

CustomOrnaments read_ornaments(TextSource& s) {
    CustomOrnaments v;
    s.record(kOrnaments, [&](int i) {
        (i == 0 ? v.scene : i == 1 ? v.chapter : v.part) = read_ornament(s);
    });
    return v;
}

ChapterStyle read_chapter(TextSource& s) {
    ChapterStyle v;
    s.record(kChapter, [&](int i) {
        switch (i) {
            case 0: v.font_id = s.str(); break;
            case 1: v.size_em = s.f64(); break;
            case 2: v.case_ = s.str(); break;
            case 3: v.align = s.str(); break;
            case 4: v.space_above_pct = s.f64(); break;
            case 5: v.ornament = s.str(); break;
            case 6: v.ornament_position = s.str(); break;
            case 7: v.drop_cap = s.str(); break;
            case 8: v.opener_gap_em = s.f64(); break;
            case 9: v.drop_cap_lines = s.uint(kU64Max, kU64); break;
            default: v.drop_cap_font_id = s.str();
        }
    });
    return v;
}

PartStyle read_part(TextSource& s) {
    PartStyle v;
    s.record(kPart, [&](int i) {
        switch (i) {
            case 0: v.font_id = s.str(); break;
            case 1: v.size_em = s.f64(); break;
            case 2: v.case_ = s.str(); break;
            case 3: v.space_above_pct = s.f64(); break;
            default: v.ornament = s.str();
        }
    });
    return v;
}

TitlePageStyle read_title_page(TextSource& s) {
    TitlePageStyle v;
    s.record(kTitlePage, [&](int i) {
        switch (i) {
            case 0: v.font_id = s.str(); break;
            case 1: v.title_size_em = s.f64(); break;
            case 2: v.case_ = s.str(); break;
            default: v.space_above_pct = s.f64();
        }
    });
    return v;
}

SceneBreakStyle read_scene_break(TextSource& s) {
    SceneBreakStyle v;
    s.record(kSceneBreak, [&](int i) {
        if (i == 0) v.ornament = s.str();
        else v.gap_em = s.f64();
    });
    return v;
}

Look read_look(TextSource& s) {
    Look v;
    s.record(kLook, [&](int i) {
        switch (i) {
            case 0: v.smart_punctuation = s.boolean(); break;
            case 1: s.record(kBody, [&](int) { v.body.font_id = s.str(); }); break;
            case 2: v.chapter = read_chapter(s); break;
            case 3: v.part = read_part(s); break;
            case 4: v.title_page = read_title_page(s); break;
            default: v.scene_break = read_scene_break(s);
        }
    });
    return v;
}

PrintStyle read_style(TextSource& s) {
    PrintStyle v;
    s.record(kStyle, [&](int i) {
        switch (i) {
            case 0: v.page = read_page(s); break;
            case 1: v.body_pt = s.f64(); break;
            case 2: v.leading = s.f64(); break;
            case 3: v.justified = s.boolean(); break;
            case 4: v.fill_pages = s.boolean(); break;
            case 5: v.hyphenate = s.boolean(); break;
            case 6: v.indent_em = s.f64(); break;
            case 7: v.running_head = s.str(); break;
            case 8: v.chapter_art = read_art(s); break;
            case 9: v.chapter_verso = read_verso(s); break;
            case 10: v.chapter_frame = read_frame(s); break;
            case 11: v.custom_ornaments = read_ornaments(s); break;
            case 12: v.contents = s.boolean(); break;
            case 13: v.contents_entry = s.str(); break;
            case 14: v.chapter_ornament_scale = s.f64(); break;
            case 15: v.scene_ornament_scale = s.f64(); break;
            case 16: v.part_ornament_scale = s.f64(); break;
            case 17: v.folio = s.str(); break;
            case 18: v.drop_folio = s.boolean(); break;
            case 19: v.chapters_recto = s.boolean(); break;
            case 20: v.chapter_sink = s.f64(); break;
            default: v.look = read_look(s);
        }
    });
    return v;
}

// ---------------------------------------------------------------------------------------------
// Manuscript: blocks are read from their buffered value

constexpr std::array kRunKeys{"text"sv, "bold"sv, "italic"sv, "strike"sv, "break"sv, "href"sv};
constexpr std::array kQuoteParagraphKeys{"runs"sv, "align"sv};
constexpr std::array kOverridesKeys{"art"sv,         "verso"sv,   "ornament"sv,
                                    "sceneOrnament"sv, "dropCap"sv, "dropCapLines"sv};
constexpr std::array kDocumentKeys{"title"sv, "author"sv, "blocks"sv, "wordCount"sv};

constexpr RecordInfo kRun = info("struct Run", "struct Run with 6 elements", kRunKeys, 0);
constexpr RecordInfo kQuoteParagraph =
    info("struct QuoteParagraph", "struct QuoteParagraph with 2 elements", kQuoteParagraphKeys, 0b01);
constexpr RecordInfo kOverrides =
    info("struct ChapterOverrides", "struct ChapterOverrides with 6 elements", kOverridesKeys, 0);
constexpr RecordInfo kDocument = info("struct Document", "struct Document with 4 elements", kDocumentKeys, 0b0111);

constexpr std::array kTitlePageBlockKeys{"title"sv, "author"sv};
constexpr std::array kTextKeys{"text"sv};
constexpr std::array kMatterKeys{"title"sv, "kind"sv};
constexpr std::array kChapterBreakKeys{"id"sv, "heading"sv, "subheading"sv, "overrides"sv};
constexpr std::array kParagraphKeys{"runs"sv, "align"sv};
constexpr std::array kHeadingKeys{"level"sv, "runs"sv};
constexpr std::array kQuoteKeys{"paragraphs"sv};
constexpr std::array kVerseKeys{"lines"sv};
constexpr std::array kListKeys{"ordered"sv, "items"sv};
constexpr std::array kImageKeys{"name"sv, "alt"sv, "placement"sv};

constexpr RecordInfo kTitlePageBlock = info("struct variant Block::TitlePage",
                                            "struct variant Block::TitlePage with 2 elements", kTitlePageBlockKeys, 0b11);
constexpr RecordInfo kPartBreak =
    info("struct variant Block::PartBreak", "struct variant Block::PartBreak with 1 element", kTextKeys, 0b1);
constexpr RecordInfo kMatterBreak =
    info("struct variant Block::MatterBreak", "struct variant Block::MatterBreak with 2 elements", kMatterKeys, 0b01);
constexpr RecordInfo kChapterBreak = info("struct variant Block::ChapterBreak",
                                          "struct variant Block::ChapterBreak with 4 elements", kChapterBreakKeys, 0b0110);
constexpr RecordInfo kSceneBreakBlock =
    info("struct variant Block::SceneBreak", "struct variant Block::SceneBreak with 1 element", kTextKeys, 0b1);
constexpr RecordInfo kParagraph =
    info("struct variant Block::Paragraph", "struct variant Block::Paragraph with 2 elements", kParagraphKeys, 0b01);
constexpr RecordInfo kHeading =
    info("struct variant Block::Heading", "struct variant Block::Heading with 2 elements", kHeadingKeys, 0b11);
constexpr RecordInfo kQuote =
    info("struct variant Block::Quote", "struct variant Block::Quote with 1 element", kQuoteKeys, 0b1);
constexpr RecordInfo kVerse =
    info("struct variant Block::Verse", "struct variant Block::Verse with 1 element", kVerseKeys, 0b1);
constexpr RecordInfo kList =
    info("struct variant Block::List", "struct variant Block::List with 2 elements", kListKeys, 0b11);
constexpr RecordInfo kImage =
    info("struct variant Block::Image", "struct variant Block::Image with 3 elements", kImageKeys, 0b101);

const std::vector<std::string_view> kBlockTags{"titlePage", "partBreak", "matterBreak", "chapterBreak",
                                               "sceneBreak", "paragraph", "heading", "quote",
                                               "verse", "list", "image"};
const std::vector<std::string_view> kAlignWords{"center", "right"};

std::optional<std::string> opt_str(TreeSource& s) {
    if (s.null()) return std::nullopt;
    return s.str();
}

std::optional<Align> read_align(TreeSource& s) {
    const json::Node& n = s.node();
    auto word = [](std::string_view w) {
        if (w == "center") return Align::Center;
        if (w == "right") return Align::Right;
        json::fail(json::unknown_variant(w, kAlignWords));
    };
    switch (n.kind) {
        case json::Node::Null: return std::nullopt;
        case json::Node::String: return word(n.str);
        case json::Node::Map: {
            if (n.count != 1) json::fail(json::invalid_value("map", "map with a single key"));
            // The one entry follows the map node.
            const json::Node& entry = (&n)[1];
            Align a = word(entry.key);
            bool unit = entry.kind == json::Node::Null || (entry.kind == json::Node::Map && entry.count == 0);
            if (!unit) json::fail(json::invalid_type(entry.found(), "unit"));
            return a;
        }
        default: json::fail(json::invalid_type(n.found(), "string or map"));
    }
}

Run read_run(TreeSource& s) {
    Run v;
    s.record(kRun, [&](int i) {
        switch (i) {
            case 0: v.text = s.str(); break;
            case 1: v.bold = s.boolean(); break;
            case 2: v.italic = s.boolean(); break;
            case 3: v.strike = s.boolean(); break;
            case 4: v.line_break = s.boolean(); break;
            default: v.href = opt_str(s);
        }
    });
    return v;
}

RunList read_runs(TreeSource& s) {
    RunList runs;
    s.sequence(kSequence, [&] { runs.push_back(read_run(s)); });
    return runs;
}

std::vector<RunList> read_run_lists(TreeSource& s) {
    std::vector<RunList> lists;
    s.sequence(kSequence, [&] { lists.push_back(read_runs(s)); });
    return lists;
}

ChapterOverrides read_overrides(TreeSource& s) {
    ChapterOverrides v;
    s.record(kOverrides, [&](int i) {
        if (s.null()) return;
        switch (i) {
            case 0: v.art = read_art(s); break;
            case 1: v.verso = read_verso(s); break;
            case 2: v.ornament = s.str(); break;
            case 3: v.scene_ornament = s.str(); break;
            case 4: v.drop_cap = s.str(); break;
            default: v.drop_cap_lines = s.uint(kU64Max, kU64);
        }
    });
    return v;
}

Block read_variant(std::size_t tag, TreeSource& s) {
    switch (tag) {
        case 0: {
            Block::TitlePage v;
            s.record(kTitlePageBlock, [&](int i) { (i == 0 ? v.title : v.author) = s.str(); });
            return {v};
        }
        case 1: {
            Block::PartBreak v;
            s.record(kPartBreak, [&](int) { v.text = s.str(); });
            return {v};
        }
        case 2: {
            Block::MatterBreak v;
            s.record(kMatterBreak, [&](int i) {
                if (i == 0) v.title = s.str();
                else v.kind = opt_str(s);
            });
            return {v};
        }
        case 3: {
            Block::ChapterBreak v;
            s.record(kChapterBreak, [&](int i) {
                switch (i) {
                    case 0: v.id = s.str(); break;
                    case 1: v.heading = s.str(); break;
                    case 2: v.subheading = s.str(); break;
                    default:
                        if (!s.null()) v.overrides = read_overrides(s);
                }
            });
            return {v};
        }
        case 4: {
            Block::SceneBreak v;
            s.record(kSceneBreakBlock, [&](int) { v.text = s.str(); });
            return {v};
        }
        case 5: {
            Block::Paragraph v;
            s.record(kParagraph, [&](int i) {
                if (i == 0) v.runs = read_runs(s);
                else v.align = read_align(s);
            });
            return {std::move(v)};
        }
        case 6: {
            Block::Heading v;
            s.record(kHeading, [&](int i) {
                if (i == 0) v.level = std::uint8_t(s.uint(255, kU8));
                else v.runs = read_runs(s);
            });
            return {std::move(v)};
        }
        case 7: {
            Block::Quote v;
            s.record(kQuote, [&](int) {
                s.sequence(kSequence, [&] {
                    QuoteParagraph p;
                    s.record(kQuoteParagraph, [&](int i) {
                        if (i == 0) p.runs = read_runs(s);
                        else p.align = read_align(s);
                    });
                    v.paragraphs.push_back(std::move(p));
                });
            });
            return {std::move(v)};
        }
        case 8: {
            Block::Verse v;
            s.record(kVerse, [&](int) { v.lines = read_run_lists(s); });
            return {std::move(v)};
        }
        case 9: {
            Block::List v;
            s.record(kList, [&](int i) {
                if (i == 0) v.ordered = s.boolean();
                else v.items = read_run_lists(s);
            });
            return {std::move(v)};
        }
        default: {
            Block::Image v;
            s.record(kImage, [&](int i) { (i == 0 ? v.name : i == 1 ? v.alt : v.placement) = s.str(); });
            return {v};
        }
    }
}

std::size_t read_tag(json::Reader& r) {
    std::string_view name = r.read_string("variant identifier");
    for (std::size_t i = 0; i < kBlockTags.size(); ++i)
        if (kBlockTags[i] == name) return i;
    r.refuse_here(json::unknown_variant(name, kBlockTags));
}

constexpr std::string_view kBlockExpected = "internally tagged enum Block";

// A block's entries are buffered until its tag is known, wherever the tag stands; its fields are then
// read from the buffer.
Block read_block(TextSource& s, json::Tree& tree) {
    json::Reader& r = s.reader();
    int c = r.skip_blanks();
    if (c != '{' && c != '[') r.refuse_value(kBlockExpected);
    json::Form form = r.open_record(kBlockExpected);
    tree.clear();
    tree.nodes.emplace_back();
    std::optional<std::size_t> tag;
    s.guard(form, [&] {
        std::size_t count = 0;
        if (form == json::Form::Object) {
            std::string_view key;
            while (r.next_key(key)) {
                if (key == "type") {
                    if (tag) json::fail(json::duplicate_field("type"));
                    r.colon();
                    tag = read_tag(r);
                    continue;
                }
                key = r.keep(tree, key);
                r.colon();
                r.read_tree(tree, key);
                ++count;
            }
            if (!tag) json::fail(json::missing_field("type"));
        } else {
            if (!r.next_element()) json::fail(json::missing_field("type"));
            tag = read_tag(r);
            while (r.next_element()) {
                r.read_tree(tree);
                ++count;
            }
        }
        json::Node& root = tree.nodes[0];
        root.kind = form == json::Form::Object ? json::Node::Map : json::Node::Seq;
        root.count = count;
        root.end = tree.nodes.size();
    });
    r.close(form);
    TreeSource buffered(tree, 0);
    return read_variant(*tag, buffered);
}

Document read_document(TextSource& s) {
    Document doc;
    json::Tree tree;
    s.record(kDocument, [&](int i) {
        switch (i) {
            case 0: doc.title = s.str(); break;
            case 1: doc.author = s.str(); break;
            case 2: {
                doc.blocks.clear();
                s.sequence(kSequence, [&] { doc.blocks.push_back(read_block(s, tree)); });
                break;
            }
            default: doc.word_count = s.uint(kU64Max, kU64);
        }
    });
    return doc;
}

template <class T, class Read>
Result<T> read_text(std::string_view text, Read&& read) {
    json::Reader reader(text);
    TextSource source(reader);
    try {
        T value = read(source);
        reader.finish();
        return value;
    } catch (json::Failure& f) {
        reader.place(f);
        return Error{f.text()};
    }
}

}  // namespace
}  // namespace model

Result<Document> parse_document(std::string_view json) {
    return model::read_text<Document>(json, [](model::TextSource& s) { return model::read_document(s); });
}

Result<PrintStyle> parse_print_style(std::string_view json) {
    return model::read_text<PrintStyle>(json, [](model::TextSource& s) { return model::read_style(s); });
}

}  // namespace typeset
