// Contents pages: a centred title, then one line per entry with its title, a dot leader and its
// page number at the right edge of the text block.
#include "layout/contents.hh"

#include <algorithm>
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
// Chapters are indented under parts; so is matter in a book without parts, where it stands level
// with the chapters. In a book with parts, matter belongs to no part and stands level with them.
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
    const double ascent = first_line_ascent(faces);

    std::vector<Page> pages(1);
    auto left_edge = [&] { return (start + pages.size() - 1) % 2 == 0 ? g.inside : g.outside; };

    const ChapterStyle& chapter = style.look.chapter;
    const double title_top = g.top + style.chapter_sink / 100 * text_height;
    const double below_title = set_centred_block(pages.back(), kTitle, chapter.size_em * body, chapter.case_,
                                                 Role::Chapter, faces, left_edge(), text_width, title_top);
    double baseline = below_title + kFirstEntryDropEm * body + cap_height;
    const double period = shape(faces, ".", kEntryStyle, body).width;
    // A dot and its space, as the face sets them: the leader fills its room up to less than one step.
    const double dot_step = shape(faces, ". ", kEntryStyle, body).width;
    const bool has_parts = std::any_of(entries.begin(), entries.end(), [](const ContentsEntry& e) { return e.isPart; });
    // Every leader ends at one right edge: clear of the widest number, so the dots stand in one column
    // whatever the width of each entry's own number.
    double widest_number = 0;
    for (const ContentsEntry& entry : entries)
        widest_number = std::max(widest_number, entry_run(faces, std::to_string(entry.page), 0, 0).width);

    auto next_line = [&](double step) {
        baseline += step;
        if (baseline > g.height - g.bottom) {
            pages.emplace_back();
            baseline = g.top + ascent;
        }
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ContentsEntry& entry = entries[i];
        if (entry.isPart && i > 0) baseline += kPartSpaceAbove * pitch;
        if (baseline > g.height - g.bottom) {
            pages.emplace_back();
            baseline = g.top + ascent;  // a part's space above is not carried over
        }
        const bool top_level = entry.isPart || (entry.isMatter && has_parts);
        const double indent = top_level ? 0 : kEntryIndentEm * body;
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
        const double leader_end = left + text_width - widest_number - kLeaderClearEm * body;
        const double room = leader_end - leader_start;
        page.runs.push_back(std::move(title));
        if (period > 0 && dot_step > 0 && room > 0) {
            const double count = std::floor(room / dot_step);
            if (count >= 1) {
                std::string dots;
                for (double k = 0; k < count; ++k) dots += ". ";
                // Set back from the edge, so its last dot stands where every other leader's does.
                GlyphRun leader = entry_run(faces, dots, 0, baseline);
                leader.x = std::max(leader_start, leader_end - leader.width);
                page.runs.push_back(std::move(leader));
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
