// Page composition: sections into pages.
#include <algorithm>
#include <utility>

#include "layout/book.hh"
#include "layout/frames.hh"
#include "layout/opener.hh"
#include "layout/running_heads.hh"
#include "layout/services.hh"
#include "typeset/layout.h"
#include "typeset/paragraph.h"

namespace typeset {
namespace {

// Widows and orphans: at least two lines of a block on either side of a page break.
constexpr std::uint64_t kLinesBeforeBreak = 2;
constexpr std::uint64_t kLinesAfterBreak = 2;
// Strike-through line: its top above the baseline and its thickness, in body sizes, never thinner
// than a hairline that still prints.
constexpr double kStrikeRaise = 0.25;
constexpr double kStrikeThickness = 0.045;
constexpr double kStrikeMinimum = 0.4;
// A link covers the line from just above its capitals to below its descenders.
constexpr double kLinkRaise = 0.8;
constexpr double kLinkHeight = 1.1;
// A wrapped picture's top stands a little above the cap height of the line beside it.
constexpr double kWrapRaise = 0.72;
// Room a line may lack and still count as fitting: rounding in sums of heights.
constexpr double kFitTolerance = 1e-9;
// Keeping a paragraph's first or last two lines together moves a page break back by at most two
// lines; an opener leaves room for at most this many lines more so that its initial's lines stay.
constexpr std::size_t kMostMoreLines = 3;
// Books without an indent set paragraphs apart by space instead.
constexpr double kParagraphSpaceEm = 1.2;

bool is_body_head(const SectionHead& h) {
    return std::holds_alternative<SectionHead::Chapter>(h.value) || std::holds_alternative<SectionHead::Part>(h.value);
}

template <typename T>
const T* head_as(const Section& s) {
    return std::get_if<T>(&s.head.value);
}

bool is_blank_matter(const Section& s) {
    const auto* m = head_as<SectionHead::Matter>(s);
    return m && m->kind && *m->kind == "blank";
}

// The picture facing a chapter's first page, when its style asks for one.
bool facing_picture_applies(const PrintStyle& style) {
    const ChapterVerso& v = style.chapter_verso;
    return !v.file.empty() && (v.placement == "fillPage" || v.placement == "inMargins");
}

}  // namespace

class Composer {
public:
    Composer(double leading, double indent_em, FaceSet& faces, const PageGeometry& g, const Document& document,
             const OrnamentSet& ornaments, const PictureSizes& pictures)
        : f_{g, faces, ornaments, pictures, document} {
        f_.body = body_size(faces);
        f_.text_width = g.width - g.inside - g.outside;
        f_.text_height = g.height - g.top - g.bottom;
        f_.pitch = f_.body * leading;
        f_.cap_ratio = cap_height_ratio(faces);
        f_.cap_height = f_.cap_ratio * f_.body;
        f_.ascent = first_line_ascent(faces);
        paragraph_start_ = indent_em > 0 ? f_.pitch : std::max(f_.pitch, f_.body * (f_.cap_ratio + kParagraphSpaceEm));
    }

    // Places the pages of section `index` that its items so far settle, and returns how many of the
    // first items they took: the caller may let those go, and the next call's items continue where they
    // end. A section that `ends` is placed to its last page; before that, a page is placed only when
    // enough lines follow it that no later line can move its break. `handed_over`, when given, is
    // `s.items` itself, whose glyphs the pages may take.
    std::size_t flow(const Section& s, std::size_t index, std::vector<FlowItem>* handed_over, bool ends) {
        if (s.items.size() != s.line_keys.size()) throw InvariantError("every flow item has a line key");
        if (!open_) {
            // A blank matter page with nothing on it is dropped whole: no page, no right-hand start.
            if (ends && is_blank_matter(s) && s.items.empty()) return 0;
            open_section(s, index);
        }
        OpenSection& o = *open_;

        const std::vector<Measure> measures = measure_items(s, o.placed, o.initial);
        // An opener that fills its page has its text begin on the next one.
        const bool opener_page = o.pages == 0 && o.opener.alone;
        std::vector<PageRange> spans = paginate(s, measures, o.pages == 0 && !o.opener.alone ? o.first_capacity
                                                                                             : o.other_capacity,
                                                o.other_capacity);
        if (opener_page && !spans.empty()) spans.insert(spans.begin(), PageRange{0, 0});
        if (spans.empty() && ends && o.pages == 0) {
            if (head_as<SectionHead::Plain>(s)) {
                open_.reset();
                return 0;
            }
            spans.push_back(PageRange{0, 0});  // an opener alone
        }

        const std::size_t settled = ends ? spans.size() : settled_pages(spans, s.items.size());
        for (std::size_t k = 0; k < settled; ++k) {
            const std::size_t i = o.pages;
            const bool last = ends && k + 1 == spans.size();
            const double capacity = i == 0 && !o.opener.alone ? std::max(o.first_capacity, f_.pitch) : o.other_capacity;
            Page page;
            const double left = left_edge(out_.pages.size());
            const double fill = fill_extra(s, o.placed, spans[k], measures, capacity, last);
            const PagePlace place{left, out_.pages.size() % 2 == 0, i == 0, body_started_, folio_, chapter_text_};
            if (i == 0) draw_chapter_frame(page, s, place, f_);
            const double flow_top = i == 0 ? draw_opener(page, s, left, f_) : f_.geometry.top;
            place_items(page, s, handed_over, o.placed, o.initial, spans[k], measures, left, flow_top, fill);
            set_running_head_and_folio(page, s, place, f_);
            append(std::move(page), false);
            ++o.pages;
        }
        const std::size_t taken = settled > 0 ? spans[settled - 1].end : 0;
        o.placed += taken;
        if (ends) open_.reset();
        return taken;
    }

    Composition finish() { return std::move(out_); }

private:
    // The lines an initial spans (`depth`) and how many of them are body lines that stand beside it:
    // fewer where a scene break or a picture comes first.
    struct InitialSpan {
        std::size_t depth = 0;
        std::size_t beside = 0;
    };

    // A section whose pages are being placed.
    struct OpenSection {
        OpenerSpace opener;
        double first_capacity = 0;
        double other_capacity = 0;
        std::size_t pages = 0;   // placed so far
        std::size_t placed = 0;  // items placed and let go: the section's items now start at this one
        InitialSpan initial;
    };

    // Everything that comes before a section's first page: a right-hand start, the folio, the
    // contents entry, and how much each page holds.
    void open_section(const Section& s, std::size_t index) {
        section_ = index;
        const bool first_body = is_body_head(s.head) && !body_started_;
        if (is_body_head(s.head)) body_started_ = true;
        if (const auto* c = head_as<SectionHead::Chapter>(s))
            chapter_text_ = c->subheading.empty() ? c->heading : c->subheading;

        start_on_right_hand_page(s);

        // How much each page holds: the first line needs only its tallest letters above the
        // baseline, and the opener takes its sink and its estimated height from the first page.
        OpenSection o;
        o.initial.depth = initial_lines(s, f_);
        o.initial.beside = o.initial.depth;
        // Only body lines stand beside the initial: a scene break or a picture among its lines ends them
        // and goes below the initial's foot.
        for (std::size_t j = 1; j < std::min(o.initial.depth, s.items.size()); ++j) {
            const FlowItem& item = s.items[j];
            if (item.gap_em || item.ornament || item.picture) {
                o.initial.beside = j;
                break;
            }
        }
        o.other_capacity = f_.text_height + (f_.pitch - f_.ascent);
        // The opener, its initial and the initial's lines share one page. Where keeping a paragraph's
        // lines together would move a line beside the initial to the next page, the opener leaves room
        // for more lines (giving up its sink, then shrinking its heading) until they stay; only an
        // opener that cannot leave room for them has its text begin on the next page.
        // The lines' heights do not depend on the room the opener leaves: measured once for every round.
        const std::vector<Measure> measures = measure_items(s, 0, o.initial);
        for (f_.more_lines = 0;; ++f_.more_lines) {
            o.opener = opener_space(s, f_);
            o.first_capacity =
                f_.text_height - o.opener.sink * f_.text_height - o.opener.estimate + (f_.pitch - f_.ascent);
            // The estimate never gives the text more room than the opener, as drawn, leaves it: no line
            // stands below the text block.
            o.first_capacity = std::min(o.first_capacity, room_below_opener(s));
            if (o.opener.alone || holds_opening(s, measures, o)) break;
            if (f_.more_lines == kMostMoreLines) {
                o.opener.alone = true;
                break;
            }
        }
        open_ = o;

        // A plain section without lines gets no page, and so changes neither.
        if (first_body) folio_ = 1;
        add_contents_entry(s);
    }

    struct Measure {
        double height = 0;
        double extra = 0;       // room a wrapped picture needs beside the line
        double first_line = 0;  // for a block's first line: its height before pictures and initials
    };

    // The room the first page's lines have below the opener as it is drawn (art, ornament, heading,
    // subheading), less what a frame around the text block takes from the foot.
    double room_below_opener(const Section& s) {
        Page scratch;
        const double flow_top = draw_opener(scratch, s, f_.geometry.inside, f_);
        const double foot = head_as<SectionHead::Chapter>(s) ? frame_foot_intrusion(s.style, f_) : 0;
        return f_.geometry.top + f_.text_height - foot - flow_top + (f_.pitch - f_.ascent);
    }

    // Whether the first page holds the section's first line, and the lines beside its initial, as the
    // lines will be paginated. A section is first handed over with all its lines or with many whole
    // paragraphs, so its first page's break is already the final one.
    bool holds_opening(const Section& s, const std::vector<Measure>& measures, const OpenSection& o) const {
        if (s.items.empty()) return true;
        if (measures.front().height > o.first_capacity + kFitTolerance) return false;
        // A block that ends the lines beside the initial stays on the page too: it holds the initial's
        // column clear to its foot.
        const std::size_t keep =
            std::min(s.items.size(), o.initial.beside < o.initial.depth ? o.initial.beside + 1 : o.initial.depth);
        if (keep <= 1) return true;
        return paginate(s, measures, o.first_capacity, o.other_capacity).front().end >= keep;
    }

    // How many of the spans of a section still being walked are final: all but the last, which more
    // lines may still fill, and those whose break a later line could still move. A break moves back
    // only a few lines, and only for lines of its own block that follow it.
    static std::size_t settled_pages(const std::vector<PageRange>& spans, std::size_t items) {
        constexpr std::size_t kUnsettledLines = 16;
        std::size_t settled = spans.empty() ? 0 : spans.size() - 1;
        while (settled > 0 && spans[settled - 1].end + kUnsettledLines > items) --settled;
        return settled;
    }

    // Even positions are right-hand pages, whose text block starts at the inside margin.
    double left_edge(std::size_t position) const {
        return position % 2 == 0 ? f_.geometry.inside : f_.geometry.outside;
    }

    void append(Page page, bool inserted) {
        // A finished page keeps no spare room: a long book holds tens of thousands of them.
        page.runs.shrink_to_fit();
        page.rects.shrink_to_fit();
        page.ornaments.shrink_to_fit();
        page.pictures.shrink_to_fit();
        page.outlines.shrink_to_fit();
        page.links.shrink_to_fit();
        out_.pages.push_back(std::move(page));
        out_.notes.push_back(PageNote{section_, folio_, inserted, false});
        ++folio_;
    }

    void start_on_right_hand_page(const Section& s) {
        if (head_as<SectionHead::PicturePage>(s) || head_as<SectionHead::Plain>(s)) return;
        if (!s.style.chapters_recto || out_.pages.empty()) return;
        const bool facing = head_as<SectionHead::Chapter>(s) && facing_picture_applies(s.style);
        if (out_.pages.size() % 2 == 1) {
            Page page;
            if (facing) place_facing_picture(page, s.style);
            append(std::move(page), true);
        } else if (facing && s.style.chapter_verso.when == "always") {
            append(Page{}, true);
            Page page;
            place_facing_picture(page, s.style);
            append(std::move(page), true);
        }
    }

    void place_facing_picture(Page& page, const PrintStyle& style) const {
        const ChapterVerso& v = style.chapter_verso;
        auto px = picture_size(f_.pictures, v.file);
        if (!px) return;
        const PageGeometry& g = f_.geometry;
        double bx = 0, by = 0, bw = g.width, bh = g.height, s = 0;
        if (v.placement == "fillPage") {
            s = std::max(g.width / px->width, g.height / px->height);  // covers the page, cropped by its edge
        } else {
            bx = g.outside, by = g.top, bw = f_.text_width, bh = f_.text_height;
            s = std::min(bw / px->width, bh / px->height);
        }
        const double w = px->width * s, h = px->height * s;
        page.pictures.push_back(PicturePlacement{v.file, bx + (bw - w) / 2, by + (bh - h) / 2, w, h});
    }

    // `placed` items of the section come before s.items[0]; its first lines beside an initial follow one
    // another a line pitch apart, and a block that ends them starts below the initial's foot.
    std::vector<Measure> measure_items(const Section& s, std::size_t placed, InitialSpan initial) const {
        std::vector<Measure> out;
        out.reserve(s.items.size());
        for (std::size_t j = 0; j < s.items.size(); ++j) {
            const FlowItem& item = s.items[j];
            const LineKey& key = checked_at(s.line_keys, j, "line keys");
            Measure m;
            double base = f_.pitch;
            const std::size_t at = placed + j;
            if (at > 0 && at >= initial.beside && key.line == 0) {
                base = item.gap_em ? std::max((*item.gap_em + f_.cap_ratio) * f_.body, f_.pitch) : paragraph_start_;
            }
            // As if the initial's lines that are missing stood in its column.
            if (at == initial.beside && initial.beside < initial.depth)
                base += double(initial.depth - initial.beside) * f_.pitch;
            m.first_line = base;
            if (item.picture) {
                m.height = base + item.picture->height;
            } else if (item.initial_size) {
                m.height = std::max(base, base + item_lift(item, f_.cap_ratio, f_.body));
            } else {
                m.height = base;
            }
            m.extra = item.wrap ? item.wrap->height : 0;
            out.push_back(m);
        }
        return out;
    }

    std::vector<PageRange> paginate(const Section& s, const std::vector<Measure>& measures, double first_capacity,
                                    double other_capacity) const {
        std::vector<double> heights, extras;
        heights.reserve(measures.size());
        extras.reserve(measures.size());
        for (const Measure& m : measures) {
            heights.push_back(m.height);
            extras.push_back(m.extra);
        }
        return paginate_lines(s.line_keys, heights, extras, BreakRule{kLinesBeforeBreak, kLinesAfterBreak},
                              PageCapacity{first_capacity, f_.pitch, other_capacity});
    }

    // Pages of a chapter or plain text, but the last, may be spread to fill their capacity; the room
    // is shared evenly among all the spaces between lines, those beside an initial too (the initial is
    // sized to its lines where they finally stand).
    double fill_extra(const Section& s, std::size_t placed, PageRange span,
                      const std::vector<Measure>& measures, double capacity, bool last) const {
        const bool fillable = head_as<SectionHead::Chapter>(s) || head_as<SectionHead::Plain>(s);
        const std::size_t count = span.end - span.first;
        if (!fillable || !s.style.fill_pages || last || count < 2) return 0;
        const std::size_t gaps = count - 1;
        double used = 0;
        for (std::size_t j = span.first; j < span.end; ++j) used += measures[j].height;
        // A block's first line at the head of a page does not take its space above.
        if (placed + span.first > 0 && s.line_keys[span.first].line == 0)
            used -= measures[span.first].first_line - f_.pitch;
        return used < capacity ? (capacity - used) / double(gaps) : 0;
    }

    void place_items(Page& page, const Section& s, std::vector<FlowItem>* handed_over, std::size_t placed,
                     InitialSpan initial_lines, PageRange span, const std::vector<Measure>& measures, double left,
                     double flow_top, double fill) const {
        const double body = f_.body;
        std::size_t runs = 0;
        for (std::size_t j = span.first; j < span.end; ++j) runs += s.items[j].runs.size();
        page.runs.reserve(page.runs.size() + runs);
        double cursor = flow_top + f_.ascent;
        std::optional<std::size_t> initial;  // the initial's glyph run on this page
        double initial_first = 0;            // the baseline of its first line
        for (std::size_t j = span.first; j < span.end; ++j) {
            const FlowItem& item = s.items[j];
            if (j != span.first && j != 0 && s.line_keys[j].line == 0) cursor += measures[j].first_line - f_.pitch;
            if (item.initial_size) cursor += item_lift(item, f_.cap_ratio, body);
            if (item.picture) cursor += item.picture->height;

            if (item.wrap) {
                const WrapPicture& w = *item.wrap;
                const double x = w.left ? left : left + f_.text_width - w.width;
                page.pictures.push_back(PicturePlacement{w.name, x, cursor - kWrapRaise * body, w.width, w.height});
            }
            if (item.picture) {
                const FlowPicture& p = *item.picture;
                page.pictures.push_back(PicturePlacement{p.name, left + item.x, cursor - p.height, p.width, p.height});
            } else if (item.ornament) {
                place_ornament(page, item, left, cursor);
            } else {
                if (placed + j == 0 && !item.runs.empty() && item.runs.front().style.role == Role::Initial) {
                    initial = page.runs.size();
                    initial_first = cursor;
                }
                place_line(page, item, handed_over ? &(*handed_over)[j] : nullptr, left, cursor);
            }
            // The initial stands on the last line it spans, wherever the page's lines have settled; where
            // a block ends its lines early, a pitch lower for each line missing.
            if (initial && placed + j + 1 == initial_lines.beside) {
                GlyphRun& cap = page.runs[*initial];
                cap.y = cursor + double(initial_lines.depth - initial_lines.beside) * f_.pitch;
                if (initial_lines.depth > 1 && s.style.look.chapter.drop_cap == "sunken")
                    fit_initial(cap, initial_first);
            }
            cursor += f_.pitch + fill;
        }
    }

    // A sunken initial sized to its lines as they stand: its letter's top on the cap line of the first
    // (at `first`), its foot on the baseline of the last (at its own baseline). It keeps its distance
    // from the text beside it, which was set for its first size, and grows out to the left.
    void fit_initial(GlyphRun& cap, double first) const {
        double ratio = cap_height_ratio(f_.faces, Role::Initial);
        if (!(ratio > 0)) ratio = f_.cap_ratio;
        const double size = (f_.cap_height + cap.y - first) / ratio;
        if (!(size > 0) || !(cap.size > 0) || std::abs(size - cap.size) < 1e-9) return;
        const double k = size / cap.size;
        ShapedRun run = cap.shaped.copy();
        for (double& a : run.advances) a *= k;
        run.width *= k;
        cap.shaped = GlyphSlice(std::move(run));
        cap.x -= cap.width * (k - 1);
        cap.width *= k;
        cap.size = size;
    }

    // A missing drawing keeps the scene break's space and draws nothing.
    void place_ornament(Page& page, const FlowItem& item, double left, double cursor) const {
        auto drawing = find_drawing(f_.ornaments, *item.ornament);
        if (!drawing) return;
        const double scale = item.ornament_width / drawing->width;
        OrnamentPlacement placed;
        placed.segments = *drawing->segments;
        placed.x = left + (f_.text_width - item.ornament_width) / 2;
        placed.y = cursor - drawing->height * scale;
        placed.scale = scale;
        page.ornaments.push_back(std::move(placed));
    }

    void place_line(Page& page, const FlowItem& item, FlowItem* owned, double left, double baseline) const {
        const double body = f_.body;
        // Placing by natural width inside the line's own slot keeps centred lines centred.
        double x = left + line_left(item);
        // An initial stands apart from the rest of its word, lower and larger: the two read as one
        // word where the rest stands, and the initial alone reads as nothing.
        const std::size_t first = page.runs.size();
        if (item.runs.size() > 1 && item.runs[0].style.role == Role::Initial) {
            page.actual_texts.push_back(ActualText{first, 1, ""});
            page.actual_texts.push_back(ActualText{first + 1, 1, item.runs[0].text + item.runs[1].text});
        }
        for (std::size_t r = 0; r < item.runs.size(); ++r) {
            const LineRun& run = item.runs[r];
            GlyphRun glyphs;
            if (owned) {
                LineRun& taken = owned->runs[r];
                glyphs.shaped = std::move(taken.shaped);
                glyphs.text = std::move(taken.text);
            } else {
                glyphs.shaped = run.shaped;
                glyphs.text = run.text;
            }
            glyphs.width = run.width;
            glyphs.x = x;
            glyphs.y = baseline + run.shift;
            glyphs.size = run.size.value_or(body);
            glyphs.style = run.style;
            page.runs.push_back(std::move(glyphs));
            if (run.strike) {
                // Struck neighbours join into one line across the space between them.
                const bool next_struck = r + 1 < item.runs.size() && item.runs[r + 1].strike;
                page.rects.push_back(FilledRect{x, baseline - kStrikeRaise * body,
                                                run.width + (next_struck ? run.gap : 0),
                                                std::max(kStrikeThickness * body, kStrikeMinimum)});
            }
            if (run.href) {
                page.links.push_back(LinkArea{*run.href, x, baseline - kLinkRaise * body, run.width + run.gap,
                                              kLinkHeight * body});
            }
            x += run.width + run.gap;
        }
        // The page now owns the line's glyphs; what is left of its fragments is never read again.
        if (owned) std::vector<LineRun>().swap(owned->runs);
    }

    void add_contents_entry(const Section& s) {
        if (const auto* c = head_as<SectionHead::Chapter>(s)) {
            const std::string& mode = s.style.contents_entry;
            std::string title = c->heading;
            if (mode == "subheading") {
                if (!c->subheading.empty()) title = c->subheading;
            } else if (mode != "heading" && !c->subheading.empty()) {
                title = c->heading + " \u00B7 " + c->subheading;
            }
            out_.contents.push_back(ContentsEntry{std::move(title), folio_, false});
        } else if (const auto* p = head_as<SectionHead::Part>(s)) {
            out_.contents.push_back(ContentsEntry{p->text, folio_, true});
        } else if (const auto* m = head_as<SectionHead::Matter>(s)) {
            // Front matter and the small pages of the book's furniture stay out of the contents.
            static constexpr std::string_view kUnlisted[] = {"epigraph", "copyright", "dedication", "blank"};
            const bool unlisted =
                m->kind && std::find(std::begin(kUnlisted), std::end(kUnlisted), *m->kind) != std::end(kUnlisted);
            if (body_started_ && !unlisted) out_.contents.push_back(ContentsEntry{m->title, folio_, false, true});
        }
    }

    PageFrame f_;
    double paragraph_start_ = 0;

    Composition out_;
    std::optional<OpenSection> open_;
    std::size_t section_ = 0;
    std::uint64_t folio_ = 1;
    bool body_started_ = false;
    std::string chapter_text_;  // for the running heads of the chapter's pages
};

FlowingComposer::FlowingComposer(double leading, double indent_em, FaceSet& faces, const PageGeometry& geometry,
                                 const Document& document, const OrnamentSet& ornaments,
                                 const PictureSizes& pictures)
    : composer_(std::make_unique<Composer>(leading, indent_em, faces, geometry, document, ornaments, pictures)) {}

FlowingComposer::~FlowingComposer() = default;

void FlowingComposer::take(Section& s, std::size_t index, bool ends) {
    const std::size_t taken = composer_->flow(s, index, &s.items, ends);
    if (ends) {
        // Every line is placed: the section keeps only its head and style.
        std::vector<FlowItem>().swap(s.items);
        std::vector<LineKey>().swap(s.line_keys);
        return;
    }
    s.items.erase(s.items.begin(), s.items.begin() + std::ptrdiff_t(taken));
    s.line_keys.erase(s.line_keys.begin(), s.line_keys.begin() + std::ptrdiff_t(taken));
}

Composition FlowingComposer::finish() { return composer_->finish(); }

Composition compose_pages(const std::vector<Section>& sections, double leading, double indent_em, FaceSet& faces,
                          const PageGeometry& geometry, const Document& document, const OrnamentSet& ornaments,
                          const PictureSizes& pictures) {
    // The road a book takes, each section handed over whole.
    FlowingComposer composer(leading, indent_em, faces, geometry, document, ornaments, pictures);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        Section section = sections[i];
        composer.take(section, i, true);
    }
    return composer.finish();
}

}  // namespace typeset
