// Print styles drawn at random (seeded) from every field and range the print setup allows, each laid
// out from a short manuscript and checked page by page with the real ink of every glyph and drawing.
// The benchmark runs the same sweep over many more styles.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "style_sweep.hh"

namespace typeset {
namespace {

// Checks whose faults are reported but do not fail the sweep yet; empty once every check holds.
const std::set<std::string> kNotYetHeld = {};

constexpr std::uint64_t kStyles = 36;

// Styles a reader found wanting, kept beside the random ones.
std::vector<PrintStyle> examples() {
    std::vector<PrintStyle> out;
    PrintStyle title;  // a large title in small capitals on a 6 × 9 page
    title.look.title_page.font_id = "baskerville";
    title.look.title_page.case_ = "smallcaps";
    title.look.title_page.title_size_em = 3.7;
    out.push_back(title);
    PrintStyle wide;  // bands at the largest scale
    wide.body_pt = 14;
    wide.look.chapter.ornament = "classicBand";
    wide.look.scene_break.ornament = "vine";
    wide.chapter_ornament_scale = wide.scene_ornament_scale = wide.part_ornament_scale = 2.5;
    wide.look.part.ornament = "fantasyBand";
    wide.chapter_frame = {"frame", 2.64, ""};
    out.push_back(wide);
    PrintStyle left = wide;  // the same beside a flush-left heading in a box
    left.look.chapter.align = "left";
    left.look.chapter.ornament_position = "above";
    left.chapter_frame = {"headBox", 1, ""};
    out.push_back(left);
    PrintStyle parted;  // a sunken initial whose fourth line a short paragraph's break would move on
    parted.page = {"6x9", {1.425, 0.525, 1.5, 1.075}, true, false};
    parted.body_pt = 12;
    parted.leading = 1.9;
    parted.chapter_sink = 25;
    parted.look.chapter.font_id = "inter";
    parted.look.chapter.size_em = 2.6;
    parted.look.chapter.align = "left";
    parted.look.chapter.ornament = "classicBand2";
    parted.look.chapter.ornament_position = "above";
    parted.chapter_ornament_scale = 1.5;
    parted.look.chapter.drop_cap_lines = 4;
    parted.look.chapter.drop_cap_font_id = "oswald";
    parted.chapter_frame = {"headCorners", 2.5, ""};
    out.push_back(parted);
    PrintStyle raised;  // a tall flush-left heading over a raised initial on a small page, spread to fill
    raised.page.trim_id = "5x8";
    raised.body_pt = 14;
    raised.leading = 1.3;
    raised.fill_pages = true;
    raised.chapter_sink = 8;
    raised.look.chapter.font_id = "cinzel";
    raised.look.chapter.size_em = 2.95;
    raised.look.chapter.align = "left";
    raised.look.chapter.drop_cap = "raised";
    raised.look.chapter.drop_cap_lines = 4;
    out.push_back(raised);
    PrintStyle sunken = raised;  // a centred heading under its ornament over a sunken initial of two lines
    sunken.page.trim_id = "5.25x8";
    sunken.chapter_sink = 3;
    sunken.look.chapter.size_em = 3.45;
    sunken.look.chapter.align = "center";
    sunken.look.chapter.ornament_position = "above";
    sunken.look.chapter.drop_cap = "sunken";
    sunken.look.chapter.drop_cap_lines = 2;
    out.push_back(sunken);
    PrintStyle faces;  // an initial in another face than the body's, its lines spread to fill
    faces.page.trim_id = "5.25x8";
    faces.body_pt = 12;
    faces.leading = 1.95;
    faces.fill_pages = true;
    faces.look.body.font_id = "crimson";
    faces.look.chapter.drop_cap_font_id = "baskerville";
    out.push_back(faces);
    PrintStyle heavy;  // a heavy double box around a heading whose longest word fills the measure
    heavy.page = {"5.25x8", {1.05, 0.95, 0.25, 1.35}, false, true};
    heavy.body_pt = 9;
    heavy.look.chapter.font_id = "baskerville";
    heavy.look.chapter.case_ = "upper";
    heavy.look.chapter.size_em = 2.95;
    heavy.chapter_frame = {"headDouble", 2.93, ""};
    out.push_back(heavy);
    PrintStyle thin;  // hairline wedges with bleed and the least margins
    thin.page.bleed = true;
    thin.page.margins = {0.25, 0.25, 0.25, 0.25};
    thin.chapter_frame = {"cornersWedge", 0.25, ""};
    out.push_back(thin);
    // Heavy corners around a heading that stands at the top of a bled page, from the benchmark's sweep.
    out.push_back(sweep::random_style(70132));
    return out;
}

TEST(StyleSweep, EveryPageStaysInsideItsBounds) {
    const Document document = sweep::manuscript();
    // A title and an author too long for any measure at their sizes, in every third style.
    const Document long_names = sweep::manuscript("The Extraordinarily Unforeseeable Circumstances of Anne Elliot",
                                                  "Catherine Morland-Tilney of Northanger and Woodston Parsonage");
    std::vector<std::pair<std::string, PrintStyle>> styles;
    for (const PrintStyle& s : examples()) styles.emplace_back("example", s);
    for (std::uint64_t seed = 1; seed <= kStyles; ++seed) styles.emplace_back("seed " + std::to_string(seed), sweep::random_style(seed));

    std::map<std::string, std::size_t> styles_with;  // by check
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const auto& [name, style] = styles[i];
        auto swept = sweep::check_style(i % 3 == 2 ? long_names : document, style, TS_RESOURCES);
        ASSERT_TRUE(swept) << name << ": " << swept.error();
        EXPECT_GT(swept->pages, 4u) << name;
        std::set<std::string> failed;
        for (const sweep::Fault& f : swept->faults) {
            if (!failed.insert(f.check).second) continue;
            ++styles_with[f.check];
            if (!kNotYetHeld.count(f.check))
                ADD_FAILURE() << name << " (" << sweep::describe(style) << "): " << f.text;
        }
    }
    for (const auto& [check, count] : styles_with)
        if (kNotYetHeld.count(check))
            std::printf("not yet held: %s in %zu of %zu styles\n", check.c_str(), count, styles.size());
}

}  // namespace
}  // namespace typeset
