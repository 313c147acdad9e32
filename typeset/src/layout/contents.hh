// Contents pages: a title, then one line per entry with a dot leader and its page number. They
// are always an even number, so every page after them keeps its side.
#pragma once

#include <cstddef>
#include <vector>

#include "typeset/layout.h"

namespace typeset {

// `start` is the position in the book of the first contents page. No entries give no pages.
std::vector<Page> build_contents(const std::vector<ContentsEntry>& entries, const PrintStyle& style, FaceSet& faces,
                                 const PageGeometry& geometry, std::size_t start);

}  // namespace typeset
