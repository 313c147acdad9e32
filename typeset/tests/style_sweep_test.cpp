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
