// Contents pages are not set yet: a book asking for contents gets none, and its other pages keep
// their places and numbers.
#include "layout/contents.hh"

namespace typeset {

std::vector<Page> build_contents(const std::vector<ContentsEntry>&, const PrintStyle&, FaceSet&, const PageGeometry&,
                                 std::size_t) {
    return {};
}

}  // namespace typeset
