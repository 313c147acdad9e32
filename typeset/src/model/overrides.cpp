/*
 * Lays one chapter's overrides over a print style. It works on a copy, so the given style stays
 * unchanged, and an unset override keeps the style's value.
 */
#include "typeset/model.h"

namespace typeset {

PrintStyle apply_chapter_overrides(const PrintStyle& style, const std::optional<ChapterOverrides>& overrides) {
    PrintStyle chapter = style;
    if (!overrides) return chapter;
    const ChapterOverrides& o = *overrides;
    if (o.art) chapter.chapter_art = *o.art;
    if (o.verso) chapter.chapter_verso = *o.verso;
    // Ornaments and drop caps sit inside the look, unlike art and verso.
    if (o.ornament) chapter.look.chapter.ornament = *o.ornament;
    if (o.scene_ornament) chapter.look.scene_break.ornament = *o.scene_ornament;
    if (o.drop_cap) chapter.look.chapter.drop_cap = *o.drop_cap;
    if (o.drop_cap_lines) chapter.look.chapter.drop_cap_lines = *o.drop_cap_lines;
    return chapter;
}

}  // namespace typeset
