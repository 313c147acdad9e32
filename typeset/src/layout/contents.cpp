// Contents pages: a centred title, then one line per entry with its title, a dot leader and its
// page number at the right edge of the text block.
#include "layout/contents.hh"

#include <cmath>
#include <string>
#include <vector>

#include "layout/heading.hh"
#include "layout/services.hh"

namespace typeset {
namespace {

constexpr const char* kTitle = "Contents";
// The first entry stands this far below the title block, in body sizes, plus a cap height.
constexpr double kFirstEntryDropEm = 1.6;
// Chapters and matter are indented under parts.
constexpr double kEntryIndentEm = 0.8;
// The leader keeps this much clear of the title and the number, in body sizes.
constexpr double kLeaderClearEm = 0.4;
// Parts get space above (after the first entry) and below, in line pitches.
constexpr double kPartSpaceAbove = 1.1;
constexpr double kPartSpaceBelow = 1.4;

constexpr Style kEntryStyle{false, false, Role::Body};

GlyphRun entry_run(FaceSet& faces, const std::string& text, double x, double baseline) {
    const double body = body_size(faces);
    return glyph_run(shape(faces, text, kEntryStyle, body), text, x, baseline, body, kEntryStyle);
}

}  // namespace

std::vector<Page> build_contents(const std::vector<ContentsEntry>& entries, const PrintStyle& style, FaceSet& faces,
                                 const PageGeometry& g, std::size_t start) {
    if (entries.empty()) return {};
    const double body = body_size(faces);
    const double text_width = g.width - g.inside - g.outside;
    const double text_height = g.height - g.top - g.bottom;
    const double pitch = style.leading * body;
    const double cap_height = cap_height_ratio(faces) * body;

    std::vector<Page> pages(1);
    auto left_edge = [&] { return (start + pages.size() - 1) % 2 == 0 ? g.inside : g.outside; };

    const ChapterStyle& chapter = style.look.chapter;
    const double title_top = g.top + style.chapter_sink / 100 * text_height;
    const double below_title = set_centred_block(pages.back(), kTitle, chapter.size_em * body, chapter.case_,
                                                 Role::Chapter, faces, left_edge(), text_width, title_top);
    double baseline = below_title + kFirstEntryDropEm * body + cap_height;
    const double period = shape(faces, ".", kEntryStyle, body).width;

    auto next_line = [&](double step) {
        baseline += step;
        if (baseline > g.height - g.bottom) {
            pages.emplace_back();
            baseline = g.top + cap_height;
        }
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ContentsEntry& entry = entries[i];
        if (entry.isPart && i > 0) baseline += kPartSpaceAbove * pitch;
        if (baseline > g.height - g.bottom) {
            pages.emplace_back();
            baseline = g.top + cap_height;  // a part's space above is not carried over
        }
        const double indent = entry.isPart ? 0 : kEntryIndentEm * body;
        GlyphRun number = entry_run(faces, std::to_string(entry.page), 0, baseline);
        // A title too long for its line runs on below, so that it never reaches the number.
        const double room_for_title = text_width - indent - number.width - kLeaderClearEm * body;
        const std::vector<std::string> lines = wrap_words(faces, entry.title, kEntryStyle, body, room_for_title);
        for (std::size_t l = 0; l + 1 < lines.size(); ++l) {
            pages.back().runs.push_back(entry_run(faces, lines[l], left_edge() + indent, baseline));
            next_line(pitch);
        }
        Page& page = pages.back();
        const double left = left_edge();
        GlyphRun title = entry_run(faces, lines.back(), left + indent, baseline);
        number.x = left + text_width - number.width;
        number.y = baseline;
        const double leader_start = title.x + title.width + kLeaderClearEm * body;
        const double room = number.x - kLeaderClearEm * body - leader_start;
        page.runs.push_back(std::move(title));
        if (period > 0 && room > 0) {
            const double count = std::floor(room / (2 * period));
            if (count >= 1) {
                std::string dots;
                for (double k = 0; k < count; ++k) dots += ". ";
                page.runs.push_back(entry_run(faces, dots, leader_start, baseline));
            }
        }
        page.runs.push_back(std::move(number));
        baseline += entry.isPart ? kPartSpaceBelow * pitch : pitch;
    }
    // An even count keeps every later page on its side.
    if (pages.size() % 2 == 1) pages.emplace_back();
    return pages;
}

}  // namespace typeset
