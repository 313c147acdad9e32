// Chapter openers whose pieces never print on one another: chapter art, the heading and its frame,
// the ornament, a frame around the text block, the folio and the first lines of text, laid out from a
// short fixture book in every combination the print setup offers.
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <sstream>

#include "layout/book.hh"
#include "layout/frames.hh"
#include "layout/running_heads.hh"
#include "layout_support.hh"
#include "tool_support.hh"
#include "typeset/book.h"

namespace typeset {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/layout/" + name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The text (and initials, parts and titles) in one family, chapter headings in another.
// The initial in the text's family unless another is named.
FaceSet faces_of(const std::string& text, const std::string& heading, double body, const std::string& initial = "") {
    FaceSet faces(body);
    const std::string dir = std::string(TS_RESOURCES) + "/fonts/";
    for (Role role : {Role::Body, Role::Initial, Role::Chapter, Role::Part, Role::Title}) {
        for (bool bold : {false, true}) {
            for (bool italic : {false, true}) {
                const Style style{bold, italic, role};
                const std::string& family = role == Role::Chapter                      ? heading
                                            : role == Role::Initial && !initial.empty() ? initial
                                                                                        : text;
                add_face(faces, style, testing::read_bytes(dir + font_file_name(family, style)));
            }
        }
    }
    return faces;
}

enum class Kind { Art, Heading, Ornament, Frame, Folio, Text };

const char* kind_name(Kind k) {
    static const char* names[] = {"art", "heading", "ornament", "frame", "folio", "text"};
    return names[int(k)];
}

// One thing printed on a page, by the box its ink takes.
// Reads a combination's number digit by digit, each digit choosing from one list.
struct Digits {
    std::size_t rest;
    template <typename List>
    auto operator()(const List& list) {
        const auto chosen = list[rest % std::size(list)];
        rest /= std::size(list);
        return chosen;
    }
};

struct Piece {
    Kind kind;
    double x0, y0, x1, y1;
    std::string what;
};

struct Box {
    double x0, y0, x1, y1;
};

// The box the glyphs of a run ink, read from the outlines of the face the run is set in; nothing for
// a run that inks nothing, as a space.
std::optional<Box> ink_of(const GlyphRun& r, const FaceSet& faces) {
    const Face& face = face_for(faces, r.style);
    const double scale = r.size / double(face.units_per_em());
    const auto glyphs = r.shaped.glyphs();
    const auto advances = r.shaped.advances();
    std::optional<Box> box;
    double pen = r.x;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        hb_glyph_extents_t e{};
        if (hb_font_get_glyph_extents(face.hb_font(), glyphs[i], &e) && e.width != 0 && e.height != 0) {
            const Box g{pen + e.x_bearing * scale, r.y - e.y_bearing * scale, pen + (e.x_bearing + e.width) * scale,
                        r.y - (e.y_bearing + e.height) * scale};
            box = box ? Box{std::min(box->x0, g.x0), std::min(box->y0, g.y0), std::max(box->x1, g.x1),
                            std::max(box->y1, g.y1)}
                      : g;
        }
        pen += advances[i];
    }
    return box;
}

bool overlap(const Piece& a, const Piece& b, double room = 0) {
    return a.x0 < b.x1 + room && b.x0 < a.x1 + room && a.y0 < b.y1 + room && b.y0 < a.y1 + room;
}

// The distance between two boxes; 0 when they touch or overlap.
double distance(const Piece& a, const Piece& b) {
    const double dx = std::max({0.0, a.x0 - b.x1, b.x0 - a.x1});
    const double dy = std::max({0.0, a.y0 - b.y1, b.y0 - a.y1});
    return std::hypot(dx, dy);
}

struct Opener {
    Page page;
    PageGeometry geometry;
    bool right_hand = true;
    bool art_behind = false;   // full-page art, on which everything is printed on purpose
    bool text_here = false;    // the first lines of text are on the opener's page
    double body = 11;
    BookLayout book;           // the whole book the opener is part of
    std::size_t at = 0;        // the opener's page in it
    double lowest_baseline = -1;  // of the text's lines, an initial's included
    std::vector<Piece> pieces;
};

class OpenerCollisions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        faces_ = new FaceSet(testing::garamond());
        patterns_ = new Hyphenator(Hyphenator::english());
        document_ = new Document(parse_document(fixture("opener-book.json")).value());
        base_ = new PrintStyle(parse_print_style(fixture("opener-style.json")).value());
        PrintStyle all = *base_;
        std::vector<std::string> warnings;
        ornaments_ = new OrnamentSet(load_drawings(all, TS_RESOURCES, std::nullopt, warnings));
        // The bands come with the catalogue; the style names the one it draws.
        all.look.chapter.ornament = "classicBand";
        for (auto& [name, drawing] : load_drawings(all, TS_RESOURCES, std::nullopt, warnings))
            ornaments_->emplace(name, drawing);
    }
    static void TearDownTestSuite() {
        delete faces_;
        delete patterns_;
        delete document_;
        delete base_;
        delete ornaments_;
    }

    PrintStyle style() const { return *base_; }

    // The first chapter's opening page, cut into the pieces printed on it; `faces` when the style's
    // body size or heading face is not the fixture's.
    Opener lay(const PrintStyle& style, const Document* document = nullptr, FaceSet* faces = nullptr) const {
        const PictureSizes pictures{{"art.png", {1200, 600}}};
        const Document& book_document = document ? *document : *document_;
        FaceSet& book_faces = faces ? *faces : *faces_;
        BookLayout book = book_layout(book_document, style, book_faces, *patterns_, 24, *ornaments_, pictures).value();
        const auto& notes = book.composition.notes;
        std::size_t at = 0;
        while (at < notes.size() &&
               (notes[at].inserted || notes[at].contents ||
                !std::holds_alternative<SectionHead::Chapter>(book.sections.at(notes[at].section).head.value)))
            ++at;
        EXPECT_LT(at, notes.size());
        Opener o;
        o.page = book.composition.pages.at(at);
        o.geometry = book.geometry;
        o.right_hand = at % 2 == 0;
        o.art_behind = style.chapter_art.placement == "fullPage";
        o.body = style.body_pt;
        o.book = std::move(book);
        o.at = at;
        for (const GlyphRun& r : o.page.runs) {
            Kind kind = Kind::Text;
            if (r.style.role == Role::Chapter) kind = Kind::Heading;
            else if (r.style.role == Role::Body && r.style.italic && std::abs(r.size - 1.1 * o.body) < 1e-9)
                kind = Kind::Heading;  // the subheading
            else if (r.style.role == Role::Body && std::abs(r.size - 0.9 * o.body) < 1e-9)
                kind = Kind::Folio;
            if (kind == Kind::Text) {
                o.text_here = true;
                o.lowest_baseline = std::max(o.lowest_baseline, r.y);
            }
            // Lines of text and headings are measured across by their advances, as the text block is: a
            // letter's tail may reach a little past the last advance, and a heading run's width ends with
            // the tracking after its last letter. Up and down, and for initials all round, the ink counts.
            if (auto ink = ink_of(r, book_faces)) {
                if (r.style.role != Role::Initial) {
                    const double tracking = r.style.role == Role::Chapter ? 0.08 * r.size : 0;
                    ink->x0 = r.x;
                    ink->x1 = r.x + r.width - tracking;
                }
                o.pieces.push_back(Piece{kind, ink->x0, ink->y0, ink->x1, ink->y1, r.text});
            }
        }
        for (const FilledRect& r : o.page.rects)
            o.pieces.push_back(Piece{Kind::Frame, r.x, r.y, r.x + r.width, r.y + r.height, "rule"});
        for (const PicturePlacement& p : o.page.pictures)
            o.pieces.push_back(Piece{Kind::Art, p.x, p.y, p.x + p.width, p.y + p.height, p.name});
        for (const OrnamentPlacement& orn : o.page.ornaments) {
            Piece p{Kind::Ornament, std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(), "ornament"};
            for (const PathSegment& s : orn.segments) {
                for (const PathPoint& pt : {s.c1, s.c2, s.to}) {
                    if (s.kind != PathSegment::Kind::CubicTo && &pt != &s.to) continue;
                    p.x0 = std::min(p.x0, orn.x + pt.x * orn.scale);
                    p.x1 = std::max(p.x1, orn.x + pt.x * orn.scale);
                    p.y0 = std::min(p.y0, orn.y + pt.y * orn.scale);
                    p.y1 = std::max(p.y1, orn.y + pt.y * orn.scale);
                }
            }
            if (p.x0 <= p.x1) o.pieces.push_back(p);
        }
        return o;
    }

    // Every pair of pieces of different kinds that print on one another, and every piece outside
    // the safe area or below the text block where only the folio may stand.
    static std::vector<std::string> faults(const Opener& o) {
        std::vector<std::string> out;
        const PageGeometry& g = o.geometry;
        const double safe = safe_edge(g), head = bleed_top(g), bleed = g.width - g.trim_width;
        const double left = o.right_hand ? safe : bleed + safe;
        const double right = o.right_hand ? g.trim_width - safe : g.width - safe;
        const double tolerance = 1e-6;
        for (std::size_t i = 0; i < o.pieces.size(); ++i) {
            const Piece& a = o.pieces[i];
            if (a.kind == Kind::Art) continue;  // art that bleeds leaves the safe area on purpose
            if (a.x0 < left - tolerance || a.x1 > right + tolerance || a.y0 < head + safe - tolerance ||
                a.y1 > g.height - head - safe + tolerance)
                out.push_back(std::string(kind_name(a.kind)) + " '" + a.what + "' leaves the safe area");
            if ((a.kind == Kind::Heading || a.kind == Kind::Ornament) && a.y1 > g.height - g.bottom + tolerance)
                out.push_back(std::string(kind_name(a.kind)) + " '" + a.what + "' runs past the text block");
        }
        if (o.lowest_baseline > g.height - g.bottom + tolerance)
            out.push_back("a line stands " + std::to_string(o.lowest_baseline - (g.height - g.bottom)) +
                          " below the text block");
        for (std::size_t i = 0; i < o.pieces.size(); ++i) {
            for (std::size_t j = i + 1; j < o.pieces.size(); ++j) {
                const Piece& a = o.pieces[i];
                const Piece& b = o.pieces[j];
                if (a.kind == b.kind) continue;
                if (o.art_behind && (a.kind == Kind::Art || b.kind == Kind::Art)) continue;
                if (overlap(a, b))
                    out.push_back(std::string(kind_name(a.kind)) + " '" + a.what + "' on " + kind_name(b.kind) +
                                  " '" + b.what + "'");
            }
        }
        return out;
    }

    // The first chapter's opening against its text block, read from each glyph's ink on the opener's
    // page and the two after it: no line below the block, the initial wholly inside it, and the
    // `beside` lines an initial spans on the initial's own page.
    static std::vector<std::string> opening_faults(const Opener& o, const FaceSet& faces, std::size_t beside) {
        std::vector<std::string> out;
        const PageGeometry& g = o.geometry;
        const double w = g.width - g.inside - g.outside, bottom = g.height - g.bottom, tolerance = 1e-6;
        const auto& notes = o.book.composition.notes;
        bool initial_seen = false;
        for (std::size_t p = o.at; p < notes.size() && p < o.at + 3 && notes[p].section == notes[o.at].section; ++p) {
            const Page& page = o.book.composition.pages[p];
            const double left = p % 2 == 0 ? g.inside : g.outside;
            const std::string where = "page " + std::to_string(p - o.at) + ": ";
            std::vector<double> baselines;
            const GlyphRun* initial = nullptr;
            double first_line = 0;
            for (std::size_t i = 0; i < page.runs.size(); ++i) {
                const GlyphRun& r = page.runs[i];
                const bool is_initial = r.style.role == Role::Initial;
                if (!is_initial && !(r.style.role == Role::Body && std::abs(r.size - o.body) < 1e-9)) continue;
                if (r.y > bottom + tolerance)
                    out.push_back(where + "'" + r.text + "' stands " + std::to_string(r.y - bottom) +
                                  " below the text block");
                if (!is_initial) {
                    if (std::find(baselines.begin(), baselines.end(), r.y) == baselines.end()) baselines.push_back(r.y);
                    continue;
                }
                initial = &r;
                first_line = i + 1 < page.runs.size() ? page.runs[i + 1].y : r.y;
                const auto ink = ink_of(r, faces);
                if (ink && (ink->x0 < left - tolerance || ink->x1 > left + w + tolerance || ink->y0 < g.top - tolerance))
                    out.push_back(where + "the initial '" + r.text + "' crosses the text block");
            }
            if (!initial) continue;
            initial_seen = true;
            const auto by_it = std::count_if(baselines.begin(), baselines.end(), [&](double y) {
                return y >= first_line - tolerance && y <= initial->y + tolerance;
            });
            if (std::size_t(by_it) < beside)
                out.push_back(where + "the initial has " + std::to_string(by_it) + " of its " + std::to_string(beside) +
                              " lines beside it");
        }
        if (beside > 0 && !initial_seen) out.push_back("no initial");
        return out;
    }

    static std::string joined(const std::vector<std::string>& list) {
        std::string s;
        for (std::size_t i = 0; i < list.size(); i += std::max<std::size_t>(1, list.size() / 12)) s += list[i] + "; ";
        return s;
    }

    static const Piece* first_of(const Opener& o, Kind kind) {
        for (const Piece& p : o.pieces)
            if (p.kind == kind) return &p;
        return nullptr;
    }

    static double lowest(const Opener& o, Kind kind) {
        double y = -1;
        for (const Piece& p : o.pieces)
            if (p.kind == kind) y = std::max(y, p.y1);
        return y;
    }

    static FaceSet* faces_;
    static Hyphenator* patterns_;
    static Document* document_;
    static PrintStyle* base_;
    static OrnamentSet* ornaments_;
};

FaceSet* OpenerCollisions::faces_ = nullptr;
Hyphenator* OpenerCollisions::patterns_ = nullptr;
Document* OpenerCollisions::document_ = nullptr;
PrintStyle* OpenerCollisions::base_ = nullptr;
OrnamentSet* OpenerCollisions::ornaments_ = nullptr;

// The plain style: nothing collides, and the heading stands at the sink as the style sets it.
TEST_F(OpenerCollisions, PlainOpenerKeepsItsPlace) {
    const Opener o = lay(style());
    EXPECT_EQ(joined(faults(o)), "");
    const Piece* heading = first_of(o, Kind::Heading);
    ASSERT_TRUE(heading);
    const double sink_y = o.geometry.top + 0.22 * (o.geometry.height - o.geometry.top - o.geometry.bottom);
    EXPECT_NEAR(o.page.runs.at(0).y, sink_y + cap_height_ratio(*faces_) * 1.67 * 11, 1e-9);
    EXPECT_TRUE(o.text_here);
}

// Banner art reaching past the sink: the heading starts the opener gap below it. A banner that
// bleeds also pushes a frame's top below it, and a folio at the head that it would cover goes to
// the foot.
TEST_F(OpenerCollisions, HeadingStartsBelowBannerArt) {
    for (const char* placement : {"banner", "bannerBleed", "mark"}) {
        PrintStyle s = style();
        s.chapter_sink = 0;
        s.chapter_art = ChapterArt{"art.png", placement};
        s.page.bleed = std::string(placement) == "bannerBleed";
        s.folio = "top-outside";
        const Opener o = lay(s);
        EXPECT_EQ(joined(faults(o)), "") << placement;
        const Piece* art = first_of(o, Kind::Art);
        ASSERT_TRUE(art);
        const double heading_top = o.page.runs.at(0).y - cap_height_ratio(*faces_) * 1.67 * 11;
        EXPECT_NEAR(heading_top, art->y1 + 2 * 11, 1e-9) << placement;
        const Piece* folio = first_of(o, Kind::Folio);
        ASSERT_TRUE(folio) << placement;
        // Only the bleeding banner covers the head line; the others leave the folio there. Dropped to
        // the foot, it stands centred under the text block.
        const bool at_foot = folio->y0 > o.geometry.height - o.geometry.bottom;
        EXPECT_EQ(at_foot, std::string(placement) == "bannerBleed") << placement;
        const double left = o.right_hand ? o.geometry.inside : o.geometry.outside;
        const double w = o.geometry.width - o.geometry.inside - o.geometry.outside;
        if (at_foot) {
            EXPECT_NEAR((folio->x0 + folio->x1) / 2, left + w / 2, 1e-9) << placement;
        }
    }
    for (const char* frame : {"headBox", "headDouble", "frame", "frameDouble", "cornersStepped"}) {
        PrintStyle s = style();
        s.chapter_art = ChapterArt{"art.png", "bannerBleed"};
        s.page.bleed = true;
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.look.chapter.opener_gap_em = 0.5;
        const Opener o = lay(s);
        EXPECT_EQ(joined(faults(o)), "") << frame;
        // The frame is drawn below the art, never on it.
        const Piece* art = first_of(o, Kind::Art);
        ASSERT_TRUE(art);
        for (const Piece& p : o.pieces)
            if (p.kind == Kind::Frame) {
                EXPECT_GT(p.y0, art->y1) << frame;
            }
    }
}

// A flush-left heading in a head box: the box starts at the text block's left edge and holds the
// heading with room on both sides; the band ornament stands clear below the box.
TEST_F(OpenerCollisions, HeadBoxFollowsAFlushLeftHeading) {
    for (const char* frame : {"headBox", "headDouble", "headRules", "headDotted", "headCorners"}) {
        PrintStyle s = style();
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.look.chapter.align = "left";
        s.look.chapter.ornament = "classicBand";
        s.look.chapter.opener_gap_em = 0.5;
        const Opener o = lay(s);
        EXPECT_EQ(joined(faults(o)), "") << frame;
        double rules_left = std::numeric_limits<double>::max();
        for (const Piece& p : o.pieces)
            if (p.kind == Kind::Frame) rules_left = std::min(rules_left, p.x0);
        const double left = o.right_hand ? o.geometry.inside : o.geometry.outside;
        EXPECT_GE(rules_left, left - 3.5 - 1.32 - 1e-9) << frame;  // the double box's outer line at most
        EXPECT_LT(rules_left, left + 1) << frame;
        const Piece* heading = first_of(o, Kind::Heading);
        ASSERT_TRUE(heading);
        EXPECT_GT(heading->x0, left + 11) << frame;  // inside the box, not on its left line
        const Piece* ornament = first_of(o, Kind::Ornament);
        ASSERT_TRUE(ornament) << frame;
        EXPECT_GE(ornament->y0, lowest(o, Kind::Frame) + 0.5 * 11 - 1e-9) << frame;
    }
}

// A heading of four body sizes that wraps to six lines, sunk 45%: the sink gives way first, then
// the heading, and the opener ends inside the text block with text below it. A heading that cannot
// leave room for text even at the body size stands alone, and the text begins on the next page.
TEST_F(OpenerCollisions, TallOpenerShrinksToThePage) {
    const std::string six_lines = "The Extraordinary and Unforeseeable Consequences of a Long Walk Home in the Rain";
    auto retitled = [&](const std::string& heading, const std::string& subheading) {
        Document d = *document_;
        for (Block& b : d.blocks) {
            if (auto* c = block_as<Block::ChapterBreak>(b)) {
                c->heading = heading;
                c->subheading = subheading;
            }
        }
        return d;
    };
    const Document tall = retitled(six_lines, "");
    for (const char* frame : {"none", "cornersBracket", "headBox", "headDouble"}) {
        PrintStyle s = style();
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.chapter_sink = 45;
        s.look.chapter.size_em = 4;
        const Opener o = lay(s, &tall);
        // The heading's line count at its own size, as the style asks for it.
        const double w = o.geometry.width - o.geometry.inside - o.geometry.outside;
        EXPECT_GE(wrap_heading(six_lines, "smallcaps", 44, Role::Chapter, *faces_, w).lines.size(), 6u);
        EXPECT_EQ(joined(faults(o)), "") << frame;
        EXPECT_TRUE(o.text_here) << frame;
        const Piece* ornament = first_of(o, Kind::Ornament);
        ASSERT_TRUE(ornament) << frame;
        EXPECT_LT(ornament->y1, o.geometry.height - o.geometry.bottom) << frame;
    }
    std::string endless = six_lines;
    for (int i = 0; i < 14; ++i) endless += " " + six_lines;
    const Document taller = retitled(endless, six_lines);
    for (const char* frame : {"none", "frameDouble", "headDouble"}) {
        PrintStyle s = style();
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.chapter_sink = 45;
        s.look.chapter.size_em = 4;
        s.look.chapter.case_ = "upper";
        const Opener o = lay(s, &taller);
        EXPECT_EQ(joined(faults(o)), "") << frame;
        EXPECT_FALSE(o.text_here) << frame;
    }
}

// A folio at the head with a frame around the text block: the frame opens or steps aside for it.
TEST_F(OpenerCollisions, FolioAtTheHeadKeepsClearOfTheFrame) {
    for (const char* frame : {"frame", "frameDouble", "frameDotted", "cornersBracket", "cornersStepped",
                              "cornersWedge"}) {
        for (bool bleed : {false, true}) {
            PrintStyle s = style();
            s.chapter_frame = ChapterFrame{frame, 0.6, ""};
            s.folio = "top-outside";
            s.page.bleed = bleed;
            const Opener o = lay(s);
            ASSERT_TRUE(first_of(o, Kind::Folio)) << frame;
            EXPECT_EQ(joined(faults(o)), "") << frame << (bleed ? " with bleed" : "");
            // The folio keeps more than half its size clear of every piece of the frame.
            for (const Piece& p : o.pieces)
                if (p.kind == Kind::Frame) {
                    EXPECT_GE(distance(p, *first_of(o, Kind::Folio)), 0.5 * 0.9 * 11) << frame;
                }
        }
    }
}

// Text keeps half a body size clear of every line of a frame around the text block, even with the
// narrowest margins the print setup offers.
TEST_F(OpenerCollisions, TextKeepsClearOfFrameLines) {
    for (const char* frame : {"frame", "frameDouble", "frameDotted", "cornersStepped", "cornersWedge"}) {
        for (double margin : {0.25, 0.5, 1.0}) {
            PrintStyle s = style();
            s.chapter_frame = ChapterFrame{frame, 0.6, ""};
            s.page.margins = Margins{margin, margin, margin, margin};
            s.chapter_sink = 0;
            s.look.chapter.align = "left";
            const Opener o = lay(s);
            EXPECT_EQ(joined(faults(o)), "") << frame << " " << margin;
            double nearest = std::numeric_limits<double>::max();
            std::string pair;
            for (const Piece& t : o.pieces) {
                if (t.kind != Kind::Text && t.kind != Kind::Heading) continue;
                for (const Piece& r : o.pieces) {
                    if (r.kind != Kind::Frame || distance(t, r) >= nearest) continue;
                    nearest = distance(t, r);
                    pair = "'" + t.what + "' at " + std::to_string(t.x0) + "," + std::to_string(t.y0) +
                           " and a rule at " + std::to_string(r.x0) + "," + std::to_string(r.y0);
                }
            }
            EXPECT_GE(nearest, 0.5 * 11 - 1e-9) << frame << " " << margin << ": " << pair;
        }
    }
}

// Every placement of chapter art, every frame, flush-left and centred headings, three sinks and
// every folio place: no piece of the opener's page prints on another (but on full-page art, which
// lies under everything on purpose), and none leaves the safe area.
TEST_F(OpenerCollisions, SweepOfEveryCombination) {
    const char* arts[] = {"none", "mark", "banner", "bannerBleed", "fullPage"};
    const char* frames[] = {"none",    "frame",      "frameDouble", "frameDotted", "cornersStepped", "cornersBracket",
                            "cornersWedge", "headBox", "headDouble", "headRules",  "headDotted",     "headCorners"};
    const char* aligns[] = {"left", "center"};
    const double sinks[] = {0, 22, 45};
    const char* folios[] = {"bottom-center", "bottom-outside", "top-outside"};
    // The opening page of the first chapter is all that is looked at, so the book stops after it.
    Document short_book = *document_;
    short_book.blocks.resize(5);
    const char* positions[] = {"below", "above"};
    std::size_t openers = 0;
    std::vector<std::string> all;
    // Every combination, counted through as one number read digit by digit.
    const std::size_t count = std::size(arts) * std::size(frames) * std::size(aligns) * std::size(sinks) *
                              std::size(folios) * std::size(positions);
    for (std::size_t n = 0; n < count; ++n) {
        Digits pick{n};
        const char* art = pick(arts);
        const char* frame = pick(frames);
        const char* align = pick(aligns);
        const double sink = pick(sinks);
        const char* folio = pick(folios);
        const char* position = pick(positions);
        PrintStyle s = style();
        s.chapter_art = ChapterArt{"art.png", art};
        s.page.bleed = std::string(art) == "bannerBleed" || std::string(art) == "fullPage";
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.look.chapter.align = align;
        s.chapter_sink = sink;
        s.folio = folio;
        s.look.chapter.ornament_position = position;
        ++openers;
        for (const std::string& f : faults(lay(s, &short_book)))
            all.push_back(std::string(art) + "/" + frame + "/" + align + "/" + std::to_string(int(sink)) + "/" +
                          folio + "/" + position + ": " + f);
    }
    EXPECT_EQ(openers, 5u * 12 * 2 * 3 * 3 * 2);

    // The same with a heading of four body sizes that wraps to six lines, sunk as far as it goes.
    for (Block& b : short_book.blocks)
        if (auto* c = block_as<Block::ChapterBreak>(b))
            c->heading = "The Extraordinary and Unforeseeable Consequences of a Long Walk Home in the Rain";
    for (const char* art : arts) {
        for (const char* frame : frames) {
            for (const char* align : aligns) {
                PrintStyle s = style();
                s.chapter_art = ChapterArt{"art.png", art};
                s.page.bleed = std::string(art) == "bannerBleed" || std::string(art) == "fullPage";
                s.chapter_frame = ChapterFrame{frame, 0.6, ""};
                s.look.chapter.align = align;
                s.look.chapter.size_em = 4;
                s.chapter_sink = 45;
                s.folio = "top-outside";
                for (const std::string& f : faults(lay(s, &short_book)))
                    all.push_back(std::string("tall ") + art + "/" + frame + "/" + align + ": " + f);
            }
        }
    }
    EXPECT_EQ(all.size(), 0u) << joined(all);
}

// Bleed, headings in other faces than the body's, body sizes from 9 to 14, initials of two to six
// lines and every folio place, with frames, art and sinks turned through: no line below the text
// block, nothing outside the safe area and nothing printed on a frame's line.
TEST_F(OpenerCollisions, SweepOfFacesSizesAndInitials) {
    const char* heading_faces[] = {"garamond", "oswald", "cinzel"};
    const double bodies[] = {9, 10, 11, 12, 13, 14};
    const std::uint64_t initials[] = {2, 3, 4, 5, 6};
    const char* folios[] = {"bottom-center", "bottom-outside", "top-outside"};
    const char* frames[] = {"none", "frameDouble", "headBox", "cornersStepped", "headRules", "frame", "cornersBracket"};
    const char* arts[] = {"none", "banner", "mark"};
    const double sinks[] = {22, 45, 0};
    const char* aligns[] = {"center", "left"};
    const char* trims[] = {"5x8", "6x9", "5.5x8.5"};
    Document short_book = *document_;
    short_book.blocks.resize(5);

    const char* body_faces[] = {"garamond", "baskerville", "literata"};
    // One face set for each body face, heading face and body size.
    std::map<std::tuple<std::string, std::string, double>, FaceSet> face_sets;
    auto faces_for = [&](const std::string& text, const std::string& heading, double body) -> FaceSet& {
        auto key = std::make_tuple(text, heading, body);
        auto found = face_sets.find(key);
        if (found != face_sets.end()) return found->second;
        return face_sets.emplace(key, faces_of(text, heading, body)).first->second;
    };

    std::vector<std::string> all;
    const std::size_t count = std::size(heading_faces) * std::size(bodies) * std::size(initials) * std::size(folios) * 2;
    for (std::size_t n = 0; n < count; ++n) {
        Digits pick{n};
        const char* heading = pick(heading_faces);
        const double body = pick(bodies);
        const std::uint64_t lines = pick(initials);
        const char* folio = pick(folios);
        const bool bleed = pick.rest % 2 == 1;
        // The rest turn through at their own pace, so each meets every face, size and initial.
        const char* frame = frames[n % std::size(frames)];
        const char* art = arts[(n / 7) % std::size(arts)];
        const double sink = sinks[(n / 11) % std::size(sinks)];
        const char* align = aligns[(n / 13) % std::size(aligns)];
        const char* trim = trims[(n / 17) % std::size(trims)];
        const char* text_face = body_faces[(n / 19) % std::size(body_faces)];
        PrintStyle s = style();
        s.body_pt = body;
        s.page.bleed = bleed;
        // With bleed, margins as narrow as the setup offers: the safe edge must still hold.
        if (bleed) s.page.margins = Margins{0.75, 0.3, 0.3, 0.3};
        s.page.trim_id = trim;
        s.folio = folio;
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.chapter_art = ChapterArt{"art.png", art};
        s.chapter_sink = sink;
        s.look.chapter.font_id = heading;
        s.look.chapter.drop_cap_lines = lines;
        s.look.chapter.align = align;
        s.look.body.font_id = text_face;
        const Opener o = lay(s, &short_book, &faces_for(text_face, heading, body));
        const std::string name = std::string(text_face) + "/" + heading + "/" + std::to_string(int(body)) + "pt/" +
                                 std::to_string(lines) + " lines/" + folio + (bleed ? "/bleed/" : "/") + frame + "/" +
                                 art + "/" + std::to_string(int(sink)) + "/" + align + "/" + trim;
        if (!o.text_here) all.push_back(name + ": no text on the opener");
        for (const std::string& f : faults(o)) all.push_back(name + ": " + f);
    }
    EXPECT_EQ(all.size(), 0u) << all.size() << " faults: " << joined(all);
}

// Raised and sunken initials of two to six lines, opening on a letter or on quotation marks, under
// openers that end near the foot: tall and wrapped headings, deep sinks, banners and frames, at every
// body size. No line stands below the text block, the initial's ink stays inside it and clear of
// everything else on the page, and the lines beside an initial share its page: where the opener
// leaves them too little room, the text begins on the next page.
TEST_F(OpenerCollisions, InitialsKeepTheirLinesOnTheirPage) {
    const char* drops[] = {"raised", "sunken"};
    const std::uint64_t depths[] = {2, 3, 4, 5, 6};
    const double bodies[] = {9, 10.5, 12, 13, 14};
    const double sinks[] = {22, 37, 45};
    const double sizes[] = {1.67, 2.85, 4};
    const char* arts[] = {"none", "bannerBleed", "banner"};
    const char* frames[] = {"none", "frameDotted", "headBox", "frameDouble", "headDouble"};
    const char* trims[] = {"5x8", "6x9", "5.5x8.5"};
    const char* aligns[] = {"center", "left"};
    // The first chapter under a short and a long heading, opening on a letter, on a typed and on a
    // typographic quotation mark.
    const char* headings[] = {"Chapter 1", "The Extraordinary Consequences of a Long Walk Home"};
    const char* openings[] = {"", "\"", "\u201C\u2018"};
    std::vector<Document> books;
    for (const char* heading : headings) {
        for (const char* mark : openings) {
            Document d = *document_;
            d.blocks.resize(5);
            bool first = true;
            for (Block& b : d.blocks) {
                if (auto* c = block_as<Block::ChapterBreak>(b)) c->heading = heading;
                if (auto* para = block_as<Block::Paragraph>(b); para && first) {
                    para->runs.front().text = mark + para->runs.front().text;
                    first = false;
                }
            }
            books.push_back(std::move(d));
        }
    }
    std::map<double, FaceSet> face_sets;
    std::vector<std::string> all;
    const std::size_t count = std::size(drops) * std::size(depths) * std::size(bodies) * std::size(sinks) *
                              std::size(sizes) * books.size();
    for (std::size_t n = 0; n < count; ++n) {
        Digits pick{n};
        const char* drop = pick(drops);
        const std::uint64_t depth = pick(depths);
        const double body = pick(bodies);
        const double sink = pick(sinks);
        const double size = pick(sizes);
        const Document& book = books[pick.rest % books.size()];
        // The rest turn through at their own pace.
        const char* art = arts[n % std::size(arts)];
        const char* frame = frames[(n / 7) % std::size(frames)];
        const char* trim = trims[(n / 11) % std::size(trims)];
        const char* align = aligns[(n / 13) % std::size(aligns)];
        PrintStyle s = style();
        s.body_pt = body;
        s.page.trim_id = trim;
        s.page.bleed = std::string(art) == "bannerBleed";
        s.chapter_art = ChapterArt{"art.png", art};
        s.chapter_frame = ChapterFrame{frame, 0.6, ""};
        s.chapter_sink = sink;
        s.look.chapter.size_em = size;
        s.look.chapter.align = align;
        s.look.chapter.drop_cap = drop;
        s.look.chapter.drop_cap_lines = depth;
        auto found = face_sets.find(body);
        if (found == face_sets.end()) found = face_sets.emplace(body, faces_of("garamond", "garamond", body)).first;
        const Opener o = lay(s, &book, &found->second);
        const std::string name = std::string(drop) + " " + std::to_string(depth) + "/" + std::to_string(body) +
                                 "pt/sink " + std::to_string(int(sink)) + "/" + std::to_string(size) + "em/" + art +
                                 "/" + frame + "/" + trim + "/" + align + "/book " + std::to_string(pick.rest);
        const std::size_t beside = std::string(drop) == "sunken" ? depth : 1;
        for (const std::string& f : opening_faults(o, found->second, beside)) all.push_back(name + ": " + f);
        for (const std::string& f : faults(o)) all.push_back(name + ": " + f);
    }
    EXPECT_EQ(all.size(), 0u) << all.size() << " faults: " << joined(all);
}

// A raised or sunken initial under a flush-left heading set close above it, in faces whose capitals
// stand taller than the body's, under headings with descenders, with and without a subheading: the
// initial's ink keeps half a body size below the lowest ink of the heading.
TEST_F(OpenerCollisions, InitialKeepsClearOfAFlushLeftHeading) {
    const double gaps[] = {0.5, 0.75, 1};
    const std::uint64_t depths[] = {2, 3, 4, 5, 6};
    const char* initial_faces[] = {"garamond", "cinzel", "oswald"};
    const char* heading_faces[] = {"garamond", "oswald", "cinzel"};
    const char* cases[] = {"title", "smallcaps", "upper"};
    const char* drops[] = {"raised", "sunken"};
    Document book = *document_;
    book.blocks.resize(5);
    Document plain = book;
    for (Block& b : book.blocks)
        if (auto* c = block_as<Block::ChapterBreak>(b)) c->heading = "Jumping Quietly";
    std::map<std::pair<std::string, std::string>, FaceSet> face_sets;
    std::vector<std::string> all;
    const std::size_t count = std::size(gaps) * std::size(depths) * std::size(initial_faces) * std::size(heading_faces);
    for (std::size_t n = 0; n < count; ++n) {
        Digits pick{n};
        const double gap = pick(gaps);
        const std::uint64_t depth = pick(depths);
        const char* initial_face = pick(initial_faces);
        const char* heading_face = pick(heading_faces);
        const char* case_name = cases[n % std::size(cases)];
        const char* drop = drops[(n / 3) % std::size(drops)];
        const bool subheading = (n / 7) % 2 == 1;
        PrintStyle s = style();
        s.look.chapter.align = "left";
        s.look.chapter.opener_gap_em = gap;
        s.look.chapter.case_ = case_name;
        s.look.chapter.ornament = "none";
        s.look.chapter.drop_cap = drop;
        s.look.chapter.drop_cap_lines = depth;
        const auto key = std::make_pair(std::string(initial_face), std::string(heading_face));
        auto found = face_sets.find(key);
        if (found == face_sets.end())
            found = face_sets.emplace(key, faces_of("garamond", heading_face, 11, initial_face)).first;
        const Opener o = lay(s, subheading ? &plain : &book, &found->second);
        const std::string name = std::string(drop) + " " + std::to_string(depth) + "/gap " + std::to_string(gap) + "/" +
                                 initial_face + " initial/" + heading_face + " " + case_name +
                                 (subheading ? "/subheading" : "");
        double heading_ink = 0;
        for (const Piece& p : o.pieces)
            if (p.kind == Kind::Heading) heading_ink = std::max(heading_ink, p.y1);
        const GlyphRun* initial = nullptr;
        for (const GlyphRun& r : o.page.runs)
            if (r.style.role == Role::Initial) initial = &r;
        if (!initial) {
            all.push_back(name + ": no initial");
            continue;
        }
        const double clearance = ink_of(*initial, found->second)->y0 - heading_ink;
        if (clearance < 0.5 * 11 - 1e-9) all.push_back(name + ": the initial stands " + std::to_string(clearance) +
                                                       " below the heading's ink");
        for (const std::string& f : faults(o)) all.push_back(name + ": " + f);
    }
    EXPECT_EQ(all.size(), 0u) << all.size() << " faults: " << joined(all);
}

// The opener as drawn decides how many lines fit below it: with a 13 pt body, banner art, a sink of
// 45 and a five-line initial on a 5 × 8 page in a double frame, the last line stands inside the text
// block, the folio clear of the text, and the initial clear of every frame line.
TEST_F(OpenerCollisions, TallOpenerKeepsItsLinesInsideTheTextBlock) {
    for (const char* heading : {"garamond", "oswald"}) {
        FaceSet faces = faces_of("baskerville", heading, 13);
        PrintStyle s = style();
        s.body_pt = 13;
        s.page.trim_id = "5x8";
        s.chapter_art = ChapterArt{"art.png", "banner"};
        s.chapter_sink = 45;
        s.chapter_frame = ChapterFrame{"frameDouble", 0.6, ""};
        s.look.chapter.drop_cap_lines = 5;
        s.look.chapter.font_id = heading;
        const Opener o = lay(s, nullptr, &faces);
        EXPECT_EQ(joined(faults(o)), "") << heading;
        ASSERT_TRUE(o.text_here) << heading;
        EXPECT_LE(o.lowest_baseline, o.geometry.height - o.geometry.bottom + 1e-9) << heading;
        const Piece* initial = nullptr;
        for (const Piece& p : o.pieces)
            if (p.kind == Kind::Text && p.y1 - p.y0 > 50) initial = &p;
        ASSERT_TRUE(initial) << heading;
        for (const Piece& p : o.pieces)
            if (p.kind == Kind::Frame) {
                EXPECT_GT(distance(p, *initial), 0.5 * 13) << heading;
            }
    }
}

// A heading in another face than the body's stands in its head box by its own capitals: as far
// below the top line as its descenders end above the bottom one. A raised initial keeps as clear of
// the lower rule, a flush-left heading clear of the corners drawn inside the box, and the ornament
// below a flush-left heading starts where the heading does.
TEST_F(OpenerCollisions, HeadBoxMeasuresTheHeadingInItsOwnFace) {
    for (const char* heading : {"garamond", "oswald", "cinzel"}) {
        FaceSet faces = faces_of("garamond", heading, 11);
        PrintStyle s = style();
        s.chapter_frame = ChapterFrame{"headBox", 0.6, ""};
        s.look.chapter.ornament = "none";
        s.look.chapter.drop_cap = "raised";
        const Opener o = lay(s, nullptr, &faces);
        EXPECT_EQ(joined(faults(o)), "") << heading;
        double top_line = std::numeric_limits<double>::max(), bottom_line = 0;
        for (const FilledRect& r : o.page.rects)
            if (r.width > r.height) {
                top_line = std::min(top_line, r.y + r.height / 2);
                bottom_line = std::max(bottom_line, r.y + r.height / 2);
            }
        const GlyphRun& first = o.page.runs.at(0);
        ASSERT_EQ(first.style.role, Role::Chapter) << heading;
        const double size = 1.67 * 11;
        EXPECT_NEAR(first.y - cap_height_ratio(faces, Role::Chapter) * size - top_line, 0.9 * 11, 1e-9) << heading;
        // The subheading, the last line in the box, with its italic descenders.
        double last = 0;
        for (const GlyphRun& r : o.page.runs)
            if (r.style.italic) last = std::max(last, r.y);
        EXPECT_NEAR(bottom_line - (last + 0.27 * 1.1 * 11), 0.9 * 11, 1e-9) << heading;
        // The raised initial's top keeps as clear of the lower rule.
        const GlyphRun* initial = nullptr;
        for (const GlyphRun& r : o.page.runs)
            if (r.style.role == Role::Initial) initial = &r;
        ASSERT_TRUE(initial) << heading;
        EXPECT_GE(initial->y - cap_height_ratio(faces) * initial->size - (bottom_line + 0.3), 0.9 * 11 - 1e-9)
            << heading;
    }

    // A long flush-left heading in head corners wraps clear of the corners' inner lines, and the band
    // ornament below starts where the heading does.
    Document long_heading = *document_;
    for (Block& b : long_heading.blocks)
        if (auto* c = block_as<Block::ChapterBreak>(b)) c->heading = "The Extraordinary Consequences of a Long Walk Home";
    PrintStyle s = style();
    s.chapter_frame = ChapterFrame{"headCorners", 0.6, ""};
    s.look.chapter.align = "left";
    s.look.chapter.ornament = "classicBand";
    const Opener o = lay(s, &long_heading);
    EXPECT_EQ(joined(faults(o)), "");
    double box_left = std::numeric_limits<double>::max(), box_right = 0;
    for (const Piece& p : o.pieces)
        if (p.kind == Kind::Frame) {
            box_left = std::min(box_left, p.x0);
            box_right = std::max(box_right, p.x1);
        }
    double heading_left = std::numeric_limits<double>::max(), heading_right = 0;
    for (const Piece& p : o.pieces)
        if (p.kind == Kind::Heading && p.what != "The Baronetage") {
            heading_left = std::min(heading_left, p.x0);
            heading_right = std::max(heading_right, p.x1);
        }
    // The inner L stands 4 points in from the box line, which the outer arm straddles by a weight.
    EXPECT_GE(box_right - 0.6 - 4 - 0.3 - heading_right, 0.9 * 11 - 1e-6);
    EXPECT_GE(heading_left - (box_left + 0.6 + 4 + 0.3), 0.9 * 11 - 1e-6);
    const Piece* ornament = first_of(o, Kind::Ornament);
    ASSERT_TRUE(ornament);
    const double drawn_left = o.page.ornaments.at(0).x;
    EXPECT_NEAR(drawn_left, o.page.runs.at(0).x, 1e-9);
    EXPECT_LT(ornament->x0, (heading_left + heading_right) / 2);
}

// Small capitals, capitals and an initial read as the words they stand for.
TEST_F(OpenerCollisions, HeadingsAndInitialsReadAsWords) {
    tooltest::TempDir dir;
    PrintStyle s = style();
    s.contents = true;
    const std::string style_path = (dir.path() / "style.json").string();
    {
        std::ofstream out(style_path);
        out << to_json(s);
    }
    const std::string pdf = (dir.path() / "book.pdf").string();
    const auto made = tooltest::run_tool("render-pdf --document " + std::string(TS_TEST_DATA) +
                                         "/layout/opener-book.json --style " + style_path + " --resources " +
                                         TS_RESOURCES + " --out " + pdf);
    ASSERT_EQ(made.status, 0) << made.text;
    const std::string text = tooltest::run_command("pdftotext '" + pdf + "' -").text;
    for (const char* words : {"Contents", "Chapter 1", "The Baronetage", "Sir Walter Elliot", "Chapter 2",
                              "Mr Shepherd"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text.substr(0, 600);
    for (const char* pieces : {"C HAPTER", "CHAPTER", "S ir", "C ONTENTS"})
        EXPECT_EQ(text.find(pieces), std::string::npos) << pieces;
}

// Frames of every style and weight the setup keeps, with and without bleed, on right- and left-hand
// pages, with the inside margin smaller and larger than the outside and as small as the setup
// allows, running heads off so the top margin may sit at the safe edge: measured by each glyph's
// own ink, no text crosses a frame line, a frame line keeps half a body size from the text block,
// every line's ink stays inside the text block's top and sides, and nothing leaves the safe area.
TEST_F(OpenerCollisions, FramesKeepClearOfTheTextAtEveryWeight) {
    const char* frames[] = {"none",           "frame",        "frameDouble", "frameDotted",
                            "cornersStepped", "cornersBracket", "cornersWedge", "headBox",
                            "headDouble",     "headRules",    "headDotted",  "headCorners"};
    const double weights[] = {0.6, 2.5, 4};
    struct MarginCase {
        Margins m;
        bool auto_gutter;
    };
    const MarginCase margins[] = {
        {{0.5, 0.3, 0.3, 0.3}, true},      // the gutter, below the outside's bleed minimum
        {{0.6, 0.8, 0.3, 0.3}, true},      // inside smaller than outside
        {{0.55, 0.65, 0.4, 0.3}, false},   // inside smaller than outside, no gutter
        {{0.6, 0.3, 0.25, 0.25}, false},   // inside larger than outside
        {{0.25, 0.5, 0.5, 0.5}, false},    // the smallest inside
        {{0.25, 0.25, 0.25, 0.25}, false}, // everything at the safe edge
    };
    const char* trims[] = {"5x8", "6.14x9.21", "5.5x8.5"};
    const char* arts[] = {"none", "banner", "bannerBleed"};
    // Two chapters: with right-hand starts the first opens on a right-hand page, without them on a
    // left-hand one; the next page's first line is the top of a full text block.
    Document book = *document_;
    std::vector<std::string> all;
    std::size_t looked = 0;
    const std::size_t count = std::size(frames) * std::size(weights) * 2 * std::size(margins) * 2;
    for (std::size_t n = 0; n < count; ++n) {
        Digits pick{n};
        const char* frame = pick(frames);
        const double weight = pick(weights);
        const bool bleed = pick(std::array{false, true});
        const MarginCase mc = pick(margins);
        const bool recto = pick(std::array{true, false});
        const char* trim = trims[n % std::size(trims)];
        const char* art = bleed ? arts[(n / 5) % std::size(arts)] : arts[(n / 5) % 2];
        PrintStyle s = style();
        s.page.trim_id = trim;
        s.page.bleed = bleed;
        s.page.margins = mc.m;
        s.page.auto_gutter = mc.auto_gutter;
        s.chapters_recto = recto;
        s.running_head = "none";
        s.chapter_frame = ChapterFrame{frame, weight, ""};
        s.chapter_art = ChapterArt{"art.png", art};
        const std::string name = std::string(frame) + " " + std::to_string(weight).substr(0, 3) +
                                 (bleed ? " bleed " : " ") + trim + " margins " +
                                 std::to_string(mc.m.inside).substr(0, 4) + "/" +
                                 std::to_string(mc.m.outside).substr(0, 4) + (recto ? " recto " : " verso ") + art;

        const PictureSizes pictures{{"art.png", {1200, 600}}};
        const BookLayout laid = book_layout(book, s, *faces_, *patterns_, 24, *ornaments_, pictures).value();
        const PageGeometry& g = laid.geometry;
        const double W = g.width - g.inside - g.outside, body = s.body_pt;
        const double safe = safe_edge(g), head = bleed_top(g), bleed_width = g.width - g.trim_width;
        const double tolerance = 1e-6;
        bool opener_seen = false;
        for (std::size_t at = 0; at < laid.composition.pages.size(); ++at) {
            const PageNote& note = laid.composition.notes[at];
            if (note.inserted || note.contents) continue;
            const auto* chapter = std::get_if<SectionHead::Chapter>(&laid.sections.at(note.section).head.value);
            const Page& page = laid.composition.pages[at];
            const bool right = at % 2 == 0;
            const double left = right ? g.inside : g.outside;
            const double safe_left = right ? safe : bleed_width + safe;
            const double safe_right = right ? g.trim_width - safe : g.width - safe;
            const std::string where = name + ", page " + std::to_string(at + 1) + ": ";
            if (chapter && !opener_seen) {
                opener_seen = true;
                if (right != recto) all.push_back(where + "the opener is not on the page side asked for");
            }
            auto outside_safe = [&](double x0, double y0, double x1, double y1) {
                return x0 < safe_left - tolerance || x1 > safe_right + tolerance || y0 < head + safe - tolerance ||
                       y1 > g.height - head - safe + tolerance;
            };
            for (const FilledRect& r : page.rects)
                if (outside_safe(r.x, r.y, r.x + r.width, r.y + r.height))
                    all.push_back(where + "a frame piece leaves the safe area");
            for (const GlyphRun& r : page.runs) {
                const auto found = ink_of(r, *faces_);
                if (!found) continue;
                const Box& ink = *found;
                // Across the page a run is measured by its advances: a letter at the end of a line
                // may overhang the measure by its own design, as in any justified line.
                // At the spine, text stands where the writer's inside margin puts it, which the setup
                // flags when it is below the printer's minimum; a frame never goes there.
                const double text_left = right ? std::min(safe_left, g.inside) : safe_left;
                const double text_right = right ? safe_right : std::max(safe_right, g.width - g.inside);
                if (r.x < text_left - tolerance || r.x + r.width > text_right + tolerance ||
                    outside_safe(safe_left, ink.y0, safe_right, ink.y1))
                    all.push_back(where + "'" + r.text + "' leaves the safe area");
                // Lines of text and initials, not headings, running heads or folios.
                const bool text = (r.style.role == Role::Body && std::abs(r.size - body) < 1e-9) ||
                                  r.style.role == Role::Initial;
                if (!text) continue;
                if (ink.y0 < g.top - tolerance || r.x < left - tolerance || r.x + r.width > left + W + tolerance)
                    all.push_back(where + "'" + r.text + "' stands outside the text block by " +
                                  std::to_string(std::max({g.top - ink.y0, left - r.x, r.x + r.width - left - W})));
                for (const FilledRect& f : page.rects) {
                    const bool crosses = ink.x0 < f.x + f.width && f.x < ink.x1 && ink.y0 < f.y + f.height &&
                                         f.y < ink.y1;
                    if (crosses) all.push_back(where + "a frame line crosses '" + r.text + "'");
                }
            }
            // The side lines of a frame around the text block keep half a body size from its sides.
            if (chapter && std::string(frame).rfind("head", 0) != 0)
                for (const FilledRect& f : page.rects) {
                    const bool beside = f.height > f.width && f.y + f.height > g.top && f.y < g.height - g.bottom;
                    const double gap = std::max(left - (f.x + f.width), f.x - (left + W));
                    if (beside && gap < 0.5 * body - tolerance && gap > -W / 2)
                        all.push_back(where + "a frame line stands " + std::to_string(gap) + " from the text block");
                }
        }
        if (!opener_seen) all.push_back(name + ": no opener");
        ++looked;
    }
    EXPECT_EQ(looked, 12u * 3 * 2 * 6 * 2);
    EXPECT_EQ(all.size(), 0u) << all.size() << " faults: " << joined(all);
}

}  // namespace
}  // namespace typeset
