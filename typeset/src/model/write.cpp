// Compact JSON of the records, every field present, for the developer tool and tests.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "typeset/model.h"

namespace typeset {
namespace {

class Writer {
public:
    std::string out;

    Writer& key(const char* k) {
        if (!first_) out += ',';
        first_ = false;
        out += '"';
        out += k;
        out += "\":";
        return *this;
    }
    void open(char c) {
        out += c;
        first_ = true;
    }
    void close(char c) {
        out += c;
        first_ = false;
    }
    void item() {
        if (!first_) out += ',';
        first_ = false;
    }
    void str(std::string_view s) {
        out += '"';
        for (unsigned char c : s) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out += buf;
                    } else {
                        out += char(c);
                    }
            }
        }
        out += '"';
    }
    void opt(const std::optional<std::string>& s) {
        if (s) str(*s);
        else out += "null";
    }
    void boolean(bool b) { out += b ? "true" : "false"; }
    void num(double d) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        std::string s(buf, ec == std::errc() ? end : buf);
        if (s.find_first_of(".e") == std::string::npos && std::isfinite(d)) s += ".0";
        out += s;
    }
    void num(std::uint64_t n) { out += std::to_string(n); }

private:
    bool first_ = true;
};

void write(Writer& w, const ChapterArt& v) {
    w.open('{');
    w.key("file").str(v.file);
    w.key("placement").str(v.placement);
    w.close('}');
}

void write(Writer& w, const ChapterVerso& v) {
    w.open('{');
    w.key("file").str(v.file);
    w.key("placement").str(v.placement);
    w.key("when").str(v.when);
    w.close('}');
}

void write(Writer& w, const CustomOrnament& v) {
    w.open('{');
    w.key("file").str(v.file);
    w.key("widthEm").num(v.width_em);
    w.close('}');
}

void write(Writer& w, const Look& v) {
    w.open('{');
    w.key("smartPunctuation").boolean(v.smart_punctuation);
    w.key("body").open('{');
    w.key("fontId").str(v.body.font_id);
    w.close('}');
    const ChapterStyle& c = v.chapter;
    w.key("chapter").open('{');
    w.key("fontId").str(c.font_id);
    w.key("sizeEm").num(c.size_em);
    w.key("case").str(c.case_);
    w.key("align").str(c.align);
    w.key("spaceAbovePct").num(c.space_above_pct);
    w.key("ornament").str(c.ornament);
    w.key("ornamentPosition").str(c.ornament_position);
    w.key("dropCap").str(c.drop_cap);
    w.key("openerGapEm").num(c.opener_gap_em);
    w.key("dropCapLines").num(c.drop_cap_lines);
    w.key("dropCapFontId").str(c.drop_cap_font_id);
    w.close('}');
    w.key("part").open('{');
    w.key("fontId").str(v.part.font_id);
    w.key("sizeEm").num(v.part.size_em);
    w.key("case").str(v.part.case_);
    w.key("spaceAbovePct").num(v.part.space_above_pct);
    w.key("ornament").str(v.part.ornament);
    w.close('}');
    w.key("titlePage").open('{');
    w.key("fontId").str(v.title_page.font_id);
    w.key("titleSizeEm").num(v.title_page.title_size_em);
    w.key("case").str(v.title_page.case_);
    w.key("spaceAbovePct").num(v.title_page.space_above_pct);
    w.close('}');
    w.key("sceneBreak").open('{');
    w.key("ornament").str(v.scene_break.ornament);
    w.key("gapEm").num(v.scene_break.gap_em);
    w.close('}');
    w.close('}');
}

void write(Writer& w, const RunList& runs) {
    w.open('[');
    for (const Run& r : runs) {
        w.item();
        w.open('{');
        w.key("text").str(r.text);
        w.key("bold").boolean(r.bold);
        w.key("italic").boolean(r.italic);
        w.key("strike").boolean(r.strike);
        w.key("break").boolean(r.line_break);
        w.key("href").opt(r.href.as_optional());
        w.close('}');
    }
    w.close(']');
}

void write(Writer& w, const std::vector<RunList>& lists) {
    w.open('[');
    for (const RunList& l : lists) {
        w.item();
        write(w, l);
    }
    w.close(']');
}

void write_align(Writer& w, const std::optional<Align>& a) {
    if (!a) w.out += "null";
    else w.str(*a == Align::Center ? "center" : "right");
}

struct BlockWriter {
    Writer& w;
    void operator()(const Block::TitlePage& v) {
        w.key("type").str("titlePage");
        w.key("title").str(v.title);
        w.key("author").str(v.author);
    }
    void operator()(const Block::PartBreak& v) {
        w.key("type").str("partBreak");
        w.key("text").str(v.text);
    }
    void operator()(const Block::MatterBreak& v) {
        w.key("type").str("matterBreak");
        w.key("title").str(v.title);
        w.key("kind").opt(v.kind);
    }
    void operator()(const Block::ChapterBreak& v) {
        w.key("type").str("chapterBreak");
        w.key("id").str(v.id);
        w.key("heading").str(v.heading);
        w.key("subheading").str(v.subheading);
        w.key("overrides");
        if (!v.overrides) {
            w.out += "null";
            return;
        }
        const ChapterOverrides& o = *v.overrides;
        w.open('{');
        w.key("art");
        if (o.art) write(w, *o.art);
        else w.out += "null";
        w.key("verso");
        if (o.verso) write(w, *o.verso);
        else w.out += "null";
        w.key("ornament").opt(o.ornament);
        w.key("sceneOrnament").opt(o.scene_ornament);
        w.key("dropCap").opt(o.drop_cap);
        w.key("dropCapLines");
        if (o.drop_cap_lines) w.num(*o.drop_cap_lines);
        else w.out += "null";
        w.close('}');
    }
    void operator()(const Block::SceneBreak& v) {
        w.key("type").str("sceneBreak");
        w.key("text").str(v.text);
    }
    void operator()(const Block::Paragraph& v) {
        w.key("type").str("paragraph");
        w.key("runs");
        write(w, v.runs);
        w.key("align");
        write_align(w, v.align);
    }
    void operator()(const Block::Heading& v) {
        w.key("type").str("heading");
        w.key("level").num(std::uint64_t(v.level));
        w.key("runs");
        write(w, v.runs);
    }
    void operator()(const Block::Quote& v) {
        w.key("type").str("quote");
        w.key("paragraphs").open('[');
        for (const QuoteParagraph& p : v.paragraphs) {
            w.item();
            w.open('{');
            w.key("runs");
            write(w, p.runs);
            w.key("align");
            write_align(w, p.align);
            w.close('}');
        }
        w.close(']');
    }
    void operator()(const Block::Verse& v) {
        w.key("type").str("verse");
        w.key("lines");
        write(w, v.lines);
    }
    void operator()(const Block::List& v) {
        w.key("type").str("list");
        w.key("ordered").boolean(v.ordered);
        w.key("items");
        write(w, v.items);
    }
    void operator()(const Block::Image& v) {
        w.key("type").str("image");
        w.key("name").str(v.name);
        w.key("alt").str(v.alt);
        w.key("placement").str(v.placement);
    }
};

}  // namespace

std::string to_json(const Document& d) {
    Writer w;
    w.open('{');
    w.key("title").str(d.title);
    w.key("author").str(d.author);
    w.key("blocks").open('[');
    for (const Block& b : d.blocks) {
        w.item();
        w.open('{');
        std::visit(BlockWriter{w}, b.value);
        w.close('}');
    }
    w.close(']');
    w.key("wordCount").num(d.word_count);
    w.close('}');
    return std::move(w.out);
}

std::string to_json(const PrintStyle& s) {
    Writer w;
    w.open('{');
    w.key("page").open('{');
    w.key("trimId").str(s.page.trim_id);
    w.key("margins").open('{');
    w.key("inside").num(s.page.margins.inside);
    w.key("outside").num(s.page.margins.outside);
    w.key("top").num(s.page.margins.top);
    w.key("bottom").num(s.page.margins.bottom);
    w.close('}');
    w.key("bleed").boolean(s.page.bleed);
    w.key("autoGutter").boolean(s.page.auto_gutter);
    w.close('}');
    w.key("bodyPt").num(s.body_pt);
    w.key("leading").num(s.leading);
    w.key("justified").boolean(s.justified);
    w.key("fillPages").boolean(s.fill_pages);
    w.key("hyphenate").boolean(s.hyphenate);
    w.key("indentEm").num(s.indent_em);
    w.key("runningHead").str(s.running_head);
    w.key("chapterArt");
    write(w, s.chapter_art);
    w.key("chapterVerso");
    write(w, s.chapter_verso);
    w.key("chapterFrame").open('{');
    w.key("style").str(s.chapter_frame.style);
    w.key("weight").num(s.chapter_frame.weight);
    w.key("corner").str(s.chapter_frame.corner);
    w.close('}');
    w.key("customOrnaments").open('{');
    w.key("scene");
    write(w, s.custom_ornaments.scene);
    w.key("chapter");
    write(w, s.custom_ornaments.chapter);
    w.key("part");
    write(w, s.custom_ornaments.part);
    w.close('}');
    w.key("contents").boolean(s.contents);
    w.key("contentsEntry").str(s.contents_entry);
    w.key("chapterOrnamentScale").num(s.chapter_ornament_scale);
    w.key("sceneOrnamentScale").num(s.scene_ornament_scale);
    w.key("partOrnamentScale").num(s.part_ornament_scale);
    w.key("folio").str(s.folio);
    w.key("dropFolio").boolean(s.drop_folio);
    w.key("chaptersRecto").boolean(s.chapters_recto);
    w.key("chapterSink").num(s.chapter_sink);
    w.key("look");
    write(w, s.look);
    w.close('}');
    return std::move(w.out);
}

}  // namespace typeset
