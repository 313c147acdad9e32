// Any text gives a drawing whose coordinates and box are finite, and whose box can be divided by; read
// as a drawing of the user's, it is refused or the same drawing within the limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "typeset/ornament.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    typeset::OrnamentDrawing d = typeset::parse_svg(text);
    if (!(std::isfinite(d.view_width) && d.view_width > 0 && std::isfinite(d.view_height) && d.view_height > 0))
        std::abort();
    for (const auto& s : d.segments)
        for (typeset::PathPoint p : {s.c1, s.c2, s.to})
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    auto capped = typeset::read_custom_drawing(text);
    if (capped && (capped->segments != d.segments || capped->segments.size() > typeset::kMostDrawingSegments))
        std::abort();
    return 0;
}
