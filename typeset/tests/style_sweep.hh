// A seeded sweep of print styles drawn from every field and range the print setup offers, each laid out
// from a short manuscript and read back from the engine's page model with the real ink of every glyph
// and drawing. Shared by the test (a few dozen styles) and the benchmark (many more).
#pragma once

#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "layout/book.hh"
#include "layout/running_heads.hh"
#include "opener_checks.hh"
#include "typeset/book.h"

namespace typeset::sweep {

// ---------------------------------------------------------------------------------------------
// Styles drawn at random

inline constexpr std::array<const char*, 8> kFonts{"garamond", "baskerville", "crimson", "literata",
                                                  "inter",    "cinzel",      "chakra",  "oswald"};
inline constexpr std::array<const char*, 5> kTextFonts{"garamond", "baskerville", "crimson", "literata", "inter"};
inline constexpr std::array<const char*, 5> kTrims{"5x8", "5.25x8", "5.5x8.5", "6x9", "6.14x9.21"};
inline constexpr std::array<const char*, 23> kOrnaments{
    "none",         "rule",         "dinkus",        "asterisk",  "asterism",      "classicBand", "classicBand2",
    "modernBand",   "modernBand2",  "literaryBand",  "literaryBand2", "romanceBand", "romanceBand2",
    "thrillerBand", "thrillerBand2", "scifiBand",    "scifiBand2", "fantasyBand",  "fantasyBand2",
    "fleuron",      "star",         "diamond",       "vine"};
inline constexpr std::array<const char*, 11> kFrames{"none",       "frame",         "frameDouble", "frameDotted",
                                                    "cornersStepped", "cornersBracket", "cornersWedge", "headBox",
                                                    "headDouble", "headRules",     "headDotted"};
inline constexpr std::array<const char*, 3> kCases{"title", "upper", "smallcaps"};

class Draw {
public:
    explicit Draw(std::uint64_t seed) : rng_(seed) {}
    template <typename List>
    std::string pick(const List& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng_)];
    }
    // A slider's value: `low` to `high` in steps of `step`.
    double slide(double low, double high, double step) {
        const auto steps = static_cast<long>(std::llround((high - low) / step));
        return low + step * double(std::uniform_int_distribution<long>(0, steps)(rng_));
    }
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }
    std::uint64_t lines() { return std::uniform_int_distribution<std::uint64_t>(2, 4)(rng_); }

private:
    std::mt19937_64 rng_;
};

// One style from every field the print setup edits, within its ranges, and the look's fields a theme
// sets within the ranges its themes and editor use. Custom artwork and chapter art are left out: they
// need a project's pictures.
inline PrintStyle random_style(std::uint64_t seed) {
    Draw d(seed);
    PrintStyle s;
    s.page.trim_id = d.pick(kTrims);
    s.page.bleed = d.coin();
    s.page.auto_gutter = d.coin();
    s.page.margins = {d.slide(0.25, 1.5, 0.025), d.slide(0.25, 1.5, 0.025), d.slide(0.25, 1.5, 0.025),
                      d.slide(0.25, 1.5, 0.025)};
    s.fill_pages = d.coin();
    s.body_pt = d.slide(9, 14, 0.5);
    s.leading = d.slide(1.1, 2, 0.05);
    s.indent_em = d.slide(0, 3, 0.1);
    s.justified = d.coin();
    s.hyphenate = d.coin();
    s.running_head = d.pick(std::array{"none", "author-title", "title-chapter", "author-chapter"});
    s.folio = d.pick(std::array{"bottom-center", "bottom-outside", "top-outside"});
    s.drop_folio = d.coin();
    s.chapters_recto = d.coin();
    s.chapter_sink = d.slide(0, 45, 1);
    s.chapter_ornament_scale = d.slide(0.5, 2.5, 0.05);
    s.scene_ornament_scale = d.slide(0.5, 2.5, 0.05);
    s.part_ornament_scale = d.slide(0.5, 2.5, 0.05);
    s.chapter_frame.style = d.pick(kFrames);
    if (d.coin()) s.chapter_frame.style = "headCorners";  // the twelfth choice, as likely as the rest together
    s.chapter_frame.weight = d.slide(0.25, 4, 0.01);
    Look& look = s.look;
    look.body.font_id = d.pick(kTextFonts);
    ChapterStyle& ch = look.chapter;
    ch.font_id = d.pick(kFonts);
    ch.size_em = d.slide(1, 3, 0.05);
    ch.case_ = d.pick(kCases);
    ch.align = d.pick(std::array{"left", "center"});
    ch.ornament = d.pick(kOrnaments);
    ch.ornament_position = d.pick(std::array{"above", "below"});
    ch.drop_cap = d.pick(std::array{"none", "sunken", "raised"});
    ch.drop_cap_lines = d.lines();
    ch.drop_cap_font_id = d.pick(kFonts);
    ch.opener_gap_em = d.slide(0.5, 5, 0.1);
    look.scene_break.ornament = d.pick(kOrnaments);
    look.scene_break.gap_em = d.slide(0.4, 4, 0.1);
    look.part.font_id = d.pick(kFonts);
    look.part.size_em = d.slide(1.2, 4, 0.05);
    look.part.case_ = d.pick(kCases);
    look.part.ornament = d.pick(kOrnaments);
    look.part.space_above_pct = d.slide(10, 40, 1);
    look.title_page.font_id = d.pick(kFonts);
    look.title_page.title_size_em = d.slide(1.5, 4.5, 0.05);
    look.title_page.case_ = d.pick(kCases);
    look.title_page.space_above_pct = d.slide(10, 40, 1);
    return s;
}

// The settings that tell styles apart, to name a failing one.
inline std::string describe(const PrintStyle& s) {
    std::ostringstream o;
    const Look& l = s.look;
    o << s.page.trim_id << (s.page.bleed ? " bleed" : "") << " margins " << s.page.margins.inside << "/"
      << s.page.margins.outside << "/" << s.page.margins.top << "/" << s.page.margins.bottom << ", body "
      << l.body.font_id << " " << s.body_pt << " pt × " << s.leading << (s.fill_pages ? ", fill pages" : "")
      << ", sink " << s.chapter_sink << ", heading " << l.chapter.font_id << " " << l.chapter.size_em << " em "
      << l.chapter.case_ << " " << l.chapter.align << ", ornament " << l.chapter.ornament << " ×"
      << s.chapter_ornament_scale << " " << l.chapter.ornament_position << ", scene " << l.scene_break.ornament
      << " ×" << s.scene_ornament_scale << ", initial " << l.chapter.drop_cap << " " << l.chapter.drop_cap_lines
      << " " << l.chapter.drop_cap_font_id << ", frame " << s.chapter_frame.style << " " << s.chapter_frame.weight
      << ", part " << l.part.font_id << " " << l.part.size_em << " em " << l.part.ornament << " ×"
      << s.part_ornament_scale << ", title " << l.title_page.font_id << " " << l.title_page.title_size_em
      << " em " << l.title_page.case_;
    return o.str();
}

// ---------------------------------------------------------------------------------------------
// The manuscript

inline Block paragraph(std::string text) {
    Run run;
    run.text = std::move(text);
    Block b;
    b.value = Block::Paragraph{RunList{std::move(run)}, std::nullopt};
    return b;
}

// A title page, a part, three chapters (one opening on a whole quoted word, one with a long heading,
// one whose first paragraph is a quoted word alone) with a scene break each: every kind of opener and
// ornament on a dozen or so pages.
inline Document manuscript(const std::string& title = "Persuasion", const std::string& author = "Jane Austen") {
    static const char* kText[] = {
        "Sir Walter Elliot, of Kellynch Hall, in Somersetshire, was a man who, for his own amusement, never "
        "took up any book but the Baronetage; there he found occupation for an idle hour, and consolation in "
        "a distressed one.",
        "There his faculties were roused into admiration and respect, by contemplating the limited remnant of "
        "the earliest patents; there any unwelcome sensations, arising from domestic affairs, changed naturally "
        "into pity and contempt as he turned over the almost endless creations of the last century.",
        "And there, if every other leaf were powerless, he could read his own history with an interest which "
        "never failed. This was the page at which the favourite volume always opened.",
        "Vanity was the beginning and the end of Sir Walter Elliot's character; vanity of person and of "
        "situation. He had been remarkably handsome in his youth; and, at fifty-four, was still a very fine "
        "man.",
    };
    Document doc;
    doc.title = title;
    doc.author = author;
    auto add = [&](Block::Value v) { doc.blocks.push_back(Block{std::move(v)}); };
    add(Indirect<Block::TitlePage>(Block::TitlePage{title, author}));
    add(Block::PartBreak{"Volume the First"});
    Block::ChapterBreak one;
    one.id = "c1";
    one.heading = "Chapter 1";
    one.subheading = "The Baronetage";
    add(Indirect<Block::ChapterBreak>(one));
    for (int i = 0; i < 6; ++i) doc.blocks.push_back(paragraph(kText[i % 4]));
    add(Block::SceneBreak{"* * *"});
    for (int i = 0; i < 3; ++i) doc.blocks.push_back(paragraph(kText[(i + 1) % 4]));
    Block::ChapterBreak two;
    two.id = "c2";
    two.heading = "Chapter the Second, in Which Mr Shepherd Counsels Retrenchment";
    add(Indirect<Block::ChapterBreak>(two));
    doc.blocks.push_back(paragraph("\u201CI must be allowed to say, Sir Walter, that the gentleman is of a "
                                   "very good family and will make no difficulty about the terms.\u201D"));
    for (int i = 0; i < 4; ++i) doc.blocks.push_back(paragraph(kText[(i + 2) % 4]));
    add(Block::SceneBreak{"* * *"});
    for (int i = 0; i < 2; ++i) doc.blocks.push_back(paragraph(kText[i % 4]));
    // A quoted word alone on the first line, and a scene break before the initial's foot.
    Block::ChapterBreak three;
    three.id = "c3";
    three.heading = "Chapter 3";
    add(Indirect<Block::ChapterBreak>(three));
    doc.blocks.push_back(paragraph("\u201CYes.\u201D"));
    add(Block::SceneBreak{"* * *"});
    for (int i = 0; i < 2; ++i) doc.blocks.push_back(paragraph(kText[(i + 3) % 4]));
    doc.word_count = 1000;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Reading the pages

struct Box {
    double x0 = std::numeric_limits<double>::max(), y0 = std::numeric_limits<double>::max();
    double x1 = std::numeric_limits<double>::lowest(), y1 = std::numeric_limits<double>::lowest();
    bool empty() const { return x0 > x1; }
    void add(double x, double y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    void add(const Box& b) {
        if (!b.empty()) add(b.x0, b.y0), add(b.x1, b.y1);
    }
    double width() const { return x1 - x0; }
};

inline bool crosses(const Box& a, const Box& b, double room = 0) {
    return a.x0 < b.x1 - room && b.x0 < a.x1 - room && a.y0 < b.y1 - room && b.y0 < a.y1 - room;
}

// The ink of one glyph of a run, from the outline of the face the run is set in.
inline Box glyph_ink(const Face& face, std::uint16_t glyph, double pen, double baseline, double size) {
    Box box;
    hb_glyph_extents_t e{};
    if (!hb_font_get_glyph_extents(face.hb_font(), glyph, &e) || e.width == 0 || e.height == 0) return box;
    const double scale = size / double(face.units_per_em());
    box.add(pen + e.x_bearing * scale, baseline - e.y_bearing * scale);
    box.add(pen + (e.x_bearing + e.width) * scale, baseline - (e.y_bearing + e.height) * scale);
    return box;
}

inline Box run_ink(const GlyphRun& r, const FaceSet& faces) {
    const Face& face = face_for(faces, r.style);
    const auto glyphs = r.shaped.glyphs();
    const auto advances = r.shaped.advances();
    Box box;
    double pen = r.x;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        box.add(glyph_ink(face, glyphs[i], pen, r.y, r.size));
        pen += advances[i];
    }
    return box;
}

// The extreme of one coordinate of a cubic between its ends, where its derivative is 0.
inline void cubic_extremes(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) ts.push_back(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    ts.push_back((-b + std::sqrt(disc)) / (2 * a));
    ts.push_back((-b - std::sqrt(disc)) / (2 * a));
}

// The ink of a drawing as placed: its curves' true extremes, not their control points.
inline Box ornament_ink(const OrnamentPlacement& o) {
    Box box;
    PathPoint at{}, start{};
    auto put = [&](double x, double y) { box.add(o.x + x * o.scale, o.y + y * o.scale); };
    for (const PathSegment& s : o.segments) {
        switch (s.kind) {
            case PathSegment::Kind::MoveTo:
                at = start = s.to;
                put(at.x, at.y);
                break;
            case PathSegment::Kind::LineTo:
                at = s.to;
                put(at.x, at.y);
                break;
            case PathSegment::Kind::CubicTo: {
                std::vector<double> ts;
                cubic_extremes(at.x, s.c1.x, s.c2.x, s.to.x, ts);
                cubic_extremes(at.y, s.c1.y, s.c2.y, s.to.y, ts);
                for (double t : ts) {
                    if (!(t > 0 && t < 1)) continue;
                    const double u = 1 - t;
                    auto bez = [&](double p0, double p1, double p2, double p3) {
                        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
                    };
                    put(bez(at.x, s.c1.x, s.c2.x, s.to.x), bez(at.y, s.c1.y, s.c2.y, s.to.y));
                }
                at = s.to;
                put(at.x, at.y);
                break;
            }
            case PathSegment::Kind::Close:
                at = start;
                break;
        }
    }
    return box;
}

inline Box rect_box(const FilledRect& r) {
    Box b;
    b.add(r.x, r.y);
    b.add(r.x + r.width, r.y + r.height);
    return b;
}

// One page as the checks read it.
struct PageView {
    const Page& page;
    const PageNote& note;
    const Section& section;
    std::size_t index = 0;      // in the book
    bool first_of_section = false;
    bool right_hand = true;
    double left = 0;            // of the text block
    double measure = 0;         // W
    Box text_block;
    Box safe;                   // the printer's safe area inside the trim
    bool spine_set_near = false;  // the writer set the inside margin nearer the spine than the safe edge
};

struct Book {
    const BookLayout& layout;
    const FaceSet& faces;
    const PrintStyle& style;
};

struct Fault {
    std::string check;
    std::string text;
};

using Check = std::function<void(const Book&, const PageView&, std::vector<Fault>&)>;

// Half a hundredth of a point: what rounding may leave, far below what print shows.
inline constexpr double kTolerance = 0.005;

inline std::string at_page(const PageView& v) { return "page " + std::to_string(v.index + 1) + ": "; }

inline std::string num(double v) {
    std::ostringstream o;
    o.precision(3);
    o << std::fixed << v;
    return o.str();
}

inline bool is_heading_role(Role r) { return r == Role::Chapter || r == Role::Part || r == Role::Title; }

inline void outside_safe_area(const char* check, const PageView& v, const Box& b, const std::string& what,
                              std::vector<Fault>& out) {
    if (b.empty()) return;
    const double past = std::max({v.safe.x0 - b.x0, b.x1 - v.safe.x1, v.safe.y0 - b.y0, b.y1 - v.safe.y1});
    if (past > kTolerance) out.push_back({check, at_page(v) + what + " runs " + num(past) + " pt past the safe line"});
}

// No heading, title, initial, rule or drawing outside the printer's safe area.
inline void check_safe_area(const Book& book, const PageView& v, std::vector<Fault>& out) {
    for (const GlyphRun& r : v.page.runs)
        if (r.style.role != Role::Body) outside_safe_area("safe area", v, run_ink(r, book.faces), "'" + r.text + "'", out);
    for (const FilledRect& r : v.page.rects) outside_safe_area("safe area", v, rect_box(r), "a rule", out);
    for (const OrnamentPlacement& o : v.page.ornaments) outside_safe_area("safe area", v, ornament_ink(o), "an ornament", out);
}

// No line of the body face (text, subheading, running head, folio) outside the safe area: up and down
// by its ink, across by its advances, as the measure is (a letter's tail may reach a little past its
// advance at the margin). At a spine whose margin the writer set nearer than the safe edge, the text
// may reach that margin.
inline void check_text_safe_area(const Book& book, const PageView& v, std::vector<Fault>& out) {
    PageView text = v;
    if (v.spine_set_near) (v.right_hand ? text.safe.x0 : text.safe.x1) = v.right_hand ? -1e9 : 1e9;
    for (const GlyphRun& r : v.page.runs) {
        if (r.style.role != Role::Body) continue;
        Box box = run_ink(r, book.faces);
        if (box.empty()) continue;
        box.x0 = r.x, box.x1 = r.x + r.width;
        outside_safe_area("text safe area", text, box, "'" + r.text + "'", out);
    }
}

// No glyph or drawing printed across a frame's line (on an opener, every rule is the frame's).
inline void check_frame_lines(const Book& book, const PageView& v, std::vector<Fault>& out) {
    for (const FilledRect& r : v.page.rects) {
        const Box line = rect_box(r);
        for (const GlyphRun& g : v.page.runs)
            if (crosses(run_ink(g, book.faces), line, kTolerance))
                out.push_back({"frame line", at_page(v) + "'" + g.text + "' crosses a frame line"});
        for (const OrnamentPlacement& o : v.page.ornaments)
            if (crosses(ornament_ink(o), line, kTolerance))
                out.push_back({"frame line", at_page(v) + "an ornament crosses a frame line"});
    }
}

// Every ornament within the measure, across and in place.
inline void check_ornament_measure(const Book&, const PageView& v, std::vector<Fault>& out) {
    for (const OrnamentPlacement& o : v.page.ornaments) {
        const Box ink = ornament_ink(o);
        if (ink.empty()) continue;
        const double past = std::max(v.text_block.x0 - ink.x0, ink.x1 - v.text_block.x1);
        if (past > kTolerance)
            out.push_back({"ornament measure", at_page(v) + "an ornament " + num(ink.width()) + " pt wide leaves the " +
                                                   num(v.measure) + " pt measure by " + num(past) + " pt"});
    }
}

// Headings, parts and titles set within the measure by their ink, as every line of text is.
inline void check_heading_measure(const Book& book, const PageView& v, std::vector<Fault>& out) {
    for (const GlyphRun& r : v.page.runs) {
        if (!is_heading_role(r.style.role)) continue;
        const Box ink = run_ink(r, book.faces);
        if (ink.empty()) continue;
        const double past = std::max(v.text_block.x0 - ink.x0, ink.x1 - v.text_block.x1);
        if (past > kTolerance)
            out.push_back({"heading measure", at_page(v) + "'" + r.text + "' leaves the measure by " + num(past) + " pt"});
    }
}

// Checks of the openers' text, as the opener tests read it.
inline void report(const char* check, const PageView& v, const std::vector<std::string>& found,
                   std::vector<Fault>& out) {
    for (const std::string& f : found) out.push_back({check, at_page(v) + f});
}
// A heading keeps body text below it on its page.
inline void check_heading_has_text(const Book&, const PageView& v, std::vector<Fault>& out) {
    std::vector<std::string> found;
    testing::heading_without_text(v.page, v.text_block.y1, found);
    report("heading has text", v, found, out);
}
// An initial's top on the first line's cap height and its baseline on its last spanned line's.
inline void check_initial_on_its_lines(const Book& book, const PageView& v, std::vector<Fault>& out) {
    std::vector<std::string> found;
    testing::initial_off_its_lines(v.page, book.faces, v.section.style, v.text_block.y1, found);
    report("initial on its lines", v, found, out);
}
// Nothing but body lines beside an initial: from its top to its foot no ornament or picture crosses
// the measure, and no text stands in the initial's own column.
inline void check_initial_column_clear(const Book& book, const PageView& v, std::vector<Fault>& out) {
    for (const GlyphRun& initial : v.page.runs) {
        if (initial.style.role != Role::Initial) continue;
        if (v.section.style.look.chapter.drop_cap != "sunken") continue;
        Box band;
        band.add(v.text_block.x0, initial.y - cap_height_ratio(book.faces, Role::Initial) * initial.size);
        band.add(v.text_block.x1, initial.y);
        Box column = band;
        column.x0 = initial.x;
        column.x1 = initial.x + initial.width;
        for (const OrnamentPlacement& o : v.page.ornaments)
            if (crosses(ornament_ink(o), band, kTolerance))
                out.push_back({"initial column clear", at_page(v) + "an ornament beside initial '" + initial.text + "'"});
        for (const PicturePlacement& p : v.page.pictures) {
            Box box;
            box.add(p.x, p.y);
            box.add(p.x + p.width, p.y + p.height);
            if (crosses(box, band, kTolerance))
                out.push_back({"initial column clear", at_page(v) + "a picture beside initial '" + initial.text + "'"});
        }
        for (const GlyphRun& r : v.page.runs)
            if (&r != &initial && r.style.role != Role::Initial && crosses(run_ink(r, book.faces), column, kTolerance))
                out.push_back({"initial column clear", at_page(v) + "'" + r.text + "' in the column of initial '" +
                                                           initial.text + "'"});
    }
}
// A page that fills its depth spreads the room over its line gaps evenly: every gap between two lines
// of one paragraph (the second starting where the first does, so neither indented nor centred) is as
// wide as every other such gap, within half a point, those beside an initial included. Without an indent a
// paragraph's first line cannot be told from its others, so only styles with one are read.
inline void check_fill_spread(const Book&, const PageView& v, std::vector<Fault>& out) {
    const PrintStyle& style = v.section.style;
    if (!style.fill_pages || !(style.indent_em > 0)) return;
    std::map<double, double> lines;  // baseline → left edge
    for (const GlyphRun& r : v.page.runs) {
        // The running head and the folio stand outside the text block.
        if (r.style.role != Role::Body || r.y < v.text_block.y0 || r.y > v.text_block.y1 + 0.01) continue;
        auto [at, added] = lines.emplace(r.y, r.x);
        if (!added) at->second = std::min(at->second, r.x);
    }
    // An opener's subheading is set in the body face, a line of its own above the text.
    const bool opener = std::any_of(v.page.runs.begin(), v.page.runs.end(),
                                    [](const GlyphRun& r) { return is_heading_role(r.style.role); });
    if (opener && !lines.empty()) lines.erase(lines.begin());
    double least = std::numeric_limits<double>::max(), most = 0;
    for (auto at = lines.begin(); at != lines.end() && std::next(at) != lines.end(); ++at) {
        const auto next = std::next(at);
        if (std::fabs(next->second - at->second) > kTolerance) continue;
        // Lines with a drawing, a picture or a heading between them belong to different blocks.
        const double y0 = at->first, y1 = next->first;
        const bool parted =
            std::any_of(v.page.ornaments.begin(), v.page.ornaments.end(),
                        [&](const OrnamentPlacement& o) { const Box b = ornament_ink(o); return b.y1 > y0 && b.y0 < y1; }) ||
            std::any_of(v.page.pictures.begin(), v.page.pictures.end(),
                        [&](const PicturePlacement& p) { return p.y + p.height > y0 && p.y < y1; }) ||
            std::any_of(v.page.runs.begin(), v.page.runs.end(), [&](const GlyphRun& r) {
                return r.style.role != Role::Body && r.style.role != Role::Initial && r.y > y0 && r.y < y1;
            });
        if (parted) continue;
        const double gap = y1 - y0;
        least = std::min(least, gap);
        most = std::max(most, gap);
    }
    if (most > least + 0.5)
        out.push_back({"fill spread", at_page(v) + "lines of a paragraph " + num(most) + " pt apart, others " +
                                          num(least) + " pt"});
}
// Every word space of a line kept between the words it parts.
inline void check_word_spaces(const Book& book, const PageView& v, std::vector<Fault>& out) {
    std::vector<std::string> found;
    testing::word_space_lost(v.page, book.faces, v.section.style, found);
    report("word spaces", v, found, out);
}

struct NamedCheck {
    const char* name;
    Check check;
};

// Every check, by the name its faults carry.
inline std::vector<NamedCheck> all_checks() {
    return {
        {"safe area", check_safe_area},
        {"text safe area", check_text_safe_area},
        {"frame line", check_frame_lines},
        {"ornament measure", check_ornament_measure},
        {"heading measure", check_heading_measure},
        {"heading has text", check_heading_has_text},
        {"initial on its lines", check_initial_on_its_lines},
        {"initial column clear", check_initial_column_clear},
        {"fill spread", check_fill_spread},
        {"word spaces", check_word_spaces},
    };
}

struct Swept {
    std::vector<Fault> faults;
    std::size_t pages = 0;
};

// Lays the manuscript out in the style as the entries do (faces, drawings and both gutter passes)
// and checks every page.
inline Result<Swept> check_style(const Document& document, const PrintStyle& style,
                                 const std::filesystem::path& resources) {
    auto inputs = load_layout_inputs(document, style, resources, std::nullopt);
    if (!inputs) return Error{inputs.error()};
    auto laid = gutter_layout(document, style, inputs->faces, inputs->ornaments, inputs->pictures);
    if (!laid) return Error{laid.error()};
    const BookLayout& layout = laid->book;
    const PageGeometry& g = layout.geometry;
    const Book book{layout, inputs->faces, style};
    const double safe = safe_edge(g), head = bleed_top(g), bleed = g.width - g.trim_width;
    const double w = g.width - g.inside - g.outside;
    const auto checks = all_checks();
    Swept swept;
    swept.pages = layout.composition.pages.size();
    for (std::size_t i = 0; i < layout.composition.pages.size(); ++i) {
        const PageNote& note = layout.composition.notes[i];
        PageView v{layout.composition.pages[i], note, layout.sections.at(note.section), i, false, true, 0, 0, {}, {}, false};
        v.first_of_section = i == 0 || layout.composition.notes[i - 1].section != note.section;
        v.right_hand = i % 2 == 0;
        v.left = v.right_hand ? g.inside : g.outside;
        v.measure = w;
        v.text_block.add(v.left, g.top);
        v.text_block.add(v.left + w, g.height - g.bottom);
        // The bleed lies beyond the outer edge of the trim: right of a right-hand page, left of a left-hand
        // one. At the spine the text block may stand nearer than the safe edge where the writer set an
        // inside margin that small (the setup warns of it); nothing else may.
        const double spine = std::min(safe, g.inside);
        v.spine_set_near = g.inside < safe;
        const double trim_left = v.right_hand ? 0 : bleed;
        v.safe.add(trim_left + (v.right_hand ? spine : safe), head + safe);
        v.safe.add(trim_left + g.trim_width - (v.right_hand ? safe : spine), g.height - head - safe);
        for (const NamedCheck& c : checks) c.check(book, v, swept.faults);
    }
    // Every initial of the book has one size, whatever quotation marks it carries; where pages are
    // filled, each is sized to its lines as they stand.
    std::optional<double> initial_size;
    for (const Page& page : layout.composition.pages)
        for (const GlyphRun& r : page.runs) {
            if (r.style.role != Role::Initial || style.fill_pages) continue;
            if (!initial_size) initial_size = r.size;
            if (std::fabs(r.size - *initial_size) > kTolerance)
                swept.faults.push_back({"initials one size", "initial '" + r.text + "' at " + num(r.size) +
                                                                 " pt, another at " + num(*initial_size) + " pt"});
        }
    return swept;
}

}  // namespace typeset::sweep
