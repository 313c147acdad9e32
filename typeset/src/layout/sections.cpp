// The walk of the manuscript: every block becomes flow items of the current section, and breaks,
// part pages, title and matter pages and full-page pictures start new sections.
#include <algorithm>
#include <string>
#include <utility>

#include "layout/book.hh"
#include "layout/first_lines.hh"
#include "layout/heading.hh"
#include "layout/services.hh"
#include "typeset/paragraph.h"
#include "work/pool.hh"

namespace typeset {
namespace {

// A quotation is inset on both sides, verse on the left only.
constexpr double kQuoteInsetEm = 2.0;
constexpr double kVerseInsetEm = 2.0;
// Later quote paragraphs stand half a body size further apart than lines.
constexpr double kQuoteParagraphGapEm = 0.5;
// Picture widths by placement, as a share of the text width.
constexpr double kHalfWidth = 0.5;
constexpr double kSmallWidth = 0.3;
// An ornament's height is given to composition as the size of a capital of that cap height.
constexpr double kOrnamentCapRatio = 0.65;

const char* const kEnSpace = "\u2002";
const char* const kBullet = "\u2022";

// A paragraph set ahead of the walk, on the guess that nothing narrows its lines and that it takes the
// indent it would after a paragraph. The walk takes it only when its own inputs are exactly these.
struct ParagraphGuess {
    double indent = 0;
    std::optional<std::vector<FlowItem>> lines;
};

// Paragraphs are set ahead in runs of this many blocks, each run a task for the worker pool.
constexpr std::size_t kBlocksPerTask = 32;
// A sink receives a section's lines in batches of about this many.
constexpr std::size_t kLinesPerHanding = 1024;

// What a thread needs to set paragraphs on its own: the call's faces with a shaping cache of its own,
// and hyphenation patterns with their own cache of found words.
struct ParagraphSetter {
    FaceSet faces;
    Hyphenator patterns;
};

class Walk {
public:
    Walk(const PrintStyle& style, FaceSet& faces, const Hyphenator& patterns, double text_width,
         const OrnamentSet& ornaments, const PictureSizes& pictures)
        : book_style_(style),
          faces_(faces),
          patterns_(patterns),
          ornaments_(ornaments),
          pictures_(pictures),
          body_(body_size(faces)),
          width_(text_width),
          space_(space_width(faces)),
          hyphen_(shape(faces, "-", Style{}, body_size(faces)).width),
          first_lines_(text_width, faces, style) {
        current_.style = style;
    }

    void block(const Block& block, ParagraphGuess* guess = nullptr) {
        guess_ = guess;
        std::visit([this](const auto& b) { add(unboxed(b)); }, block.value);
        guess_ = nullptr;
    }

    double body() const { return body_; }
    double width() const { return width_; }
    double space() const { return space_; }
    double hyphen() const { return hyphen_; }

    std::vector<Section> finish() {
        keep_current();
        return std::move(sections_);
    }

    void hand_to(const SectionSink* sink) { sink_ = sink; }

private:
    // ---- section heads

    void add(const Block::TitlePage& b) { start(SectionHead::TitlePage{b.title, b.author}); }
    void add(const Block::PartBreak& b) { start(SectionHead::Part{b.text}); }
    void add(const Block::MatterBreak& b) { start(SectionHead::Matter{b.kind, b.title}); }

    void add(const Block::ChapterBreak& b) {
        keep_current();
        current_ = Section{};
        current_.head.value = SectionHead::Chapter{b.heading, b.subheading};
        current_.style = apply_chapter_overrides(book_style_, b.overrides.as_optional());
        chapter_opening_ = true;
        after_paragraph_ = false;
    }

    // A new section inherits the style in force, so text after a part page or a picture page
    // keeps the chapter's overrides.
    void start(SectionHead::Value head) {
        PrintStyle style = current_.style;
        keep_current();
        current_ = Section{};
        current_.head.value = std::move(head);
        current_.style = std::move(style);
        after_paragraph_ = false;
    }

    // An empty plain section begins nothing and is dropped.
    void keep_current() {
        if (had_items_ || !std::holds_alternative<SectionHead::Plain>(current_.head.value)) {
            if (sink_) (*sink_)(current_, sections_.size(), true);
            sections_.push_back(std::move(current_));
        }
        had_items_ = false;
        next_handing_ = kLinesPerHanding;
    }

    // ---- text blocks

    void add(const Block::Paragraph& b) {
        FirstLines::Plan plan = first_lines_.plan(current_, chapter_opening_, b.runs);
        double indent = after_paragraph_ && !plan.drop_cap ? book_style_.indent_em * body_ : 0;
        std::vector<FlowItem> lines;
        if (guess_ && guess_->lines && !plan.drop_cap && is_full_measure(plan.widths) && guess_->indent == indent)
            lines = std::move(*guess_->lines);  // set ahead with exactly these inputs
        else
            lines = set_paragraph(plan.runs(b.runs), b.align, plan.widths, indent, book_style_);
        first_lines_.finish(plan, lines);
        if (after_scene_break_ && !lines.empty()) lines.front().gap_em = book_style_.look.scene_break.gap_em;
        append_block(std::move(lines));
        after_paragraph_ = true;
        after_scene_break_ = false;
        chapter_opening_ = false;
    }

    void add(const Block::Heading& b) {
        append_block(set_paragraph(b.runs, Align::Center, full_measure(0, width_), 0, book_style_));
        after_paragraph_ = false;
    }

    void add(const Block::Quote& b) {
        const double inset = kQuoteInsetEm * body_;
        const double gap = book_style_.leading - cap_height_ratio(faces_) + kQuoteParagraphGapEm;
        bool later = false;
        for (const QuoteParagraph& p : b.paragraphs) {
            auto lines = set_paragraph(p.runs, p.align, full_measure(0, width_ - 2 * inset), 0, book_style_);
            shift(lines, inset);
            if (later && !lines.empty()) lines.front().gap_em = gap;
            append_block(std::move(lines));
            later = true;
        }
        after_paragraph_ = false;
    }

    void add(const Block::Verse& b) {
        const double inset = kVerseInsetEm * body_;
        PrintStyle ragged = book_style_;
        ragged.justified = false;
        bool later = false;
        for (const RunList& line : b.lines) {
            auto lines = set_paragraph(line, std::nullopt, full_measure(0, width_ - inset), 0, ragged);
            shift(lines, inset);
            if (later && !lines.empty()) lines.front().gap_em = 0.0;
            append_block(std::move(lines));
            later = true;
        }
        after_paragraph_ = false;
    }

    // The marker is a word of its own before an ordinary space; there is no hanging indent.
    void add(const Block::List& b) {
        std::uint64_t number = 1;
        bool later = false;
        for (const RunList& item : b.items) {
            RunList runs;
            runs.reserve(item.size() + 1);
            Run marker;
            marker.text = (b.ordered ? std::to_string(number) + "." : std::string(kBullet)) + kEnSpace;
            runs.push_back(std::move(marker));
            runs.insert(runs.end(), item.begin(), item.end());
            auto lines = set_paragraph(runs, std::nullopt, full_measure(0, width_), 0, book_style_);
            if (later && !lines.empty()) lines.front().gap_em = 0.0;
            append_block(std::move(lines));
            later = true;
            ++number;
        }
        after_paragraph_ = false;
    }

    // ---- scene breaks and pictures

    void add(const Block::SceneBreak& b) {
        const PrintStyle& style = current_.style;
        const double gap = book_style_.look.scene_break.gap_em;
        FlowItem item;
        std::optional<std::pair<std::string, double>> ornament;  // name and width factor
        if (!style.custom_ornaments.scene.file.empty()) {
            ornament.emplace(style.custom_ornaments.scene.file, style.custom_ornaments.scene.width_em);
        } else if (auto factor = builtin_width_factor(style.look.scene_break.ornament)) {
            ornament.emplace(style.look.scene_break.ornament, *factor);
        }
        if (ornament) {
            item.ornament = ornament->first;
            item.ornament_width = ornament_width(style.scene_ornament_scale, ornament->second, body_, width_);
            if (auto drawing = find_drawing(ornaments_, ornament->first))
                item.initial_size = item.ornament_width / drawing->width * drawing->height / kOrnamentCapRatio;
        } else {
            ShapedRun shaped = shape(faces_, b.text, Style{}, body_);
            LineRun run;
            run.text = b.text;
            run.width = shaped.width;
            run.shaped = GlyphSlice(shaped);
            item.width = width_;  // the whole measure, so that centring places the text mid-line
            item.natural_width = shaped.width;
            item.runs.push_back(std::move(run));
        }
        item.x = 0;
        if (item.ornament) item.width = item.ornament_width;
        item.align = Align::Center;
        item.gap_em = gap;
        std::vector<FlowItem> items;
        items.push_back(std::move(item));
        append_block(std::move(items));
        first_lines_.scene_break();
        after_scene_break_ = true;
        after_paragraph_ = false;
    }

    void add(const Block::Image& b) {
        after_paragraph_ = false;
        if (b.placement == "page") {
            start(SectionHead::PicturePage{b.name});
            start(SectionHead::Plain{});
            block_ = 0;
            return;
        }
        if (b.placement == "wrapLeft" || b.placement == "wrapRight") {
            first_lines_.wrap_picture(b, pictures_);
            return;
        }
        // A picture whose size is unknown (or zero) cannot be placed and leaves no trace.
        auto size = picture_size(pictures_, b.name);
        if (!size) return;
        const double factor = b.placement == "half" ? kHalfWidth : b.placement == "small" ? kSmallWidth : 1.0;
        FlowItem item;
        FlowPicture picture{b.name, factor * width_, 0};
        picture.height = size->height * picture.width / size->width;
        item.x = (width_ - picture.width) / 2;
        item.width = picture.width;
                item.picture = std::move(picture);
        std::vector<FlowItem> items;
        items.push_back(std::move(item));
        append_block(std::move(items));
        // The picture goes below an initial it meets, so the lines after it take the whole measure.
        first_lines_.scene_break();
    }

    // ---- helpers

    std::vector<FlowItem> set_paragraph(const RunList& runs, std::optional<Align> align, const LineWidths& widths,
                                        double indent, const PrintStyle& style) {
        return layout_paragraph(runs, align, widths, indent, space_, hyphen_, style, faces_, patterns_);
    }

    bool is_full_measure(const LineWidths& widths) const {
        return widths.lines.empty() && widths.rest.x == 0 && widths.rest.width == width_;
    }

    static void shift(std::vector<FlowItem>& lines, double dx) {
        for (FlowItem& line : lines) line.x += dx;
    }

    // Every text block counts, even one that produced no line.
    void append_block(std::vector<FlowItem> items) {
        const std::size_t n = items.size();
        for (std::size_t i = 0; i < n; ++i) {
            current_.items.push_back(std::move(items[i]));
            current_.line_keys.push_back(LineKey{block_, i, i + 1 == n});
        }
        ++block_;
        had_items_ = had_items_ || n > 0;
        if (sink_ && current_.items.size() >= next_handing_) {
            (*sink_)(current_, sections_.size(), false);
            // Lines the sink leaves wait for more; never hand the same few over and over.
            next_handing_ = std::max(kLinesPerHanding, 2 * current_.items.size());
        }
    }

    const PrintStyle& book_style_;
    FaceSet& faces_;
    const Hyphenator& patterns_;
    const OrnamentSet& ornaments_;
    const PictureSizes& pictures_;
    const double body_;
    const double width_;
    const double space_;
    const double hyphen_;

    ParagraphGuess* guess_ = nullptr;
    const SectionSink* sink_ = nullptr;
    std::vector<Section> sections_;
    Section current_;
    bool had_items_ = false;
    std::size_t next_handing_ = kLinesPerHanding;
    std::uint64_t block_ = 0;
    bool after_paragraph_ = false;
    bool after_scene_break_ = false;
    bool chapter_opening_ = false;
    FirstLines first_lines_;
};

}  // namespace

std::vector<Section> build_sections(const Document& document, const PrintStyle& style, FaceSet& faces,
                                    const Hyphenator& patterns, double text_width, const OrnamentSet& ornaments,
                                    const PictureSizes& pictures) {
    return build_sections(document, style, faces, patterns, text_width, ornaments, pictures, SectionSink{});
}

std::vector<Section> build_sections(const Document& document, const PrintStyle& style, FaceSet& faces,
                                    const Hyphenator& patterns, double text_width, const OrnamentSet& ornaments,
                                    const PictureSizes& pictures, const SectionSink& sink) {
    Walk walk(style, faces, patterns, text_width, ornaments, pictures);
    if (sink) walk.hand_to(&sink);
    const std::vector<Block>& blocks = document.blocks;
    work::TaskGroup group;
    if (group.threads() <= 1) {
        for (const Block& block : blocks) walk.block(block);
        return walk.finish();
    }
    // Line breaking never depends on the page: the paragraphs are set on every thread the call may use
    // while the walk, which carries initials, wrapped pictures and indents from one block to the next,
    // goes on here in order and takes each guess that turns out right.
    const double indent = style.indent_em * walk.body();
    work::Spares<ParagraphSetter> setters([&faces, &patterns] {
        auto setter =
            std::make_unique<ParagraphSetter>(ParagraphSetter{FaceSet(faces.size), patterns.sharing_patterns()});
        setter->faces.faces = faces.faces;
        setter->faces.font_bytes = faces.font_bytes;
        return setter;
    });
    const std::size_t tasks = (blocks.size() + kBlocksPerTask - 1) / kBlocksPerTask;
    using Guesses = std::vector<ParagraphGuess>;
    work::ordered<Guesses>(
        group, tasks, 2 * group.threads(),
        [&](std::size_t t) {
            const std::size_t from = t * kBlocksPerTask, to = std::min(blocks.size(), from + kBlocksPerTask);
            Guesses guesses(to - from);
            auto setter = setters.take();
            for (std::size_t i = from; i < to; ++i) {
                const auto* paragraph = std::get_if<Block::Paragraph>(&blocks[i].value);
                if (!paragraph) continue;
                const bool after_paragraph = i > 0 && std::holds_alternative<Block::Paragraph>(blocks[i - 1].value);
                ParagraphGuess& guess = guesses[i - from];
                guess.indent = after_paragraph ? indent : 0;
                // A guess that fails is no guess: the walk sets the paragraph itself and meets the failure
                // only if its own inputs lead there too.
                try {
                    guess.lines = layout_paragraph(paragraph->runs, paragraph->align, full_measure(0, walk.width()),
                                                   guess.indent, walk.space(), walk.hyphen(), style, setter->faces,
                                                   setter->patterns);
                } catch (...) {
                    guess.lines.reset();
                }
            }
            setters.give(std::move(setter));
            return guesses;
        },
        [&](std::size_t t, Guesses&& guesses) {
            const std::size_t from = t * kBlocksPerTask;
            for (std::size_t i = 0; i < guesses.size(); ++i) walk.block(blocks[from + i], &guesses[i]);
            return true;
        });
    return walk.finish();
}

}  // namespace typeset
