// The measure of paragraphs' first lines under an initial or beside a wrapped picture.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/first_lines.hh"

namespace typeset {
namespace {

// A wrapped picture takes this share of the text width and keeps one body size from the text.
constexpr double kWrapShare = 0.35;
// The lines a wrapped picture narrows cover its height and half a body size more.
constexpr double kWrapClearEm = 0.5;

// No paragraph has more lines than characters and forced breaks, so no longer list of slots is
// ever read; this keeps a huge count from allocating a huge list.
std::size_t most_lines(const RunList& runs) {
    std::size_t n = 1;
    for (const Run& r : runs) n += r.text.size() + 1;
    return n;
}

LineWidths narrowed(unsigned lines, double x, double width, double text_width, const RunList& runs) {
    LineWidths w = full_measure(0, text_width);
    w.lines.assign(std::min<std::size_t>(lines, most_lines(runs)), LineSlot{x, std::max(0.0, width)});
    return w;
}

unsigned count_down(unsigned remaining, std::size_t lines) {
    return lines < remaining ? remaining - unsigned(lines) : 0;
}

}  // namespace

FirstLines::FirstLines(double text_width, const FaceSet& faces, const PrintStyle& book_style)
    : text_width_(text_width), faces_(faces), body_(body_size(faces)), leading_(book_style.leading) {}

FirstLines::Plan FirstLines::plan(const Section& section, bool chapter_opening, const RunList& runs) const {
    Plan plan;
    if (chapter_opening) plan.drop_cap = make_drop_cap(runs, section.style, faces_);
    if (plan.drop_cap) {
        const double offset = plan.drop_cap->offset();
        plan.widths = narrowed(plan.drop_cap->lines, offset, text_width_ - offset, text_width_, plan.drop_cap->runs);
    } else if (carry_) {
        plan.widths = narrowed(carry_->remaining, carry_->offset, text_width_ - carry_->offset, text_width_, runs);
    } else if (wrap_) {
        const double x = wrap_->left ? body_ + wrap_->width : 0;
        plan.widths = narrowed(wrap_->remaining, x, text_width_ - body_ - wrap_->width, text_width_, runs);
    } else {
        plan.widths = full_measure(0, text_width_);
    }
    return plan;
}

void FirstLines::finish(const Plan& plan, std::vector<FlowItem>& lines) {
    const std::size_t n = lines.size();
    if (plan.drop_cap) {
        const DropCap& cap = *plan.drop_cap;
        // A paragraph that is its initial alone still shows it, on a line of its own.
        if (n == 0) {
            FlowItem line;
            line.x = cap.offset();
            line.width = std::max(0.0, text_width_ - cap.offset());
            lines.push_back(std::move(line));
        }
        carry_.reset();
        if (lines.size() < cap.lines) carry_ = DropCapCarry{count_down(cap.lines, lines.size()), cap.offset()};
        attach_drop_cap(cap, lines.front());
        return;
    }
    if (wrap_) {
        // A paragraph without lines has nowhere to show the picture, so the picture waits for the
        // next paragraph that has.
        if (!wrap_->attached && n > 0) {
            lines.front().wrap = WrapPicture{wrap_->name, wrap_->width, wrap_->height, wrap_->left};
            wrap_->attached = true;
        }
        if (wrap_->remaining > n) {
            wrap_->remaining -= unsigned(n);
        } else {
            wrap_.reset();
        }
    }
    if (carry_) {
        if (carry_->remaining > n) {
            carry_->remaining -= unsigned(n);
        } else {
            carry_.reset();
        }
    }
}

void FirstLines::wrap_picture(const Block::Image& image, const PictureSizes& pictures) {
    auto size = picture_size(pictures, image.name);
    if (!size) return;
    PendingWrap w;
    w.name = image.name;
    w.width = kWrapShare * text_width_;
    w.height = size->height * w.width / size->width;
    w.left = image.placement == "wrapLeft";
    // Saturating: a count that is not a number or not at least 1 is 1, one beyond the range is the
    // largest count.
    const double lines = std::ceil((kWrapClearEm * body_ + w.height) / (body_ * leading_));
    constexpr double kMost = double(std::numeric_limits<unsigned>::max());
    w.remaining = !(lines >= 1) ? 1u : lines >= kMost ? std::numeric_limits<unsigned>::max() : unsigned(lines);
    wrap_ = std::move(w);
}

}  // namespace typeset
